// Every viewer and editor the editing pane shows, in this one place. Each is a chunk of its own, loaded
// when the pane first shows it, so that the page starts without the editors' code.
import { defineAsyncComponent } from 'vue';

export const SourceCodeEditor = defineAsyncComponent(() => import('../SourceCodeEditor.vue'));
export const MarkdownRichEditor = defineAsyncComponent(() => import('../../../editors/markdown-editor/MarkdownRichEditor.vue'));
export const ImageViewer = defineAsyncComponent(() => import('../../../editors/viewers/ImageViewer.vue'));
export const JsonTableViewer = defineAsyncComponent(() => import('../../../editors/viewers/JsonTableViewer.vue'));
export const SqliteViewer = defineAsyncComponent(() => import('../../../editors/viewers/SqliteViewer.vue'));
export const DiffViewer = defineAsyncComponent(() => import('../../../editors/viewers/DiffViewer.vue'));
export const TerminalPane = defineAsyncComponent(() => import('../../terminal/panes/TerminalPane.vue'));
