// File paths in a terminal's output, as links that open the file in the code module.

// An optional "./" or "../", optional directories, a name with a dot and 1 to 10 letters, and an
// optional ":line" or ":line:column".
const FILE_PATH = /(?:\.\.?\/)?(?:[\w\-./]+\/)?[\w\-.]+\.[a-zA-Z]{1,10}(?::\d+(?::\d+)?)?/g;

export interface FileLinkMatch {
  text: string;
  /** 1-based columns of the first and the last character. */
  startColumn: number;
  endColumn: number;
}

// The run of non-blank characters around [start, end) of the line.
function wordAround(line: string, start: number, end: number): string {
  let from = start;
  let to = end;
  while (from > 0 && !/\s/.test(line[from - 1]!)) from--;
  while (to < line.length && !/\s/.test(line[to]!)) to++;
  return line.slice(from, to);
}

/** The file links of one line: web addresses, .git/ and node_modules/ paths excepted. */
export function findFileLinks(line: string): FileLinkMatch[] {
  const links: FileLinkMatch[] = [];
  for (const match of line.matchAll(FILE_PATH)) {
    const text = match[0];
    const start = match.index;
    if (wordAround(line, start, start + text.length).includes('://')) continue;
    if (text.startsWith('.git/') || text.includes('node_modules/')) continue;
    links.push({ text, startColumn: start + 1, endColumn: start + text.length });
  }
  return links;
}

export interface FileLinkTarget {
  path: string;
  line?: number;
  column?: number;
}

/** What a link names: the path before ":line[:column]", without a leading "./". */
export function fileLinkTarget(text: string): FileLinkTarget {
  const position = /:(\d+)(?::(\d+))?$/.exec(text);
  let path = position ? text.slice(0, text.indexOf(':')) : text;
  if (path.startsWith('./')) path = path.slice(2);
  if (!position) return { path };
  const target: FileLinkTarget = { path, line: Number(position[1]) };
  if (position[2] !== undefined) target.column = Number(position[2]);
  return target;
}
