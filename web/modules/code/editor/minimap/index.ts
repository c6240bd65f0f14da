// The code editor's minimap, drawn from the rows near the view so that it keeps up with typing in
// large files.
import type { Extension } from '@codemirror/state';
import { minimapTheme } from './minimapTheme';
import { minimapView, type MinimapOptions } from './minimapView';

export type { MinimapOptions } from './minimapView';

export function minimap(options: MinimapOptions): Extension {
  return [minimapTheme, minimapView(options)];
}
