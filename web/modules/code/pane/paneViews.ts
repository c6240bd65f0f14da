// Every viewer and editor the editing pane shows, in this one place. Each is a chunk of its own, loaded
// when the pane first shows it, so that the page starts without the editors' code. The code editor,
// which nearly every file opens in, is also fetched once the page is idle after the pane appears,
// so that the first file opened does not wait for its code.
import { defineAsyncComponent } from 'vue';
import { whenIdle } from '../../../app/platform';

const loadSourceCodeEditor = () => import('../SourceCodeEditor.vue');
export const SourceCodeEditor = defineAsyncComponent(loadSourceCodeEditor);

/** Fetches the code editor's chunk when the page has nothing else to do. */
export function preloadSourceCodeEditor(): void {
  whenIdle(() => void loadSourceCodeEditor().catch(() => undefined), 5_000, 1_000);
}
export const MarkdownRichEditor = defineAsyncComponent(() => import('../../../editors/markdown-editor/MarkdownRichEditor.vue'));
export const ImageViewer = defineAsyncComponent(() => import('../../../editors/viewers/ImageViewer.vue'));
export const JsonTableViewer = defineAsyncComponent(() => import('../../../editors/viewers/JsonTableViewer.vue'));
export const SqliteViewer = defineAsyncComponent(() => import('../../../editors/viewers/SqliteViewer.vue'));
export const DiffViewer = defineAsyncComponent(() => import('../../../editors/viewers/DiffViewer.vue'));
export const TerminalPane = defineAsyncComponent(() => import('../../terminal/panes/TerminalPane.vue'));
