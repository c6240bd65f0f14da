// Every viewer and editor the editing pane shows, imported in this one place: the stand-ins give
// way to the real views here, one line each.
export { default as SourceCodeEditor } from '../SourceCodeEditor.vue';
export { default as MarkdownRichEditor } from './standins/MarkdownRichEditor.vue';
export { default as ImageViewer } from './standins/ImageViewer.vue';
export { default as JsonTableViewer } from './standins/JsonTableViewer.vue';
export { default as SqliteViewer } from './standins/SqliteViewer.vue';
export { default as DiffViewer } from './standins/DiffViewer.vue';
export { default as TerminalPane } from '../../terminal/panes/TerminalPane.vue';
