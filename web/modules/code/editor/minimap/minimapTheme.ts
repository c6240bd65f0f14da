// The minimap's layout: a gutter that stays at the right edge while the text scrolls under it, its
// canvas and the overlay of the visible part (shown always, hidden when nothing scrolls).
import { EditorView } from '@codemirror/view';

export const minimapTheme = EditorView.baseTheme({
  '.cm-minimap-gutter': {
    borderRight: 0,
    flexShrink: 0,
    left: 'unset',
    position: 'sticky',
    right: 0,
    top: 0,
  },
  '.cm-minimap-inner': {
    height: '100%',
    position: 'absolute',
    right: 0,
    top: 0,
    overflowY: 'hidden',
    '& canvas': { display: 'block' },
  },
  '.cm-minimap-box-shadow': { boxShadow: '12px 0px 20px 5px #6c6c6c' },
  '.cm-minimap-overlay-container': {
    position: 'absolute',
    top: 0,
    height: '100%',
    width: '100%',
    '&.cm-minimap-overlay-off': { display: 'none' },
    '& .cm-minimap-overlay': {
      background: 'rgb(121, 121, 121)',
      opacity: '0.2',
      position: 'absolute',
      right: 0,
      top: 0,
      width: '100%',
    },
  },
});
