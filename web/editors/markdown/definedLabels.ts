import type { Node } from 'prosemirror-model';
import { tokenizer } from './reader/tokenizer';

// The labels each top-level block defines, worked out once per block: an edit leaves the other
// blocks the same nodes.
const labelsOfBlock = new WeakMap<Node, readonly string[]>();

function labelsOfDefinitions(definitions: Node): string[] {
  const env: { references?: Record<string, unknown> } = {};
  tokenizer.parse(definitions.textContent, env);
  return Object.keys(env.references ?? {});
}

function labelsOf(block: Node): readonly string[] {
  let labels = labelsOfBlock.get(block);
  if (!labels) {
    const found: string[] = [];
    const visit = (node: Node) => {
      if (node.type.name === 'reference_definitions') found.push(...labelsOfDefinitions(node));
      else if (!node.isTextblock && !node.isLeaf) node.forEach(visit);
    };
    visit(block);
    labels = found;
    labelsOfBlock.set(block, labels);
  }
  return labels;
}

/** The reference labels a document defines, as Markdown matches them. */
export function definedLabels(doc: Node): Set<string> {
  const labels = new Set<string>();
  doc.forEach((block) => {
    for (const label of labelsOf(block)) labels.add(label);
  });
  return labels;
}
