import { MarkdownSerializerState } from 'prosemirror-markdown';
import type { Node } from 'prosemirror-model';
import { inlineMarkdown } from './inlineWriter';

export type NodeWriter = (state: WriterState, node: Node, parent: Node, index: number) => void;

// The toolkit's serializer state gives the block framing: line prefixes and lazy block
// separation. Inline content is written by our own inline writer. These members of it are
// internal, which is why prosemirror-markdown is pinned to one exact version.
interface Framing {
  out: string;
  delim: string;
  closed: Node | null;
  readonly nodes: Record<string, NodeWriter>;
}
type FramingState = new (nodes: Record<string, NodeWriter>, marks: object, options: object) => MarkdownSerializerState & Framing;
const FramingState = MarkdownSerializerState as unknown as FramingState;

// The framing appends to one string and reads its last characters after nearly every append; V8
// then copies the whole output each time. Only the recent output stays in `out`; the framing and
// the writers never look further back than a few characters.
const KEEP = 32;
const SPILL_AT = 512;

export class WriterState extends FramingState {
  readonly #spilled: string[] = [];
  #spilledLength = 0;

  /** The first paragraph of the list item being written: a task glyph at its start becomes a marker. */
  taskParagraph: Node | null = null;
  /** The last list written and its marker. */
  lastList: { node: Node; marker: string } | null = null;
  /** The top-level block being written, and the marker it took if it is a list. */
  topBlock: Node | null = null;
  topMarker: string | null = null;
  /** The reference labels the document defines, as Markdown matches them. */
  labels: ReadonlySet<string> = new Set();

  /** The length of everything written so far. */
  get written(): number {
    return this.#spilledLength + this.out.length;
  }

  /** Whether nothing has been written yet, nor is a block before waiting for its separator. */
  get atDocumentStart(): boolean {
    return this.written === 0 && this.closed === null;
  }

  /** Everything written. */
  result(): string {
    return this.#spilled.join('') + this.out;
  }

  override write(content?: string): void {
    if (this.out.length > SPILL_AT) {
      const done = this.out.slice(0, -KEEP);
      this.#spilled.push(done);
      this.#spilledLength += done.length;
      this.out = this.out.slice(-KEEP);
    }
    super.write(content);
  }

  /** A textblock's inline content, each line after the prefix. */
  override renderInline(parent: Node, fromBlockStart = true): void {
    const markdown = inlineMarkdown(parent, {
      labels: this.labels,
      fromBlockStart,
      documentStart: this.atDocumentStart,
      taskParagraph: parent === this.taskParagraph,
      oneLine: false,
    });
    if (markdown) super.text(markdown, false);
  }

  /** A node's inline content written apart, on one line with no prefix: a heading's or a cell's. */
  inlineApart(parent: Node, fromBlockStart: boolean): string {
    return inlineMarkdown(parent, {
      labels: this.labels,
      fromBlockStart,
      documentStart: false,
      taskParagraph: false,
      oneLine: true,
    });
  }

  /**
   * Verbatim lines after the current one, each after the prefix (trimmed on an empty line), and a
   * line break after the last: the lines of a code block between its fences.
   */
  verbatimLines(lines: string[]): void {
    for (const line of lines) this.out += `\n${line ? this.delim + line : this.delim.trimEnd()}`;
    this.out += '\n';
  }

  /** Removes a line break that ends the output. */
  trimFinalLineBreak(): void {
    if (this.out.endsWith('\n')) this.out = this.out.slice(0, -1);
  }

  /** Lines of generated text, each after the prefix. */
  lines(lines: string[]): void {
    lines.forEach((line, i) => {
      if (i) this.ensureNewLine();
      this.write(line);
    });
  }

  /** Removes spaces at the end of the output. */
  trimTrailingSpaces(): void {
    let end = this.out.length;
    while (end > 0 && this.out[end - 1] === ' ') end--;
    this.out = this.out.slice(0, end);
  }
}
