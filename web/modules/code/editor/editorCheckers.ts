// The checks the code editor runs on a language's text: JSON has its syntax errors marked.
import { jsonParseLinter } from '@codemirror/lang-json';
import { linter, lintGutter, type Diagnostic } from '@codemirror/lint';
import type { Extension } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { parse, type ParseError } from 'jsonc-parser';

const NAMES_POSITION = /at position \d+|at line \d+ column \d+/;
const checkJson = jsonParseLinter();

/**
 * CodeMirror's JSON check. Where the engine's message names no position (WebKit's does not), the
 * error is put where jsonc-parser finds the first one, not at the start of the text.
 */
export function jsonSyntaxErrors(view: Pick<EditorView, 'state'>): Diagnostic[] {
  return checkJson(view as EditorView).map((found) => {
    if (NAMES_POSITION.test(found.message)) return found;
    const errors: ParseError[] = [];
    parse(view.state.doc.toString(), errors, { disallowComments: true, allowTrailingComma: false });
    const first = errors[0];
    return first ? { ...found, from: first.offset, to: first.offset + first.length } : found;
  });
}

const CHECKERS = new Map<string, () => Extension>([['json', () => [linter(jsonSyntaxErrors), lintGutter()]]]);

export function checkerFor(languageId: string): Extension {
  return CHECKERS.get(languageId)?.() ?? [];
}
