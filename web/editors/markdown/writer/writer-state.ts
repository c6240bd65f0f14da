import { MarkdownSerializerState } from 'prosemirror-markdown'
import type { Mark, Node } from 'prosemirror-model'
import { escapeLookalikes } from './lookalikes'

export type NodeWriter = (state: WriterState, node: Node, parent: Node, index: number) => void
type MarkString = string | ((state: WriterState, mark: Mark, parent: Node, index: number) => string)
export interface MarkWriter {
  open: MarkString
  close: MarkString
  mixable?: boolean
  expelEnclosingWhitespace?: boolean
  escape?: boolean
}

// The toolkit's serializer state gives the output framing: line prefixes, lazy block separation,
// escaping and the opening and closing of marks. These members of it are internal, which is why
// prosemirror-markdown is pinned to one exact version.
interface Framing {
  out: string
  delim: string
  closed: Node | null
  atBlockStart: boolean
  readonly nodes: Record<string, NodeWriter>
  readonly marks: Record<string, MarkWriter>
  readonly options: object
}
type FramingState = new (
  nodes: Record<string, NodeWriter>,
  marks: Record<string, MarkWriter>,
  options: object,
) => MarkdownSerializerState & Framing
const FramingState = MarkdownSerializerState as unknown as FramingState

/**
 * How the wikilink being written comes out: as [[label]], as [[target|label]], as a plain link, or
 * (inside a link, which cannot hold another) as its label alone.
 */
export interface WikilinkForm {
  form: 'short' | 'long' | 'link' | 'label'
  target: string
}

// The framing appends to one string and reads its last characters after nearly every append; V8
// then copies the whole output each time. Only the recent output stays in `out`; the framing and
// the writers never look further back than a few characters.
const KEEP = 32
const SPILL_AT = 512

export class WriterState extends FramingState {
  readonly #spilled: string[] = []
  #spilledLength = 0

  /** The first paragraph of the list item being written: a task glyph at its start becomes a marker. */
  taskParagraph: Node | null = null
  /** The last list written and its marker. */
  lastList: { node: Node; marker: string } | null = null
  /** The wikilink open at this point of the output, if any. */
  wikilink: WikilinkForm | null = null

  /** The length of everything written so far. */
  get written(): number {
    return this.#spilledLength + this.out.length
  }

  /** Everything written. */
  result(): string {
    return this.#spilled.join('') + this.out
  }

  override write(content?: string): void {
    if (this.out.length > SPILL_AT) {
      const done = this.out.slice(0, -KEEP)
      this.#spilled.push(done)
      this.#spilledLength += done.length
      this.out = this.out.slice(-KEEP)
    }
    super.write(content)
  }

  /** Inline text; a line break in it reads as a space anyway, and a new line could start a block. */
  override text(text: string, escape = true): void {
    const line = text.replace(/\r\n?|\n/g, ' ')
    if (!escape) return super.text(line, false)
    const afterBreak = this.out.endsWith('\\\n')
    const lineStart = this.atBlockStart || afterBreak
    // The reader drops white space at the start of a line; four spaces there would make code.
    let escaped = this.esc(lineStart ? line.replace(/^[ \t]+/, '') : line, lineStart)
    // On a line of its own after a hard break, text could underline a heading or start a table.
    if (afterBreak) escaped = escaped.replace(/^[|:=]/, '\\$&')
    // After "]" (a wikilink, a checkbox, a task marker) "(" would make a link, ":" a definition.
    if (escaped.startsWith('(') && this.out.endsWith(']')) escaped = `\\${escaped}`
    else if (escaped.startsWith(':') && /^\[[ x]\]$/.test(this.out.slice(-3))) escaped = `\\${escaped}`
    super.text(escaped, false)
  }

  override esc(text: string, startOfLine = false): string {
    let escaped = super.esc(text, startOfLine)
    if (startOfLine) {
      // List markers the toolkit leaves alone: "+" before a tab or at the end, "1)" and "1." at the end.
      escaped = escaped.replace(/^\+(?=\t|$)/, '\\+').replace(/^(\d{1,9})([.)])(?=[ \t]|$)/, '$1\\$2')
    }
    return escapeLookalikes(escaped)
  }

  /**
   * Verbatim lines after the current one, each after the prefix (trimmed on an empty line), and a
   * line break after the last: the lines of a code block between its fences.
   */
  verbatimLines(lines: string[]): void {
    for (const line of lines) this.out += `\n${line ? this.delim + line : this.delim.trimEnd()}`
    this.out += '\n'
  }

  /** Lines of generated text, each after the prefix. */
  lines(lines: string[]): void {
    lines.forEach((line, i) => {
      if (i) this.ensureNewLine()
      this.write(line)
    })
  }

  /** A node's inline content written apart, on one line with no prefix. */
  inlineApart(parent: Node, fromBlockStart: boolean): string {
    const apart = new WriterState(this.nodes, this.marks, this.options)
    apart.renderInline(parent, fromBlockStart)
    return apart.result()
  }

  /** Removes spaces at the end of the output. */
  trimTrailingSpaces(): void {
    let end = this.out.length
    while (end > 0 && this.out[end - 1] === ' ') end--
    this.out = this.out.slice(0, end)
  }
}
