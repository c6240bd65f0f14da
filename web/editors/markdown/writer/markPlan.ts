import type { Mark, Node } from 'prosemirror-model';

// Which marks are open around each inline node, outermost first. A mark that goes on further is
// opened outside one that ends sooner, so that "*a [b](u)*" keeps its emphasis open around the
// link instead of closing and reopening it; code is not planned here: it is written as a span.

/** The marks a node is written inside: without code, and for a hard break only those that go on after it. */
function plannedMarks(parent: Node, index: number): readonly Mark[] {
  const node = parent.child(index);
  const marks = node.marks.some((mark) => mark.type.name === 'code')
    ? node.marks.filter((mark) => mark.type.name !== 'code')
    : node.marks;
  if (node.type.name !== 'hard_break') return marks;
  const next = index + 1 < parent.childCount ? parent.child(index + 1) : null;
  if (!next) return [];
  return marks.filter((mark) => mark.isInSet(next.marks) && (!next.isText || /\S/.test(next.text ?? '')));
}

/** For each node, the index of the last node of the run of nodes that carries each of its marks. */
function markEnds(marks: (readonly Mark[])[]): Map<Mark, number>[] {
  const ends: Map<Mark, number>[] = marks.map(() => new Map());
  for (let i = marks.length - 1; i >= 0; i--) {
    for (const mark of marks[i]) {
      const next = i + 1 < marks.length ? marks[i + 1].find((other) => other.eq(mark)) : undefined;
      ends[i].set(mark, next ? (ends[i + 1].get(next) ?? i + 1) : i);
    }
  }
  return ends;
}

const NO_MARKS: Mark[] = [];
const EMPHASIS = new Set(['em', 'strong', 'strikethrough']);

/** A mark type's place in the schema's order of marks. */
function schemaRank(mark: Mark): number {
  return Object.keys(mark.type.schema.marks).indexOf(mark.type.name);
}

function isBlank(node: Node): boolean {
  return node.isText && !/\S/.test(node.text ?? '');
}

const same = (a: Mark, b: Mark) => a === b || a.eq(b);

/** The stack of open marks, outermost first, for every inline node of a textblock. */
export function planMarks(parent: Node): Mark[][] {
  // Most blocks carry no marks at all.
  let marked = false;
  parent.forEach((child) => (marked ||= child.marks.length > 0));
  if (!marked) return Array.from({ length: parent.childCount }, () => NO_MARKS);
  const marks = Array.from({ length: parent.childCount }, (_, index) => plannedMarks(parent, index));
  const ends = markEnds(marks);
  const stacks: Mark[][] = [];
  let stack: Mark[] = [];
  marks.forEach((wanted, index) => {
    let kept = 0;
    while (kept < stack.length && stack[kept].isInSet(wanted)) kept++;
    if (kept === stack.length && wanted.length === kept) {
      // The same marks as the node before: nothing opens.
      stacks.push(stack);
      return;
    }
    // White space alone opens no emphasis: emphasis around it alone could not be read back.
    const blank = isBlank(parent.child(index));
    // A wikilink holds nothing but its label: marks that open must open outside it.
    const wikilink = stack.findIndex((mark) => mark.type.name === 'wikilink');
    if (!blank && wikilink >= 0 && wikilink < kept && wanted.some((mark) => !mark.isInSet(stack.slice(0, kept)))) kept = wikilink;
    const next = stack.slice(0, kept);
    const opened = wanted.filter((mark) => !mark.isInSet(next) && !(blank && EMPHASIS.has(mark.type.name)));
    opened.sort(
      (a, b) =>
        Number(a.type.name === 'wikilink') - Number(b.type.name === 'wikilink') ||
        (ends[index].get(b) ?? index) - (ends[index].get(a) ?? index) ||
        schemaRank(a) - schemaRank(b),
    );
    next.push(...opened);
    stacks.push(next);
    stack = next;
  });
  return stacks;
}

/** How many marks two stacks share from the outside in. */
export function sharedDepth(a: readonly Mark[], b: readonly Mark[]): number {
  let depth = 0;
  while (depth < a.length && depth < b.length && same(a[depth], b[depth])) depth++;
  return depth;
}
