// Every viewer and editor the editing pane shows, imported in this one place: the stand-ins give
// way to the real views here, one line each.
export { default as SourceCodeEditor } from '../SourceCodeEditor.vue';
export { MarkdownRichEditor } from '../../../editors/markdown-editor';
export { default as ImageViewer } from '../../../editors/viewers/ImageViewer.vue';
export { default as JsonTableViewer } from '../../../editors/viewers/JsonTableViewer.vue';
export { default as SqliteViewer } from '../../../editors/viewers/SqliteViewer.vue';
export { default as DiffViewer } from '../../../editors/viewers/DiffViewer.vue';
export { default as TerminalPane } from '../../terminal/panes/TerminalPane.vue';
