// The colours the minimap takes from the editor's own styles: of each highlight class, of plain text
// and of the selection, read once from a hidden element and kept until the editor's look changes. The
// element goes beside the editor's content, not into it, where the editor would take it for an edit.
import type { EditorView } from '@codemirror/view';

export class MinimapColours {
  private readonly colours = new Map<string, string>();
  private selection: string | null = null;
  private look = '';

  constructor(private readonly view: EditorView) {}

  /** Forgets what was read when the editor's classes (its theme) changed. */
  refresh(): void {
    const look = this.view.dom.className.replace(/\bcm-focused\b/, '');
    if (look === this.look) return;
    this.look = look;
    this.colours.clear();
    this.selection = null;
  }

  /** The text colour of a highlight class; '' is plain text. */
  text(classes: string): string {
    let colour = this.colours.get(classes);
    if (colour === undefined) {
      const token = document.createElement('span');
      token.className = classes;
      const line = document.createElement('div');
      line.className = 'cm-line';
      line.style.display = 'none';
      line.appendChild(token);
      this.view.dom.appendChild(line);
      colour = getComputedStyle(token).color;
      line.remove();
      this.colours.set(classes, colour);
    }
    return colour;
  }

  selectionBackground(): string {
    if (this.selection === null) {
      const mark = document.createElement('span');
      mark.className = 'cm-selectionBackground';
      this.view.dom.appendChild(mark);
      this.selection = getComputedStyle(mark).backgroundColor;
      mark.remove();
    }
    return this.selection;
  }
}
