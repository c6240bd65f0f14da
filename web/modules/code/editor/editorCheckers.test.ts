// @vitest-environment node
import { EditorState } from '@codemirror/state';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { jsonSyntaxErrors } from './editorCheckers';

const check = (doc: string) => jsonSyntaxErrors({ state: EditorState.create({ doc }) });
const BROKEN = '{\n  "name": "app",\n  "version": 1\n  "private": true\n}\n';
const AT_ERROR = BROKEN.indexOf('"private"');

describe('the JSON syntax check', () => {
  afterEach(() => vi.restoreAllMocks());

  it('finds nothing in JSON and marks the first error where it is', () => {
    expect(check('{"a": [1, 2]}\n')).toEqual([]);
    const [found, ...more] = check(BROKEN);
    expect(more).toEqual([]);
    expect([found!.severity, found!.from]).toEqual(['error', AT_ERROR]);
  });

  it('puts the error where it is when the engine does not say (as WebKit does not)', () => {
    const parse = JSON.parse;
    vi.spyOn(JSON, 'parse').mockImplementation((text: string) => {
      try {
        return parse(text);
      } catch {
        throw new SyntaxError("JSON Parse error: Expected '}'");
      }
    });
    const [found] = check(BROKEN);
    expect([found!.message, found!.from]).toEqual(["JSON Parse error: Expected '}'", AT_ERROR]);
  });
});
