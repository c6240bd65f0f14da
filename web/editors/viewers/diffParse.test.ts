// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { commentAnchors, commentContext, lineKey, parseDiff, type DiffLine } from './diffParse';

// Compact form of a parsed line: type letter, old number, new number, content.
const T = { header: 'H', hunk: '@', addition: '+', deletion: '-', context: ' ' } as const;
function compact(lines: DiffLine[]): string[] {
  return lines.map((l) => `${T[l.type]}|${l.oldLineNum ?? ''}|${l.newLineNum ?? ''}|${l.content}`);
}

const FILE_A = [
  'diff --git a/a.ts b/a.ts',
  'index 1111111..2222222 100644',
  '--- a/a.ts',
  '+++ b/a.ts',
  '@@ -10,4 +12,5 @@ function f() {',
  ' keep',
  '-gone',
  '+new one',
  '+new two',
  ' tail',
];
const FILE_A_PARSED = [
  'H|||diff --git a/a.ts b/a.ts',
  'H|||index 1111111..2222222 100644',
  'H|||--- a/a.ts',
  'H|||+++ b/a.ts',
  '@|||@@ -10,4 +12,5 @@ function f() {',
  ' |10|12|keep',
  '-|11||gone',
  '+||13|new one',
  '+||14|new two',
  ' |12|15|tail',
];

describe('parseDiff', () => {
  const cases: [name: string, text: string | undefined, parsed: string[]][] = [
    ['no text', undefined, []],
    ['empty text', '', []],
    ['numbering of a hunk', FILE_A.join('\n'), FILE_A_PARSED],
    ['a trailing line break adds no line', FILE_A.join('\n') + '\n', FILE_A_PARSED],
    ['CRLF line breaks', FILE_A.join('\r\n') + '\r\n', FILE_A_PARSED],
    ['a hunk header without counts', '@@ -3 +3 @@\n-x\n+y', ['@|||@@ -3 +3 @@', '-|3||x', '+||3|y']],
    [
      'inside a hunk, "--- x" is removed and "+++y" added',
      '@@ -1,3 +1,3 @@\n a\n--- x\n++++y\n b',
      ['@|||@@ -1,3 +1,3 @@', ' |1|1|a', '-|2||-- x', '+||2|+++y', ' |3|3|b'],
    ],
    [
      'the no-newline marker takes no number',
      '@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n\\ No newline at end of file\n',
      [
        '@|||@@ -1,2 +1,2 @@',
        ' |1|1|a',
        '-|2||b',
        ' |||\\ No newline at end of file',
        '+||2|b',
        ' |||\\ No newline at end of file',
      ],
    ],
    [
      'a blank line inside a hunk is a context line; between files it is dropped',
      '@@ -1,3 +1,3 @@\n a\n\n b\n\n\ndiff --git a/b b/b\n--- a/b\n+++ b/b\n@@ -7 +7,2 @@\n x\n+y\n',
      [
        '@|||@@ -1,3 +1,3 @@',
        ' |1|1|a',
        ' |2|2|',
        ' |3|3|b',
        'H|||diff --git a/b b/b',
        'H|||--- a/b',
        'H|||+++ b/b',
        '@|||@@ -7 +7,2 @@',
        ' |7|7|x',
        '+||8|y',
      ],
    ],
    [
      "a second file's headers right after a hunk",
      '@@ -1 +1 @@\n-a\n+b\ndiff --git a/c b/c\nnew file mode 100644\n--- /dev/null\n+++ b/c\n@@ -0,0 +1 @@\n+c',
      [
        '@|||@@ -1 +1 @@',
        '-|1||a',
        '+||1|b',
        'H|||diff --git a/c b/c',
        ' |||new file mode 100644',
        'H|||--- /dev/null',
        'H|||+++ b/c',
        '@|||@@ -0,0 +1 @@',
        '+||1|c',
      ],
    ],
    [
      'a binary file has headers only',
      'diff --git a/i.png b/i.png\nindex 1..2 100644\nBinary files a/i.png and b/i.png differ\n',
      ['H|||diff --git a/i.png b/i.png', 'H|||index 1..2 100644', ' |||Binary files a/i.png and b/i.png differ'],
    ],
    [
      'a hunk cut short ends at the next header',
      '@@ -1,5 +1,5 @@\n a\ndiff --git a/b b/b\n--- a/b',
      ['@|||@@ -1,5 +1,5 @@', ' |1|1|a', 'H|||diff --git a/b b/b', 'H|||--- a/b'],
    ],
  ];

  it.each(cases)('%s', (_name, text, parsed) => {
    expect(compact(parseDiff(text))).toEqual(parsed);
  });
});

describe('line keys and comment context', () => {
  const lines = parseDiff(FILE_A.join('\n'));

  it('keys a line by its new number, else its old number; headers and hunks have none', () => {
    expect(lines.map(lineKey)).toEqual([undefined, undefined, undefined, undefined, undefined, 12, 11, 13, 14, 15]);
  });

  it.each([
    ['an added line', 13, 'addition', ['gone', 'new one', 'new two']],
    ['a removed line', 11, 'deletion', ['keep', 'gone', 'new one']],
    ['the first line after the hunk header', 12, 'context', ['@@ -10,4 +12,5 @@ function f() {', 'keep', 'gone']],
    ['the last line', 15, 'context', ['new two', 'tail']],
    ['a key of another type', 13, 'deletion', []],
  ] as const)('%s', (_name, key, type, context) => {
    expect(commentContext(lines, key, type)).toEqual(context);
  });
});

describe('comment anchors', () => {
  it('are the first line of each key and type; header, hunk and unnumbered lines are none', () => {
    // Two files of one diff share the numbers 1 and 2; the second file's lines take no comments.
    const text =
      '@@ -1,2 +1,2 @@\n-a\n+a\n b\n\\ No newline at end of file\ndiff --git a/c b/c\n@@ -1,2 +1,2 @@\n-a\n+b\n b\n@@ -9 +9,2 @@\n+c\n x';
    const lines = parseDiff(text);
    const anchored = lines.map((l, i) => (commentAnchors(lines)[i] ? `${T[l.type]}${lineKey(l)}` : '.'));
    expect(anchored).toEqual(['.', '-1', '+1', ' 2', '.', '.', '.', '.', '.', '.', '.', '+9', ' 10']);
  });
});
