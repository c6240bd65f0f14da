// The context panel's terminal drawer and chat history come from the modules that own them.
export { default as ChatHistoryPanel } from '../../../chat/ChatHistoryPanel.vue';
export { default as TerminalsPanel } from '../../terminal/drawer/TerminalsPanel.vue';
