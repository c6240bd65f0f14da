export { default as MarkdownRichEditor } from './MarkdownRichEditor.vue';
export { default as MarkdownToolbar } from './MarkdownToolbar.vue';
export { markdownDragSourceKey, type DraggedEntry, type MarkdownDragSource } from './dragSource';
export type { LinkKind } from './logic/links';
