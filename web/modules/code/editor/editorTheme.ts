// The code module's own look on top of the dark theme: search highlights, the search panel, the
// minimap, syntax error marks, the width of unwrapped lines and the font list.
import { EditorView } from '@codemirror/view';

export const EDITOR_FONT_FAMILY = 'JetBrains Mono,Fira Code,Consolas,Arial Hebrew,Noto Sans Hebrew,monospace';

export const editorTheme = EditorView.theme(
  {
    // The base theme puts its own monospace font on the scroller; the text takes it from there.
    '.cm-scroller': { fontFamily: EDITOR_FONT_FAMILY },
    // Unwrapped, a line is only as wide as its text, so the content growing as the widest line is typed
    // into lays out and paints that line again, not every line in view. The active line keeps the full
    // width its highlight is drawn across.
    '.cm-content:not(.cm-lineWrapping) .cm-line:not(.cm-activeLine)': { width: 'max-content' },
    '.cm-searchMatch': { backgroundColor: '#ffd5004d' },
    '.cm-searchMatch.cm-searchMatch-selected': { backgroundColor: '#ffd50099' },
    '.cm-panel.cm-search': {
      backgroundColor: '#1e1e1e',
      '& .cm-textfield, & button': { backgroundColor: '#3c3c3c', backgroundImage: 'none' },
      '& .cm-textfield:focus': { outline: '1px solid #007acc' },
      '& .cm-button': { backgroundColor: '#0e639c', border: 'none', color: '#ffffff' },
      '& .cm-button:hover': { backgroundColor: '#1177bb' },
    },
    // Syntax errors are marked without the lint package's SVG images: a page capture in WebKit that
    // draws them cannot be read back (the images taint its canvas), so screenshots would fail.
    '.cm-lintRange-error': {
      backgroundImage: 'none',
      textDecoration: 'underline wavy #e06c75',
      textDecorationSkipInk: 'none',
    },
    '.cm-lint-marker-error': {
      content: 'normal',
      boxSizing: 'border-box',
      borderRadius: '50%',
      border: '0.15em solid #1e1e1e',
      backgroundColor: '#e06c75',
    },
    '.cm-gutters.cm-minimap-gutter': { backgroundColor: '#1e1e1e', borderLeft: '1px solid #333' },
    '.cm-minimap-gutter .cm-minimap-overlay-container .cm-minimap-overlay': {
      background: '#ffffff',
      opacity: '0.1',
    },
  },
  { dark: true },
);
