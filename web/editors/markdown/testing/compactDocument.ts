// Documents in a compact JSON form for test tables:
//   element  [type, attrs?, ...children]   attrs holds only attributes that differ from the default
//   text     'plain text'  or  { text: 'marked text', marks: ['em', { link: { href: 'x' } }] }
//   a marked inline node    { node: ['image', { src: 'a.png' }], marks: ['em'] }
import type { Attrs, Mark, Node } from 'prosemirror-model';
import { markdownSchema } from '../schema';

export type CompactMark = string | Record<string, Attrs>;
export type CompactText = string | { text: string; marks: CompactMark[] };
export type CompactElement = [string, ...unknown[]];
export type CompactNode = CompactText | CompactElement | { node: CompactElement; marks: CompactMark[] };

function changedAttrs(attrs: Attrs, defaults: Record<string, { default?: unknown }>): Attrs | null {
  const changed: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(attrs)) {
    if (!('default' in defaults[name]) || defaults[name].default !== value) changed[name] = value;
  }
  return Object.keys(changed).length ? changed : null;
}

function compactMark(mark: Mark): CompactMark {
  const attrs = changedAttrs(mark.attrs, mark.type.spec.attrs ?? {});
  return attrs ? { [mark.type.name]: attrs } : mark.type.name;
}

export function toCompact(node: Node): CompactNode {
  if (node.isText) return node.marks.length ? { text: node.text ?? '', marks: node.marks.map(compactMark) } : (node.text ?? '');
  const attrs = changedAttrs(node.attrs, node.type.spec.attrs ?? {});
  const children: CompactNode[] = [];
  node.forEach((child) => children.push(toCompact(child)));
  const element: CompactElement = attrs ? [node.type.name, attrs, ...children] : [node.type.name, ...children];
  return node.marks.length ? { node: element, marks: node.marks.map(compactMark) } : element;
}

function markFrom(compact: CompactMark): Mark {
  if (typeof compact === 'string') return markdownSchema.mark(compact);
  const [[name, attrs]] = Object.entries(compact);
  return markdownSchema.mark(name, attrs);
}

/** Builds the node without checking its content, so that tests can hold what pasting may bring. */
export function fromCompact(compact: CompactNode): Node {
  if (typeof compact === 'string') return markdownSchema.text(compact);
  if ('node' in compact) return fromCompact(compact.node).mark(compact.marks.map(markFrom));
  if (!Array.isArray(compact)) return markdownSchema.text(compact.text, compact.marks.map(markFrom));
  const [name, ...rest] = compact;
  const first = rest[0];
  const hasAttrs =
    typeof first === 'object' && first !== null && !Array.isArray(first) && !('text' in first) && !('node' in first);
  const attrs = hasAttrs ? (first as Attrs) : null;
  const children = (hasAttrs ? rest.slice(1) : rest).map((child) => fromCompact(child as CompactNode));
  return markdownSchema.nodes[name].create(attrs, children);
}
