import type { Node } from 'prosemirror-model';
import { definedLabels } from './definedLabels';
import { markdownSchema } from './schema';
import { blockWriters } from './writer/blockWriters';
import { WriterState } from './writer/writerState';

// A document is written one top-level block at a time. What a block writes depends only on the
// block, on whether it comes first, on the list just before it (two lists of a kind in a row take
// different markers) and on the labels the document defines; so an editor that writes after each
// change can keep what the unchanged blocks wrote.

interface WrittenBlock {
  /** The block's text, after the separator from the block before it (none for the first). */
  text: string;
  /** The marker a top-level list took. */
  marker: string | null;
  /** What the text was written for: the block's place, and the labels of the document. */
  place: string;
  labels: string;
}

type Previous = { node: Node; marker: string | null } | null;

function writeBlock(
  doc: Node,
  index: number,
  previous: Previous,
  labels: ReadonlySet<string>,
  signature: string,
  place: string,
): WrittenBlock {
  const block = doc.child(index);
  const state = new WriterState(blockWriters, {}, {});
  state.labels = labels;
  state.topBlock = block;
  if (previous) {
    // The framing writes the separator from the block it closed last.
    state.closed = previous.node;
    if (previous.marker) state.lastList = { node: previous.node, marker: previous.marker };
  }
  state.render(block, doc, index);
  return { text: state.result(), marker: state.topMarker, place, labels: signature };
}

/**
 * The whole document in one go, as the blocks written one by one would give it: the framing
 * separates the blocks, and each top-level list is the list before the next block.
 */
function writeAtOnce(doc: Node): string {
  const state = new WriterState(blockWriters, {}, {});
  state.labels = definedLabels(doc);
  doc.forEach((block, _offset, index) => {
    state.topBlock = block;
    state.topMarker = null;
    state.render(block, doc, index);
    if (state.topMarker) state.lastList = { node: block, marker: state.topMarker };
  });
  return state.result();
}

/** Where a block stands, as far as its text depends on it: first, or after a list of its kind and that list's marker. */
function placeOf(block: Node, previous: Previous): string {
  if (!previous) return 'first';
  return previous.node.type === block.type && previous.marker ? previous.marker : 'after';
}

// The largest text of changed blocks put between the kept ends of the base text before the base is
// written afresh.
const CHANGED_LIMIT = 1 << 16;

/** A document's text and where each of its blocks' texts starts in it. */
class BaseText {
  readonly starts: number[] = [];

  constructor(
    readonly blocks: readonly WrittenBlock[],
    readonly text: string,
  ) {
    let at = 0;
    for (const block of blocks) {
      this.starts.push(at);
      at += block.text.length + 1;
    }
  }

  /**
   * The text of `blocks` joined with line breaks, as this text with the blocks between its first
   * and its last changed one put in; null when they are too many. The result is made of pieces of
   * this text, so it costs as much as the changed blocks, not the document.
   */
  with(blocks: readonly WrittenBlock[]): string | null {
    const most = Math.min(this.blocks.length, blocks.length);
    let head = 0;
    while (head < most && this.blocks[head] === blocks[head]) head++;
    let tail = 0;
    while (tail < most - head && this.blocks[this.blocks.length - 1 - tail] === blocks[blocks.length - 1 - tail]) tail++;
    const changed = blocks.slice(head, blocks.length - tail).map((block) => block.text);
    if (changed.reduce((length, text) => length + text.length, 0) > CHANGED_LIMIT) return null;
    const pieces: string[] = [];
    if (head > 0) pieces.push(this.text.slice(0, this.starts[head - 1]! + this.blocks[head - 1]!.text.length));
    pieces.push(...changed);
    if (tail > 0) pieces.push(this.text.slice(this.starts[this.blocks.length - tail]!));
    let text = pieces[0] ?? '';
    for (let i = 1; i < pieces.length; i++) text = text + '\n' + pieces[i]!;
    return text;
  }
}

/**
 * Writes documents of `markdownSchema`. With `keep`, the text of each top-level block is kept for
 * as long as the block and what it depends on are unchanged, for a writer that runs after every
 * change of one document; and a document's whole text is kept as a base that the next documents
 * are made from, with only the blocks that changed since put in, until those grow too large.
 */
export class DocumentWriter {
  readonly #kept: WeakMap<Node, WrittenBlock> | null;
  #base = new BaseText([], '');

  constructor(keep: boolean) {
    this.#kept = keep ? new WeakMap() : null;
  }

  /** The Markdown text of a whole document. No written document ends with a line break. */
  serialize(doc: Node): string {
    if (!this.#kept) return writeAtOnce(doc);
    const labels = definedLabels(doc);
    const signature = [...labels].sort().join('\n');
    const blocks: WrittenBlock[] = [];
    let previous: Previous = null;
    doc.forEach((block, _offset, index) => {
      const place = placeOf(block, previous);
      let written = this.#kept?.get(block);
      if (written?.place !== place || written.labels !== signature) {
        written = writeBlock(doc, index, previous, labels, signature, place);
        this.#kept?.set(block, written);
      }
      // A block that writes nothing leaves no separator, and the block before stays the previous one.
      if (!written.text) return;
      blocks.push(written);
      previous = { node: block, marker: written.marker };
    });
    const text = this.#base.with(blocks);
    if (text !== null) return text;
    this.#base = new BaseText(blocks, blocks.map((block) => block.text).join('\n'));
    return this.#base.text;
  }
}

const coldWriter = new DocumentWriter(false);

/** The Markdown text of a whole document. No written document ends with a line break. */
function serialize(doc: Node): string {
  return coldWriter.serialize(doc);
}

/** One block written on its own, as shown for raw editing: white space at both ends removed. */
function serializeBlock(block: Node): string {
  return serialize(markdownSchema.topNodeType.create(null, block)).trim();
}

/** Writes documents of `markdownSchema` as Markdown text. */
export const markdownSerializer = { serialize, serializeBlock };
