// @vitest-environment node
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { markdownParser } from './parser';
import { markdownSerializer } from './serializer';
import { toCompact } from './testing/compactDocument';

const fixtures = fileURLToPath(new URL('./fixtures/', import.meta.url));
const fixedPoints = join(fixtures, 'fixed-points');
const normalForms = join(fixtures, 'normal-forms');
const read = (folder: string, name: string) => readFileSync(join(folder, name), 'utf8');
const rewrite = (text: string) => markdownSerializer.serialize(markdownParser.parse(text));

const fixedPointNames = readdirSync(fixedPoints).filter((name) => name.endsWith('.md'));
const pairNames = readdirSync(normalForms)
  .filter((name) => name.endsWith('.in.md'))
  .map((name) => name.slice(0, -'.in.md'.length));

describe('the round-trip corpus', () => {
  it('has files of both kinds', () => {
    expect(fixedPointNames.length).toBeGreaterThan(0);
    expect(pairNames.length).toBeGreaterThan(0);
  });

  it.each(fixedPointNames)('%s reads and writes back byte-identical', (name) => {
    const text = read(fixedPoints, name);
    expect(rewrite(text)).toBe(text);
  });

  it.each(pairNames)('%s reaches its normal form, itself a fixed point', (name) => {
    const normal = read(normalForms, `${name}.out.md`);
    expect(rewrite(read(normalForms, `${name}.in.md`))).toBe(normal);
    expect(rewrite(normal)).toBe(normal);
  });

  const everyText = [
    ...fixedPointNames.map((name): [string, string] => [name, read(fixedPoints, name)]),
    ...pairNames.map((name): [string, string] => [`${name}.in.md`, read(normalForms, `${name}.in.md`)]),
  ];
  it.each(everyText)('%s: document → text → document gives an equal document', (_name, text) => {
    const doc = markdownParser.parse(text);
    const again = markdownParser.parse(markdownSerializer.serialize(doc));
    expect(toCompact(again)).toEqual(toCompact(doc));
    expect(again.eq(doc)).toBe(true);
  });
});
