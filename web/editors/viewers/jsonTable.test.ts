// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  cellText,
  cellTooltip,
  columnsOf,
  commitCell,
  emptyRow,
  filterRows,
  indexRows,
  parseCellText,
  plainText,
  sortRows,
  type SortDirection,
} from './jsonTable';

describe('cell texts', () => {
  it.each([
    ['null', null, 'null', '', ''],
    ['missing', undefined, '', '', ''],
    ['text', '007', '007', '007', '007'],
    ['number', 12.5, '12.5', '12.5', '12.5'],
    ['boolean', false, 'false', 'false', 'false'],
    ['object', { a: [1, 'x'] }, '{"a":[1,"x"]}', '{"a":[1,"x"]}', '{"a":[1,"x"]}'],
    ['list', [], '[]', '[]', '[]'],
  ])('%s', (_name, value, cell, tooltip, edit) => {
    expect(cellText(value)).toBe(cell);
    expect(cellTooltip(value)).toBe(tooltip);
    expect(plainText(value)).toBe(edit);
  });
});

describe('committed text', () => {
  it.each([
    ['42', 42],
    ['-1.5e3', -1500],
    ['042x', '042x'],
    ['True', 'True'],
    ['true', true],
    ['false', false],
    ['null', null],
    ['NULL', 'NULL'],
    ['', ''],
    ['   ', 0],
    ['Infinity', 'Infinity'],
    ['-Infinity', '-Infinity'],
    ['1e999', '1e999'],
    ['NaN', 'NaN'],
  ])('%j stores %j', (text, value) => {
    expect(parseCellText(text)).toEqual(value);
  });

  it.each([
    ['text that reads as a number', '007'],
    ['text that reads as a boolean', 'true'],
    ['text that reads as null', 'null'],
    ['an object', { a: 1 }],
    ['a list', [1, 2]],
    ['null', null],
    ['a number', 12],
  ])('an unchanged commit leaves %s as it was', (_name, value) => {
    const row: Record<string, unknown> = { v: value };
    commitCell(row, 'v', plainText(value), plainText(value));
    expect(row).toEqual({ v: value });
    expect(typeof row.v).toBe(typeof value);
  });

  it('a missing cell left empty stays missing; typed into, it is set', () => {
    const row: Record<string, unknown> = { a: 1 };
    commitCell(row, 'b', '', '');
    expect(row).toEqual({ a: 1 });
    commitCell(row, 'b', '7', '');
    expect(row).toEqual({ a: 1, b: 7 });
  });

  it('a cell holding a structure takes edited JSON as a structure, anything else by the usual rules', () => {
    const row: Record<string, unknown> = { o: { a: 1 }, l: [1], s: 'x' };
    commitCell(row, 'o', '{"a":2}', '{"a":1}');
    commitCell(row, 'l', '[1,', '[1]');
    commitCell(row, 's', '{"a":3}', 'x');
    expect(row).toEqual({ o: { a: 2 }, l: '[1,', s: '{"a":3}' });
  });

  it('sets own properties whatever the key, and refuses rows that are not objects', () => {
    const row = JSON.parse('{"__proto__": 1}') as Record<string, unknown>;
    commitCell(row, '__proto__', '{"x":1}', '1');
    expect(JSON.stringify(row)).toBe('{"__proto__":"{\\"x\\":1}"}');
    expect(Object.getPrototypeOf(row)).toBe(Object.prototype);
    // A row without the key gets it as its own too, and keeps its prototype.
    const without: Record<string, unknown> = { a: 1 };
    commitCell(without, '__proto__', 'null', '');
    expect([JSON.stringify(without), Object.getPrototypeOf(without)]).toEqual(['{"a":1,"__proto__":null}', Object.prototype]);
    for (const notObject of [1, 'a', null, [1]]) expect(() => commitCell(notObject, '0', '2', '1')).toThrow();
  });
});

describe('columns, sorting and the search', () => {
  const data: unknown[] = [
    { name: 'bob', age: 30, code: '007' },
    { name: 'Alice', age: 5 },
    { name: 'carol', age: null, code: 'x', tags: ['Admin'] },
    42,
    { name: 'Ångström', age: 100 },
  ];
  const order = (column: string | undefined, direction: SortDirection) =>
    sortRows(indexRows(data), column, direction).map((r) => r.index);

  it('takes the keys of the object rows in order of first appearance', () => {
    expect(columnsOf(data)).toEqual(['name', 'age', 'code', 'tags']);
    expect(columnsOf([1, 'a', null, [1, 2]])).toEqual([]);
    expect(emptyRow(['name', 'age'])).toEqual({ name: '', age: '' });
  });

  it.each([
    ['no sort column keeps the data order', undefined, 'asc', [0, 1, 2, 3, 4]],
    ['numbers by value, null and missing first', 'age', 'asc', [2, 3, 1, 0, 4]],
    ['descending puts null and missing last', 'age', 'desc', [4, 0, 1, 2, 3]],
    ['text lower-cased in collation order', 'name', 'asc', [3, 1, 4, 0, 2]],
    ['rows without the key first, then last', 'code', 'asc', [1, 3, 4, 0, 2]],
    ['rows without the key last', 'code', 'desc', [2, 0, 1, 3, 4]],
  ] as const)('%s', (_name, column, direction, indexes) => {
    expect(order(column, direction)).toEqual(indexes);
  });

  it('leaves the data in its order', () => {
    const before = JSON.stringify(data);
    order('name', 'desc');
    expect(JSON.stringify(data)).toBe(before);
  });

  it.each([
    ['', [0, 1, 2, 3, 4]],
    ['ALI', [1]],
    ['00', [0, 4]],
    ['admin', [2]],
    ['null', []],
    ['42', []],
  ])('the search %j shows rows %j', (search, indexes) => {
    expect(filterRows(indexRows(data), search).map((r) => r.index)).toEqual(indexes);
  });
});
