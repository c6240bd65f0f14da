// The minimap: a canvas at the editor's right edge drawing the rows near the visible part of the
// document, with an overlay over the part in view. It is drawn in the editor's measure phase, at most
// once a frame, and only the rows on the canvas are read: typing in a file of any size looks at a few
// hundred rows from the editor's own syntax tree, and paints again only the rows that look different.
import { forEachDiagnostic, setDiagnosticsEffect } from '@codemirror/lint';
import { foldEffect, highlightingFor, syntaxTree, unfoldEffect } from '@codemirror/language';
import type { ChangeSet, EditorState } from '@codemirror/state';
import { EditorView, ViewPlugin, type PluginValue, type ViewUpdate } from '@codemirror/view';
import { highlightTree } from '@lezer/highlight';
import { whenIdle } from '../../../../app/platform/whenIdle';
import { MinimapColours } from './minimapColours';
import {
  minimapWidth,
  overlayBox,
  PIXELS_PER_CSS,
  rowWindow,
  SCALE,
  scrollTopFor,
  scrollTopForOverlay,
  SIZE_RATIO,
  type Scroll,
} from './minimapGeometry';
import { changedRows, rowLooks, type RowLook } from './minimapDamage';
import { paintRows, rowTop, type ColouredSpan, type Paint } from './minimapPaint';
import { foldsOf, rowCount, rowsFrom, type Fold } from './minimapRows';

export interface MinimapOptions {
  /** Lines marked in the minimap's gutter, with their colours. */
  marks: Record<number, string>;
}

const SEVERITY_COLOURS: Record<string, string> = { error: '#d11', warning: 'orange' };
const SEVERITY_RANK: Record<string, number> = { error: 3, warning: 2 };

interface Measured {
  scroll: Scroll;
  editorHeight: number;
  width: number;
  lineHeight: number;
  charWidth: number;
  padding: { top: number; bottom: number };
  clipped: boolean;
}

function element(tag: string, className: string): HTMLElement {
  const made = document.createElement(tag);
  made.className = className;
  return made;
}

// The colour of the band of each line that has a diagnostic: the most severe one's.
function diagnosticLines(state: EditorState): Map<number, string> {
  const lines = new Map<number, { rank: number; colour: string }>();
  forEachDiagnostic(state, (diagnostic, from, to) => {
    const rank = SEVERITY_RANK[diagnostic.severity] ?? 1;
    const colour = SEVERITY_COLOURS[diagnostic.severity] ?? '#999';
    const last = state.doc.lineAt(Math.min(to, state.doc.length)).number;
    for (let line = state.doc.lineAt(from).number; line <= last; line++) {
      if ((lines.get(line)?.rank ?? 0) < rank) lines.set(line, { rank, colour });
    }
  });
  return new Map([...lines].map(([line, { colour }]) => [line, colour]));
}

// What was painted last: the canvas's layout and plain colours, and the look of each row.
interface Painted {
  frame: string;
  looks: RowLook[];
}

const changesFolds = (update: ViewUpdate) =>
  update.transactions.some((tr) => tr.effects.some((e) => e.is(foldEffect) || e.is(unfoldEffect)));
const changesDiagnostics = (update: ViewUpdate) =>
  update.transactions.some((tr) => tr.effects.some((e) => e.is(setDiagnosticsEffect)));

class MinimapView implements PluginValue {
  readonly dom = element('div', 'cm-gutters cm-minimap-gutter');
  private readonly inner = element('div', 'cm-minimap-inner');
  private readonly canvas = document.createElement('canvas');
  private readonly overlayBox = element('div', 'cm-minimap-overlay-container');
  private readonly overlay = element('div', 'cm-minimap-overlay');
  private readonly colours: MinimapColours;
  private folds: Fold[] | null = null;
  private diagnostics: Map<number, string> | null = null;
  private width = 0;
  private drag: { y: number; top: number } | null = null;
  private idle: (() => void) | null = null;
  private painted: Painted | null = null;
  // Whether the next drawing paints the rows whose look changed even when the frame is as painted.
  private rowsDue = false;
  // The changes of the document since the canvas was painted.
  private changes: ChangeSet | null = null;
  private readonly measureRequest = {
    key: this,
    read: (view: EditorView) => this.measure(view),
    write: (measured: Measured) => this.draw(measured),
  };

  constructor(
    private readonly view: EditorView,
    private readonly options: MinimapOptions,
  ) {
    this.colours = new MinimapColours(view);
    this.overlayBox.appendChild(this.overlay);
    this.inner.append(this.canvas, this.overlayBox);
    this.dom.appendChild(this.inner);
    view.scrollDOM.insertBefore(this.dom, view.contentDOM.nextSibling);
    this.overlayBox.addEventListener('mousedown', this.onMouseDown);
    this.schedule();
  }

  update(update: ViewUpdate): void {
    if (update.docChanged && this.painted) this.changes = this.changes?.compose(update.changes) ?? update.changes;
    if (update.docChanged || changesFolds(update)) this.folds = null;
    if (update.docChanged || changesDiagnostics(update)) this.diagnostics = null;
    // A change of the editor's size or of the part in view moves the canvas's frame at once; what the rows
    // show is painted again when the page is idle.
    if (update.viewportChanged || update.geometryChanged) this.schedule();
    if (
      update.docChanged ||
      update.selectionSet ||
      update.transactions.some((tr) => tr.effects.length > 0) ||
      syntaxTree(update.startState) !== syntaxTree(update.state)
    ) {
      this.scheduleWhenIdle();
    }
  }

  // Typing redraws the minimap once the page is idle, so that key presses never wait for it.
  private scheduleWhenIdle(): void {
    if (this.idle) return;
    const run = () => {
      this.idle = null;
      this.rowsDue = true;
      this.schedule();
    };
    this.idle = whenIdle(run, 200, 50);
  }

  schedule(): void {
    this.view.requestMeasure(this.measureRequest);
  }

  /** The minimap's width in CSS px, as last drawn. */
  get drawnWidth(): number {
    return this.width;
  }

  destroy(): void {
    this.idle?.();
    this.endDrag();
    this.dom.remove();
  }

  private measure(view: EditorView): Measured {
    const { clientHeight, scrollHeight, scrollTop, clientWidth, scrollWidth, scrollLeft } = view.scrollDOM;
    return {
      scroll: { clientHeight, scrollHeight, scrollTop },
      editorHeight: view.dom.clientHeight,
      width: minimapWidth(view.dom.clientWidth),
      lineHeight: view.defaultLineHeight,
      charWidth: view.defaultCharacterWidth,
      padding: view.documentPadding,
      clipped: clientWidth + scrollLeft < scrollWidth,
    };
  }

  private draw(m: Measured): void {
    const { state } = this.view;
    this.colours.refresh();
    this.width = m.width;
    const width = Math.round(m.width * PIXELS_PER_CSS);
    const height = Math.round(m.editorHeight * PIXELS_PER_CSS);
    this.dom.style.width = `${m.width}px`;
    this.inner.style.minHeight = `${m.editorHeight}px`;
    Object.assign(this.canvas.style, { maxWidth: `${m.width}px`, height: `${m.editorHeight}px` });
    this.canvas.classList.toggle('cm-minimap-box-shadow', m.clipped);
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    this.placeOverlay(m.scroll, m.editorHeight);

    // A canvas the browser keeps in memory, not on the graphics card: rows are painted again a band at a
    // time, and only a rasteriser that gives a pixel the same colour whatever else the path holds leaves
    // a band as a painting of the whole canvas would. A card's rasteriser picks its edge smoothing by the
    // path's size, so a band painted alone could differ from the whole canvas at the edges of its blocks.
    const context = this.canvas.getContext('2d', { willReadFrequently: true });
    const rowsDue = this.rowsDue;
    this.rowsDue = false;
    if (!context) {
      this.changes = null;
      this.painted = null;
      return;
    }
    this.folds ??= foldsOf(state);
    this.diagnostics ??= diagnosticLines(state);
    const rowHeight = m.lineHeight / SIZE_RATIO;
    const window = rowWindow(m.scroll, height, rowHeight, rowCount(state.doc, this.folds), m.padding);
    const rows = rowsFrom(state.doc, this.folds, window.first, window.count);
    const charWidth = m.charWidth / SIZE_RATIO;
    const textColour = this.colours.text('');
    const selectionColour = this.colours.selectionBackground();
    const frame = [
      width,
      height,
      rowHeight,
      charWidth,
      window.offsetY,
      window.first,
      rows.length,
      textColour,
      selectionColour,
    ].join(' ');
    // The frame is as painted: the rows' new looks wait for the page to be idle, their changes kept.
    if (this.painted?.frame === frame && !rowsDue) return;
    const changes = this.changes;
    this.changes = null;
    const last = rows[rows.length - 1];
    const spans: ColouredSpan[] = [];
    if (rows[0] && last) {
      const highlighter = { style: (tags: Parameters<typeof highlightingFor>[1]) => highlightingFor(state, tags) };
      const end = last.pieces[last.pieces.length - 1]!.to;
      highlightTree(
        syntaxTree(state),
        highlighter,
        (from, to, classes) => spans.push({ from, to, colour: this.colours.text(classes) }),
        state.doc.line(rows[0].line).from,
        end,
      );
    }
    const paint: Paint = {
      doc: state.doc,
      rows,
      offsetY: window.offsetY,
      rowHeight,
      charWidth,
      width,
      spans,
      textColour,
      selections: state.selection.ranges.filter((range) => !range.empty),
      selectionColour,
      diagnostics: this.diagnostics,
      marks: this.options.marks,
    };
    const looks = rowLooks(rows, paint);
    // Folds and diagnostics are rare and move with the text: with any of them, the whole canvas is painted.
    const partial =
      this.painted?.frame === frame && this.folds.length === 0 && this.diagnostics.size === 0
        ? changedRows(this.painted.looks, changes, rows, looks)
        : null;
    if (partial && partial.length <= rows.length / 4) this.paintAgain(context, paint, partial);
    else {
      context.clearRect(0, 0, width, height);
      paintRows(context, paint);
    }
    this.painted = { frame, looks };
  }

  // Paints runs of rows (indices in order) again in the bands of whole canvas pixels they cover, with
  // every row that reaches into a band, so each band ends up as a painting of the whole canvas leaves it.
  private paintAgain(context: CanvasRenderingContext2D, paint: Paint, rows: readonly number[]): void {
    const reaches = (index: number, top: number, bottom: number) =>
      rowTop(paint, index) < bottom && rowTop(paint, index) + paint.rowHeight > top;
    for (let at = 0; at < rows.length; at++) {
      const start = rows[at]!;
      while (at + 1 < rows.length && rows[at + 1] === rows[at]! + 1) at++;
      const top = Math.floor(rowTop(paint, start));
      const bottom = Math.ceil(rowTop(paint, rows[at]!) + paint.rowHeight);
      let first = start;
      while (first > 0 && reaches(first - 1, top, bottom)) first--;
      let last = rows[at]!;
      while (last + 1 < paint.rows.length && reaches(last + 1, top, bottom)) last++;
      context.save();
      context.beginPath();
      context.rect(0, top, paint.width, bottom - top);
      context.clip();
      context.clearRect(0, top, paint.width, bottom - top);
      paintRows(context, paint, first, last + 1);
      context.restore();
    }
  }

  private placeOverlay(scroll: Scroll, editorHeight: number): void {
    this.overlayBox.classList.toggle('cm-minimap-overlay-off', scroll.clientHeight >= scroll.scrollHeight);
    const box = overlayBox(scroll, editorHeight);
    this.overlay.style.height = `${box.height}px`;
    if (!this.drag) this.overlay.style.top = `${box.top}px`;
  }

  private scroll(): Scroll {
    const { clientHeight, scrollHeight, scrollTop } = this.view.scrollDOM;
    return { clientHeight, scrollHeight, scrollTop };
  }

  // A press on the overlay drags it; a press elsewhere brings that part of the document into view.
  private readonly onMouseDown = (event: MouseEvent): void => {
    if (event.button !== 0) return;
    event.preventDefault();
    if (event.target === this.overlay) {
      this.drag = { y: event.clientY, top: parseFloat(this.overlay.style.top) || 0 };
      this.overlayBox.classList.add('cm-minimap-overlay-active');
      window.addEventListener('mousemove', this.onMouseMove);
      window.addEventListener('mouseup', this.endDrag);
      return;
    }
    const y = event.clientY - this.inner.getBoundingClientRect().top;
    this.view.scrollDOM.scrollTop = scrollTopFor(this.scroll(), y);
  };

  private readonly onMouseMove = (event: MouseEvent): void => {
    if (!this.drag) return;
    event.preventDefault();
    const scroll = this.scroll();
    const maxTop = Math.min(
      scroll.clientHeight - scroll.clientHeight / SCALE,
      (scroll.scrollHeight - scroll.clientHeight) / SCALE,
    );
    const top = Math.max(0, Math.min(maxTop, this.drag.top + event.clientY - this.drag.y));
    this.overlay.style.top = `${top}px`;
    this.view.scrollDOM.scrollTop = scrollTopForOverlay(scroll, top);
  };

  private readonly endDrag = (): void => {
    this.drag = null;
    this.overlayBox.classList.remove('cm-minimap-overlay-active');
    window.removeEventListener('mousemove', this.onMouseMove);
    window.removeEventListener('mouseup', this.endDrag);
  };
}

export function minimapView(options: MinimapOptions) {
  return ViewPlugin.define((view) => new MinimapView(view, options), {
    eventHandlers: {
      scroll() {
        this.schedule();
      },
    },
    provide: (plugin) =>
      EditorView.scrollMargins.of((view) => {
        const width = view.plugin(plugin)?.drawnWidth;
        return width ? { right: width } : null;
      }),
  });
}
