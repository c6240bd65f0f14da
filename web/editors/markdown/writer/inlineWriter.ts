import type { Mark, Node } from 'prosemirror-model';
import { markdownParser } from '../parser';
import { normalizeReference, type LinkReference } from '../references';
import { markerForGlyph } from '../tasks';
import { writeDestination, writeTitle } from './destination';
import { writePieces } from './inlineEscapes';
import { planMarks, sharedDepth } from './markPlan';
import { codeDelimiter } from './codeSpan';
import { literal, opaque, syntax, type Piece } from './pieces';
import { chooseWikilinkForm, type WikilinkForm } from './wikilinkForm';

export interface InlineContext {
  /** The labels the document defines, as Markdown matches them. */
  labels: ReadonlySet<string>;
  /** Whether the content starts its block, so that line-start escapes apply to its first line. */
  fromBlockStart: boolean;
  /** Whether the block is the first of the document. */
  documentStart: boolean;
  /** The first paragraph of a list item: a task glyph at its start is written as the marker. */
  taskParagraph: boolean;
  /** Headings and table cells are one line: a hard break there is one space. */
  oneLine: boolean;
}

// Emphasis and strikethrough cannot begin or end with white space: it moves outside them.
const EXPELS = new Set(['em', 'strong', 'strikethrough']);
const DELIMITERS: Record<string, [string, string]> = { em: ['*', '_'], strong: ['**', '__'], strikethrough: ['~~', '~~'] };
const WORD = /[\p{L}\p{N}]/u;
const WHITE_SPACE = /\s/;
const NONE: Mark[] = [];

/** Whether any of the marks from `from` to `to` moves white space out of itself. */
function expelsBetween(marks: readonly Mark[], from: number, to: number): boolean {
  for (let i = from; i < to; i++) if (EXPELS.has(marks[i].type.name)) return true;
  return false;
}

/** Whether inline Markdown reads back as the inline content of a block. */
function readsBackAs(markdown: string, block: Node): boolean {
  const read = markdownParser.parse(markdown).firstChild;
  return read !== null && read.content.eq(block.content);
}

/** Whether anything after the node at `index` in its block would be written on a further line. */
function contentFollows(parent: Node, index: number): boolean {
  for (let i = index + 1; i < parent.childCount; i++) {
    const next = parent.child(i);
    if (next.type.name !== 'hard_break' && !(next.isText && !/\S/.test(next.text ?? ''))) return true;
  }
  return false;
}

interface OpenMark {
  mark: Mark;
  /** Where the mark's opening piece stands. */
  piece: number;
  wikilink?: WikilinkForm;
}

/** The plain text of the pieces from `from`, or null when any of them is more than plain text. */
function plainTextFrom(pieces: Piece[], from: number): string | null {
  let text = '';
  for (let i = from; i < pieces.length; i++) {
    if (pieces[i].origin !== 'literal' || /[\\`*_~[\]<>&!\n]/.test(pieces[i].text)) return null;
    text += pieces[i].text;
  }
  return text;
}

/**
 * The end of a link or image: a reference to the definition it was read from, in the form it was
 * read in, while the document still defines the label ("[text][]" and "[text]" only while the
 * text is plain and still matches the label); else the address and title.
 */
function linkEnd(pieces: Piece[], textStart: number, attrs: Record<string, unknown>, labels: ReadonlySet<string>): Piece[] {
  const reference = attrs.reference as LinkReference | null;
  if (reference && labels.has(normalizeReference(reference.label))) {
    if (reference.form !== 'full') {
      const text = plainTextFrom(pieces, textStart);
      if (text !== null && normalizeReference(text) === normalizeReference(reference.label)) {
        return reference.form === 'collapsed' ? [syntax(']'), opaque('[]')] : [syntax(']')];
      }
    }
    return [syntax(']'), opaque(`[${reference.label}]`)];
  }
  return [syntax(']'), opaque(`(${writeDestination(attrs.href as string)}${writeTitle(attrs.title as string | null)})`)];
}

class InlineWriter {
  readonly pieces: Piece[] = [];
  readonly open: OpenMark[] = [];
  /** Em and strong pairs written so far: their opening and closing pieces. */
  readonly pairs: [number, number][] = [];

  constructor(
    readonly parent: Node,
    readonly context: InlineContext,
  ) {}

  inBrackets(): boolean {
    return this.open.some(({ mark, wikilink }) => mark.type.name === 'link' || wikilink?.form === 'link');
  }

  openMark(mark: Mark, index: number, continues: boolean): void {
    const entry: OpenMark = { mark, piece: this.pieces.length };
    const name = mark.type.name;
    if (name === 'link') this.pieces.push(syntax('['));
    else if (name === 'wikilink') {
      entry.wikilink = chooseWikilinkForm(mark, this.parent.child(index), continues);
      const { form, target } = entry.wikilink;
      this.pieces.push(
        form === 'short' ? syntax('[[') : form === 'long' ? syntax(`[[${target}|`) : syntax(form === 'link' ? '[' : ''),
      );
    } else this.pieces.push({ text: DELIMITERS[name]?.[0] ?? '', origin: 'syntax', role: 'open' });
    this.open.push(entry);
  }

  closeMark(): void {
    const entry = this.open.pop();
    if (!entry) return;
    const { mark, wikilink } = entry;
    const name = mark.type.name;
    const textStart = entry.piece + 1;
    if (name === 'link') this.pieces.push(...linkEnd(this.pieces, textStart, mark.attrs, this.context.labels));
    else if (name === 'wikilink') {
      const form = wikilink?.form;
      if (form === 'short' || form === 'long') this.pieces.push(syntax(']]'));
      else if (form === 'link')
        this.pieces.push(...linkEnd(this.pieces, textStart, { ...mark.attrs, reference: null }, this.context.labels));
    } else {
      this.pieces.push({ text: DELIMITERS[name]?.[0] ?? '', origin: 'syntax', role: 'close' });
      if (name === 'em' || name === 'strong') this.pairs.push([entry.piece, this.pieces.length - 1]);
    }
  }

  /** The form of the innermost open wikilink, if any. */
  wikilinkForm(): WikilinkForm['form'] | null {
    for (let i = this.open.length - 1; i >= 0; i--) if (this.open[i].wikilink) return this.open[i].wikilink!.form;
    return null;
  }

  writeText(node: Node, index: number, text: string): void {
    if (!text) return;
    const form = this.wikilinkForm();
    if (form === 'short' || form === 'long') {
      this.pieces.push(opaque(text));
      return;
    }
    if (node.marks.some((mark) => mark.type.name === 'code')) {
      this.pieces.push(syntax(codeDelimiter(text, 'open')), opaque(text), syntax(codeDelimiter(text, 'close')));
      return;
    }
    if (index === 0 && this.context.taskParagraph && node.marks.length === 0) {
      const marker = markerForGlyph(text.charAt(0));
      if (marker) {
        this.pieces.push(opaque(marker));
        text = text.slice(1);
      }
    }
    if (text) this.pieces.push(literal(text, this.inBrackets()));
  }

  writeNode(node: Node, index: number, text: string): void {
    const name = node.type.name;
    if (node.isText) this.writeText(node, index, text);
    else if (name === 'image') this.writeImage(node);
    else if (name === 'hard_break') {
      if (contentFollows(this.parent, index)) this.pieces.push(syntax(this.context.oneLine ? ' ' : '\\\n'));
    } else if (name === 'checkbox') this.pieces.push(opaque(node.attrs.checked ? '[x]' : '[ ]'));
    else if (name === 'empty_link') {
      this.pieces.push(syntax('['));
      this.pieces.push(...linkEnd(this.pieces, this.pieces.length, node.attrs, this.context.labels));
    }
  }

  writeImage(node: Node): void {
    const { alt, src, title, reference } = node.attrs;
    this.pieces.push(syntax('!['));
    const textStart = this.pieces.length;
    if (alt) this.pieces.push(literal(alt.replace(/\r\n?|\n/g, ' '), true));
    this.pieces.push(...linkEnd(this.pieces, textStart, { href: src, title, reference }, this.context.labels));
  }

  /**
   * The pieces with em and strong written with "_" where their "*" would run into the delimiter
   * of a mark that closes just before or opens just after them ("*a***b**"), where "_" can stand:
   * not against a letter or digit, and not against a "_" of its own. Null when nothing touches.
   */
  alternated(): Piece[] | null {
    if (this.pairs.length === 0) return null;
    let pieces: Piece[] | null = null;
    const neighbour = (from: number, step: number) => {
      const all = pieces ?? this.pieces;
      for (let i = from + step; i >= 0 && i < all.length; i += step) if (all[i].text) return all[i];
      return null;
    };
    for (const [open, close] of this.pairs) {
      const before = neighbour(open, -1);
      const after = neighbour(close, 1);
      const touchesBefore = (character: string) => before?.role === 'close' && before.text.endsWith(character);
      const touchesAfter = (character: string) => after?.role === 'open' && after.text.startsWith(character);
      if (!touchesBefore('*') && !touchesAfter('*')) continue;
      if (touchesBefore('_') || touchesAfter('_')) continue;
      if (WORD.test(before?.text.slice(-1) ?? '') || WORD.test(after?.text.charAt(0) ?? '')) continue;
      pieces ??= this.pieces.map((piece) => ({ ...piece }));
      for (const piece of [open, close]) pieces[piece].text = pieces[piece].text.replace(/\*/g, '_');
    }
    return pieces;
  }

  write(): string {
    const stacks = planMarks(this.parent);
    let previous: Mark[] = [];
    let trailing = '';
    this.parent.forEach((node, _offset, index) => {
      const current = stacks[index];
      const depth = sharedDepth(previous, current);
      while (this.open.length > depth) this.closeMark();
      if (trailing) this.pieces.push(literal(trailing, this.inBrackets()));
      trailing = '';
      let text = node.text ?? '';
      if (node.isText && expelsBetween(current, depth, current.length) && WHITE_SPACE.test(text.charAt(0))) {
        const lead = /^\s*/.exec(text)![0];
        this.pieces.push(literal(lead, this.inBrackets()));
        text = text.slice(lead.length);
      }
      const next = index + 1 < stacks.length ? stacks[index + 1] : NONE;
      const goesOn = sharedDepth(current, next);
      for (let at = depth; at < current.length; at++) this.openMark(current[at], index, at < goesOn);
      if (node.isText && expelsBetween(current, goesOn, current.length) && WHITE_SPACE.test(text.charAt(text.length - 1))) {
        trailing = /\s*$/.exec(text)![0];
        text = text.slice(0, text.length - trailing.length);
      }
      this.writeNode(node, index, text);
      previous = current;
    });
    while (this.open.length) this.closeMark();
    if (trailing) this.pieces.push(literal(trailing));
    const written = writePieces(this.pieces, this.context);
    // Emphasis right against emphasis reads back as written only for some characters around it:
    // the other delimiter is taken when it reads back and "*" does not.
    const alternated = this.alternated();
    if (!alternated || readsBackAs(written, this.parent)) return written;
    const other = writePieces(alternated, this.context);
    return readsBackAs(other, this.parent) ? other : written;
  }
}

/** The inline content of a textblock as Markdown, lines separated by "\n" (no line prefixes). */
export function inlineMarkdown(parent: Node, context: InlineContext): string {
  return new InlineWriter(parent, context).write();
}
