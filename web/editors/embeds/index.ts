export { default as JsonTableEmbed } from './JsonTableEmbed.vue';
export { default as SqlTableEmbed } from './SqlTableEmbed.vue';
