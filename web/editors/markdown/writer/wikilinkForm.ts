import type { Mark, Node } from 'prosemirror-model';
import { hrefForTarget, targetForHref } from '../wikilinkTarget';
/**
 * How a wikilink comes out: as [[label]], as [[target|label]], as a plain link, or (inside a link,
 * which cannot hold another) as its label alone.
 */
export interface WikilinkForm {
  form: 'short' | 'long' | 'link' | 'label';
  target: string;
}

/** Whether a label survives the reader: it is trimmed, and ends at the first "]]". */
function labelReadsBack(label: string): boolean {
  return label !== '' && label.trim() === label && !/[\r\n]/.test(label) && !label.includes(']]') && !label.endsWith(']');
}

/** Whether a target survives the reader: trimmed, and cut at the first "|" and the first "]]". */
function targetReadsBack(target: string): boolean {
  return target.trim() === target && !/[|\r\n]/.test(target) && !target.includes(']]');
}

/**
 * The form of a wikilink over the node at `index`. [[label]] only when that reads back to exactly
 * the same address (letter case counts: file names here are case-sensitive); else [[target|label]]
 * when that does; else (a label over several nodes, a break or an image, an address no target
 * gives) a plain link, so the link is never lost. Inside a link, which cannot hold another, only
 * the label is written when neither wikilink form fits. `continues`: the wikilink stays open over
 * the next node.
 */
export function chooseWikilinkForm(mark: Mark, node: Node, continues: boolean): WikilinkForm {
  const href = mark.attrs.href as string;
  if (node.isText && !continues && labelReadsBack(node.text ?? '')) {
    const label = node.text ?? '';
    if (!label.includes('|') && hrefForTarget(label) === href) return { form: 'short', target: label };
    const target = targetForHref(href);
    if (targetReadsBack(target) && hrefForTarget(target) === href) return { form: 'long', target };
  }
  const inLink = node.marks.some((other) => other.type.name === 'link');
  return { form: inLink ? 'label' : 'link', target: '' };
}
