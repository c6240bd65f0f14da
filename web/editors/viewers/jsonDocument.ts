// A JSON file's text with the table's edits written where they were made: a cell's value, a row
// added at the end, a row removed. Everything else stays as it was written, byte for byte: the
// other values, the indentation, the line ends, a byte-order mark and the final newline. A cell
// or row that is added takes the layout of its neighbours.
import { applyEdits, parseTree, visit, type Edit, type Node } from 'jsonc-parser';
import { jsonText, parseJson } from './jsonValues';

const BOM = '\uFEFF';

interface Span {
  start: number;
  end: number;
}

// The root array: its brackets and the span of each element.
interface RootArray {
  open: number;
  close: number;
  rows: Span[];
}

// How an object row lays out its entries, taken from a row of the file.
interface ObjectLayout {
  open: string;
  separator: string;
  colon: string;
  close: string;
}

const COMPACT: ObjectLayout = { open: '', separator: ', ', colon: ': ', close: '' };
// How many of the last rows are looked at for the layout of a row or cell that is added.
const LAYOUT_ROWS = 20;

function rootArray(body: string): RootArray {
  const array: RootArray = { open: -1, close: -1, rows: [] };
  let depth = 0;
  let start = -1;
  const begin = (offset: number) => {
    if (depth === 1) start = offset;
    depth++;
  };
  const end = (offset: number, length: number) => {
    depth--;
    if (depth === 1) array.rows.push({ start, end: offset + length });
    else if (depth === 0) array.close = offset;
  };
  visit(body, {
    onArrayBegin: (offset) => {
      if (depth === 0) array.open = offset;
      begin(offset);
    },
    onArrayEnd: end,
    onObjectBegin: begin,
    onObjectEnd: end,
    onLiteralValue: (_value, offset, length) => {
      if (depth === 1) array.rows.push({ start: offset, end: offset + length });
    },
  });
  return array;
}

const endOf = (node: Node) => node.offset + node.length;
const keyOf = (property: Node) => property.children?.[0];
const valueOf = (property: Node) => property.children?.[1];

function objectTree(text: string): Node {
  const tree = parseTree(text);
  if (tree?.type !== 'object') throw new Error('Only the cells of object rows can be edited');
  return tree;
}

// The layout of an object's entries, when it has any.
function layoutOf(text: string, object: Node): ObjectLayout | undefined {
  const entries = object.children ?? [];
  const first = entries[0];
  const last = entries[entries.length - 1];
  const key = first && keyOf(first);
  const value = first && valueOf(first);
  if (!first || !last || !key || !value) return undefined;
  const open = text.slice(object.offset + 1, first.offset);
  const colon = text.slice(endOf(key), value.offset);
  // With one entry, the separator follows the line breaks before it, else the space after the colon.
  const guessed = open.includes('\n') ? `,${open}` : colon.endsWith(' ') ? ', ' : ',';
  return {
    open,
    separator: entries.length > 1 ? text.slice(endOf(first), entries[1]!.offset) : guessed,
    colon,
    close: text.slice(endOf(last), endOf(object) - 1),
  };
}

function objectText(row: Record<string, unknown>, layout: ObjectLayout): string {
  const entries = Object.keys(row).map((key) => JSON.stringify(key) + layout.colon + jsonText(row[key]));
  return entries.length === 0 ? '{}' : `{${layout.open}${entries.join(layout.separator)}${layout.close}}`;
}

export class JsonTextDocument {
  private constructor(
    private readonly prefix: string,
    private body: string,
    /** The parsed file, numbers exact; the table edits it in place and reports each edit here. */
    readonly data: unknown,
    /** Why the file cannot be edited without losing something it holds; nothing when it can. */
    readonly readOnlyReason: string | undefined,
    private readonly array: RootArray | undefined,
  ) {}

  /** Fails with a SyntaxError when the text is not JSON. */
  static open(text: string): JsonTextDocument {
    const prefix = text.startsWith(BOM) ? BOM : '';
    const body = text.slice(prefix.length);
    const { value, duplicateKey } = parseJson(body);
    const reason =
      duplicateKey === undefined
        ? undefined
        : `The key "${duplicateKey}" appears twice in one object with different values, so this file opens read-only: saving could not keep both.`;
    return new JsonTextDocument(prefix, body, value, reason, Array.isArray(value) ? rootArray(body) : undefined);
  }

  /** The file's text with every edit reported so far. */
  get text(): string {
    return this.prefix + this.body;
  }

  /** Writes a cell's new value over its old one, or adds the cell after the row's last one. */
  setCell(index: number, key: string, value: unknown): void {
    const span = this.row(index);
    const rowText = this.body.slice(span.start, span.end);
    const row = objectTree(rowText);
    const content = jsonText(value);
    // A key written twice with the same value takes the new value in each place.
    const edits: Edit[] = (row.children ?? [])
      .filter((property) => keyOf(property)?.value === key)
      .map((property) => valueOf(property)!)
      .map((old) => ({ offset: old.offset, length: old.length, content }));
    if (edits.length === 0)
      edits.push(this.added(rowText, row, `${JSON.stringify(key)}${this.colonFor(rowText, row)}${content}`));
    this.replace(span.start, span.end, applyEdits(rowText, edits), span.end);
  }

  /** Adds a row after the last one, laid out like the last row. */
  appendRow(row: Record<string, unknown>): void {
    const array = this.rootArray();
    const last = array.rows[array.rows.length - 1];
    const content = objectText(row, this.lastRowLayout() ?? COMPACT);
    if (!last) {
      this.replace(array.open + 1, array.open + 1, content, array.open + 1);
      array.rows.push({ start: array.open + 1, end: array.open + 1 + content.length });
      return;
    }
    const separator = this.rowSeparator(array);
    this.replace(last.end, last.end, separator + content, last.end + 1);
    const start = last.end + separator.length;
    array.rows.push({ start, end: start + content.length });
  }

  /** Removes a row with the separator that joined it to its neighbour. */
  deleteRow(index: number): void {
    const array = this.rootArray();
    const { rows } = array;
    this.row(index);
    const [start, end] =
      rows.length === 1
        ? [array.open + 1, array.close]
        : index < rows.length - 1
          ? [rows[index]!.start, rows[index + 1]!.start]
          : [rows[index - 1]!.end, rows[index]!.end];
    rows.splice(index, 1);
    this.replace(start, end, '', end);
  }

  private rootArray(): RootArray {
    if (!this.array) throw new Error('Only the rows of an array can be edited');
    return this.array;
  }

  private row(index: number): Span {
    const span = this.rootArray().rows[index];
    if (!span) throw new Error(`No row ${index}`);
    return span;
  }

  // Replaces [start, end) of the body; every span and bracket from `moveFrom` on moves with the text.
  private replace(start: number, end: number, content: string, moveFrom: number): void {
    this.body = this.body.slice(0, start) + content + this.body.slice(end);
    const delta = content.length - (end - start);
    if (delta === 0 || !this.array) return;
    const move = (offset: number) => (offset >= moveFrom ? offset + delta : offset);
    for (const span of this.array.rows) {
      span.start = move(span.start);
      span.end = move(span.end);
    }
    this.array.close = move(this.array.close);
  }

  // The text between the last two rows, or one made from the space before the first row.
  private rowSeparator({ open, rows }: RootArray): string {
    const [before, last] = rows.length > 1 ? [rows[rows.length - 2]!, rows[rows.length - 1]!] : [undefined, rows[0]!];
    return before ? this.body.slice(before.end, last.start) : `,${this.body.slice(open + 1, last.start)}`;
  }

  // The layout of the last of the final rows that is an object with entries.
  private lastRowLayout(): ObjectLayout | undefined {
    const rows = this.array?.rows ?? [];
    for (const span of rows.slice(-LAYOUT_ROWS).reverse()) {
      const text = this.body.slice(span.start, span.end);
      const tree = parseTree(text);
      const layout = tree?.type === 'object' ? layoutOf(text, tree) : undefined;
      if (layout) return layout;
    }
    return undefined;
  }

  private colonFor(rowText: string, row: Node): string {
    return (layoutOf(rowText, row) ?? this.lastRowLayout() ?? COMPACT).colon;
  }

  // The edit that adds an entry after the row's last one, or into an empty row.
  private added(rowText: string, row: Node, entry: string): Edit {
    const layout = layoutOf(rowText, row);
    const last = row.children?.[row.children.length - 1];
    if (!layout || !last) return { offset: row.offset + 1, length: 0, content: entry };
    return { offset: endOf(last), length: 0, content: layout.separator + entry };
  }
}
