// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { SqliteColumn } from '../../services/clients/fileViewers';
import { deleteRowStatement, insertRowStatement, quoteIdentifier, updateRowStatement } from './sqliteStatements';
import { formText, sqliteCellText, sqliteCellTooltip, toStatementValue } from './sqliteValues';

const col = (name: string, type = 'TEXT', pk = false): SqliteColumn => ({ name, type, pk, nullable: !pk, defaultValue: null });
const PEOPLE = [col('id', 'INTEGER', true), col('name'), col('age', 'INTEGER')];
const KEYLESS = [col('body'), col('tag')];
const PAIR_KEY = [col('a', 'TEXT', true), col('b', 'INTEGER', true), col('v')];

describe('values', () => {
  it.each([
    ['', null],
    ['NULL', null],
    ['null', null],
    ['Null', null],
    ['true', 1],
    ['false', 0],
    ['True', 'True'],
    ['12.5', 12.5],
    ['-3', -3],
    ['1e3', 1000],
    ['  ', 0],
    ['abc', 'abc'],
    ['12abc', '12abc'],
    ['Infinity', 'Infinity'],
    ['1e999', '1e999'],
    ['9007199254740991', 9007199254740991],
    ['9007199254740993', '9007199254740993'],
  ])('%j is bound as %j', (text, value) => {
    expect(toStatementValue(text)).toBe(value);
  });

  it.each([
    ['null', null, 'NULL', '', ''],
    ['missing', undefined, '', '', ''],
    ['text', "it's", "it's", "it's", "it's"],
    ['number', 0, '0', '0', '0'],
    [
      'blob',
      { type: 'Buffer', data: [1, 2] },
      '{"type":"Buffer","data":[1,2]}',
      '{"type":"Buffer","data":[1,2]}',
      '{"type":"Buffer","data":[1,2]}',
    ],
  ])('a %s cell', (_name, value, cell, tooltip, form) => {
    expect(sqliteCellText(value)).toBe(cell);
    expect(sqliteCellTooltip(value)).toBe(tooltip);
    expect(formText(value)).toBe(form);
  });
});

describe('statements', () => {
  it.each([
    ['people', '"people"'],
    ['we"ird', '"we""ird"'],
    ['""', '""""""'],
    ['a b; DROP TABLE x', '"a b; DROP TABLE x"'],
  ])('quotes %s as %s', (name, quoted) => {
    expect(quoteIdentifier(name)).toBe(quoted);
  });

  const person = { id: 3, name: 'Ann', age: 40 };
  const personTexts = { id: '3', name: 'Ann', age: '40' };

  it.each([
    [
      'name and age changed, found by the key',
      PEOPLE,
      person,
      personTexts,
      { id: '3', name: 'Bo', age: '41' },
      { sql: 'UPDATE "people" SET "name" = ?, "age" = ? WHERE "id" IS ?', params: ['Bo', 41, 3] },
    ],
    [
      'only the changed column; "" and "007" elsewhere are left alone',
      PEOPLE,
      { id: 1, name: '', age: '007' },
      { id: '1', name: '', age: '007' },
      { id: '1', name: '', age: 'NULL' },
      { sql: 'UPDATE "people" SET "age" = ? WHERE "id" IS ?', params: [null, 1] },
    ],
    ['a key column is never assigned', PEOPLE, person, personTexts, { id: '99', name: 'Ann', age: '40' }, undefined],
    ['nothing changed, no statement', PEOPLE, person, personTexts, { ...personTexts }, undefined],
    [
      'a keyless table: every column compared with IS, one row at most',
      KEYLESS,
      { body: 'x', tag: null },
      { body: 'x', tag: '' },
      { body: 'y', tag: '' },
      { sql: 'UPDATE "notes" SET "body" = ? WHERE "body" IS ? AND "tag" IS ? LIMIT 1', params: ['y', 'x', null] },
    ],
    [
      'a key of two columns',
      PAIR_KEY,
      { a: 'k', b: 2, v: 'old' },
      { a: 'k', b: '2', v: 'old' },
      { a: 'k', b: '2', v: 'true' },
      { sql: 'UPDATE "notes" SET "v" = ? WHERE "a" IS ? AND "b" IS ?', params: [1, 'k', 2] },
    ],
  ] as const)('update: %s', (_name, schema, row, start, values, statement) => {
    const table = schema === PEOPLE ? 'people' : 'notes';
    expect(updateRowStatement(table, schema, row, start, values)).toEqual(statement);
  });

  it('update of a table whose name holds a double quote', () => {
    expect(updateRowStatement('we"ird', [col('v')], { v: 'q' }, { v: 'q' }, { v: 'r' })).toEqual({
      sql: 'UPDATE "we""ird" SET "v" = ? WHERE "v" IS ? LIMIT 1',
      params: ['r', 'q'],
    });
  });

  it.each([
    [
      'a key left empty is not named; empty other columns are null',
      PEOPLE,
      { id: '', name: 'Ann', age: '' },
      { sql: 'INSERT INTO "t" ("name", "age") VALUES (?, ?)', params: ['Ann', null] },
    ],
    [
      'a key with a text is named',
      PEOPLE,
      { id: '7', name: 'abc', age: '12.5' },
      { sql: 'INSERT INTO "t" ("id", "name", "age") VALUES (?, ?, ?)', params: [7, 'abc', 12.5] },
    ],
    [
      'only key columns, all empty',
      [col('id', 'INTEGER', true)],
      { id: '' },
      { sql: 'INSERT INTO "t" DEFAULT VALUES', params: [] },
    ],
  ] as const)('insert: %s', (_name, schema, values, statement) => {
    expect(insertRowStatement('t', schema, values)).toEqual(statement);
  });

  it.each([
    ['by the key', PEOPLE, person, { sql: 'DELETE FROM "t" WHERE "id" IS ? LIMIT 1', params: [3] }],
    [
      'a keyless row holding NULL',
      KEYLESS,
      { body: 'x', tag: null },
      { sql: 'DELETE FROM "t" WHERE "body" IS ? AND "tag" IS ? LIMIT 1', params: ['x', null] },
    ],
  ] as const)('delete: %s', (_name, schema, row, statement) => {
    expect(deleteRowStatement('t', schema, row)).toEqual(statement);
  });

  it('without the columns of the table, nothing is inserted or deleted', () => {
    expect(() => insertRowStatement('t', [], {})).toThrow('The columns of this table are not known');
    expect(() => deleteRowStatement('t', [], { a: 1 })).toThrow('The columns of this table are not known');
    expect(updateRowStatement('t', [], { a: 1 }, {}, {})).toBeUndefined();
  });
});
