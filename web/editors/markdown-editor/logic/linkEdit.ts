import type { Mark, Node } from 'prosemirror-model';
import type { EditorState, Transaction } from 'prosemirror-state';
import { headingSlug } from '../../markdown';
import { isSafeAddress } from '../../markdown/safeAddress';

export interface HeadingEntry {
  id: string;
  text: string;
  level: number;
}

/** The document's headings in order, with the ids they are drawn with; headings without an id are left out. */
export function documentHeadings(doc: Node): HeadingEntry[] {
  const headings: HeadingEntry[] = [];
  doc.descendants((node) => {
    if (node.type.name !== 'heading') return true;
    const id = headingSlug(node.textContent);
    if (id) headings.push({ id, text: node.textContent, level: node.attrs.level as number });
    return false;
  });
  return headings;
}

/** What the link dialog acts on: a range, its text and the link mark already on it, if any. */
export interface LinkTarget {
  from: number;
  to: number;
  text: string;
  link: Mark | null;
}

function lastLinkWithin(state: EditorState, from: number, to: number): Mark | null {
  const type = state.schema.marks.link;
  let found: Mark | null = null;
  state.doc.nodesBetween(from, to, (node) => {
    const mark = type.isInSet(node.marks);
    if (mark) found = mark;
  });
  return found;
}

// The run of nodes carrying the link mark that holds a plain cursor, within its textblock.
function linkExtent(state: EditorState, pos: number, link: Mark): { from: number; to: number } | null {
  const $pos = state.doc.resolve(pos);
  const start = $pos.start();
  let runFrom = -1;
  let offset = 0;
  for (let i = 0; i <= $pos.parent.childCount; i++) {
    const child = i < $pos.parent.childCount ? $pos.parent.child(i) : null;
    if (child && link.isInSet(child.marks)) {
      if (runFrom < 0) runFrom = offset;
    } else if (runFrom >= 0) {
      if (start + runFrom < pos && pos < start + offset) return { from: start + runFrom, to: start + offset };
      runFrom = -1;
    }
    offset += child?.nodeSize ?? 0;
  }
  return null;
}

/**
 * The selection, or, for a plain cursor inside a link, the whole link around it. Its link is the
 * last link mark found on the nodes within the range.
 */
export function linkTarget(state: EditorState): LinkTarget {
  const { from, to, empty } = state.selection;
  const link = lastLinkWithin(state, from, to);
  const extent = empty && link ? linkExtent(state, from, link) : null;
  const range = extent ?? { from, to };
  return { ...range, text: state.doc.textBetween(range.from, range.to, ' '), link };
}

/** Whether a URL may be applied: not empty, and accepted by the reader's link check. */
export function isApplicableUrl(url: string): boolean {
  return url !== '' && isSafeAddress(url);
}

/** Links the target's range to `url`; a link text other than the range's text replaces it. */
export function applyLink(state: EditorState, target: LinkTarget, linkText: string, url: string): Transaction | null {
  if (!isApplicableUrl(url)) return null;
  const mark = state.schema.marks.link.create({ href: url, title: null });
  if (linkText !== '' && linkText !== target.text) {
    return state.tr.replaceWith(target.from, target.to, state.schema.text(linkText, [mark]));
  }
  return state.tr.addMark(target.from, target.to, mark);
}

export function removeLink(state: EditorState, target: LinkTarget): Transaction {
  return state.tr.removeMark(target.from, target.to, state.schema.marks.link);
}
