// Unified diff text as a list of numbered lines, and the keys comments attach to.

export type DiffLineType = 'header' | 'hunk' | 'addition' | 'deletion' | 'context';

export interface DiffLine {
  type: DiffLineType;
  // Without the leading "+", "-" or space for additions, deletions and context lines.
  content: string;
  oldLineNum?: number;
  newLineNum?: number;
}

const HUNK_HEADER = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/;
const FILE_HEADERS = ['diff ', 'index ', '---', '+++'];

interface Counters {
  old: number;
  new: number;
  // Lines of each side the current hunk header still announces; both 0 outside a hunk.
  oldLeft: number;
  newLeft: number;
}

function hunkLine(line: string, c: Counters): DiffLine {
  const m = HUNK_HEADER.exec(line);
  if (m) {
    c.old = Number(m[1]);
    c.new = Number(m[3]);
    c.oldLeft = m[2] === undefined ? 1 : Number(m[2]);
    c.newLeft = m[4] === undefined ? 1 : Number(m[4]);
  }
  return { type: 'hunk', content: line };
}

function addition(line: string, c: Counters): DiffLine {
  return { type: 'addition', content: line.slice(1), newLineNum: c.new++ };
}

function deletion(line: string, c: Counters): DiffLine {
  return { type: 'deletion', content: line.slice(1), oldLineNum: c.old++ };
}

function context(content: string, c: Counters): DiffLine {
  return { type: 'context', content, oldLineNum: c.old++, newLineNum: c.new++ };
}

// Inside a hunk a line is what its first character says, as long as the header's counts
// last for that side: a removed "-- x" is a deletion, an added "++i" an addition. A blank
// line there is a context line whose leading space was stripped. Anything else ends the hunk.
function inHunk(line: string, c: Counters): DiffLine | undefined {
  const first = line[0];
  if (first === '+' && c.newLeft > 0) {
    c.newLeft--;
    return addition(line, c);
  }
  if (first === '-' && c.oldLeft > 0) {
    c.oldLeft--;
    return deletion(line, c);
  }
  if ((first === ' ' || line === '') && c.oldLeft > 0 && c.newLeft > 0) {
    c.oldLeft--;
    c.newLeft--;
    return context(line.slice(1), c);
  }
  c.oldLeft = 0;
  c.newLeft = 0;
  return undefined;
}

function outsideHunk(line: string, c: Counters): DiffLine | undefined {
  if (line === '') return undefined;
  if (FILE_HEADERS.some((h) => line.startsWith(h))) return { type: 'header', content: line };
  if (line.startsWith('@@')) return hunkLine(line, c);
  if (line[0] === '+') return addition(line, c);
  if (line[0] === '-') return deletion(line, c);
  if (line[0] === ' ') return context(line.slice(1), c);
  // "new file mode", "Binary files … differ" and the like belong to no line of either file.
  return { type: 'context', content: line };
}

export function parseDiff(text: string | null | undefined): DiffLine[] {
  if (!text) return [];
  const lines = text.split(/\r?\n/);
  // A trailing line break ends the last line; it starts no new one.
  if (lines[lines.length - 1] === '') lines.pop();
  const c: Counters = { old: 0, new: 0, oldLeft: 0, newLeft: 0 };
  const out: DiffLine[] = [];
  for (const line of lines) {
    // "\ No newline at end of file" marks the line before it and takes no number.
    if (line.startsWith('\\')) {
      out.push({ type: 'context', content: line });
      continue;
    }
    const parsed = (c.oldLeft > 0 || c.newLeft > 0 ? inHunk(line, c) : undefined) ?? outsideHunk(line, c);
    if (parsed) out.push(parsed);
  }
  return out;
}

// The number a comment on this line is stored with: the new number, else the old one.
// Header and hunk lines, and lines of neither file, have none.
export function lineKey(line: DiffLine): number | undefined {
  if (line.type === 'header' || line.type === 'hunk') return undefined;
  return line.newLineNum ?? line.oldLineNum;
}

export function isLine(line: DiffLine, key: number, type: DiffLineType): boolean {
  return line.type === type && lineKey(line) === key;
}

// The context stored with a new comment: the contents of the line before, the line itself
// and the line after (those that exist), around the first line with this key and type.
export function commentContext(lines: readonly DiffLine[], key: number, type: DiffLineType): string[] {
  const i = lines.findIndex((l) => isLine(l, key, type));
  if (i < 0) return [];
  return lines.slice(Math.max(0, i - 1), i + 2).map((l) => l.content);
}

// Whether each line is where the comments of its key and type are shown: the first line with
// that key and type. A repeat (another file of the same diff) could not be told apart from it
// by a stored comment, so it takes none.
export function commentAnchors(lines: readonly DiffLine[]): boolean[] {
  const seen = new Set<string>();
  return lines.map((line) => {
    const key = lineKey(line);
    if (key === undefined) return false;
    const id = `${line.type}:${key}`;
    if (seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}
