import type { Node } from 'prosemirror-model';
import { Plugin, PluginKey, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import { DONE_TASK_GLYPH, OPEN_TASK_GLYPH } from '../../markdown';
import { changedTopLevelRanges } from '../logic/changedRanges';

const SVG = 'http://www.w3.org/2000/svg';

function svgElement(name: string, attrs: Record<string, string>): SVGElement {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attrs)) element.setAttribute(key, value);
  return element;
}

function checkboxWidget(checked: boolean): HTMLElement {
  const box = document.createElement('span');
  box.className = checked ? 'task-checkbox checked' : 'task-checkbox';
  box.setAttribute('data-checked', String(checked));
  box.contentEditable = 'false';
  const image = svgElement('svg', { viewBox: '0 0 16 16', width: '16', height: '16' });
  if (checked) {
    image.append(
      svgElement('rect', { x: '1', y: '1', width: '14', height: '14', rx: '2', fill: '#4caf50' }),
      svgElement('path', { d: 'M6.5 11.5L3.5 8.5L4.5 7.5L6.5 9.5L11.5 4.5L12.5 5.5L6.5 11.5Z', fill: 'white' }),
    );
  } else {
    image.append(
      svgElement('rect', {
        x: '1.5',
        y: '1.5',
        width: '13',
        height: '13',
        rx: '1.5',
        fill: 'none',
        stroke: '#666',
        'stroke-width': '1.5',
      }),
    );
  }
  box.append(image);
  return box;
}

/** A checkbox before every text node between two positions that begins with a task glyph, with the glyph itself hidden. */
function checkboxDecorations(doc: Node, from = 0, to = doc.content.size): Decoration[] {
  const decorations: Decoration[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isText) return true;
    const first = node.text?.charAt(0);
    if (first === OPEN_TASK_GLYPH || first === DONE_TASK_GLYPH) {
      const checked = first === DONE_TASK_GLYPH;
      decorations.push(
        Decoration.widget(pos, () => checkboxWidget(checked), {
          side: -1,
          key: checked ? 'task-done' : 'task-open',
          ignoreSelection: true,
        }),
        Decoration.inline(pos, pos + 1, { class: 'checkbox-hidden' }),
      );
    }
    return false;
  });
  return decorations;
}

// After a change, the decorations of the top-level blocks the change touched are made again and
// the others move with their text: the same set as one made from the whole document.
function afterChange(tr: Transaction, old: DecorationSet): DecorationSet {
  let set = old.map(tr.mapping, tr.doc);
  for (const { from, to } of changedTopLevelRanges(tr)) {
    set = set.remove(set.find(from, to)).add(tr.doc, checkboxDecorations(tr.doc, from, to));
  }
  return set;
}

export const taskCheckboxesKey = new PluginKey<DecorationSet>('taskCheckboxes');

export function taskCheckboxes(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: taskCheckboxesKey,
    state: {
      init: (_config, state) => DecorationSet.create(state.doc, checkboxDecorations(state.doc)),
      apply: (tr, old) => (tr.docChanged ? afterChange(tr, old) : old),
    },
    props: {
      decorations: (state) => taskCheckboxesKey.getState(state),
    },
  });
}
