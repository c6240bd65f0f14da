import { describe, expect, it } from 'vitest';
import { commitBody, commitSubject } from './commitText';
import { commitTime, relativeTime } from './relativeTime';
import { statusIcon } from './statusIcons';

const NOW = Date.UTC(2024, 5, 30, 12, 0, 0);
const before = (ms: number) => new Date(NOW - ms).toISOString();
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

describe('relative times on a fixed clock', () => {
  it.each([
    { ago: 59 * SECOND, comment: 'just now', commit: 'just now' },
    { ago: 60 * SECOND, comment: '1m ago', commit: '1m ago' },
    { ago: 59 * MINUTE + 59 * SECOND, comment: '59m ago', commit: '59m ago' },
    { ago: 60 * MINUTE, comment: '1h ago', commit: '1h ago' },
    { ago: 24 * HOUR - 1, comment: '23h ago', commit: '23h ago' },
    { ago: 24 * HOUR, comment: '1d ago', commit: '1d ago' },
    { ago: 7 * DAY - 1, comment: '6d ago', commit: '6d ago' },
    { ago: 7 * DAY, comment: 'date', commit: '1w ago' },
    { ago: 29 * DAY, comment: 'date', commit: '4w ago' },
    { ago: 30 * DAY, comment: 'date', commit: 'date' },
  ])('$ago ms ago reads "$comment" on a comment and "$commit" on a commit', ({ ago, comment, commit }) => {
    const date = new Date(NOW - ago).toLocaleDateString();
    expect(relativeTime(before(ago), NOW)).toBe(comment === 'date' ? date : comment);
    expect(commitTime(before(ago), NOW)).toBe(commit === 'date' ? date : commit);
  });
});

describe('commit texts', () => {
  it.each([
    { subject: 'x'.repeat(60), shown: 'x'.repeat(60) },
    { subject: 'x'.repeat(61), shown: `${'x'.repeat(57)}...` },
    { subject: '', shown: '' },
  ])('a subject of $subject.length characters shows as $shown.length', ({ subject, shown }) => {
    expect(commitSubject(`${subject}\n\nbody`)).toBe(shown);
  });

  it('takes every line after the first as the body, trimmed', () => {
    expect(commitBody('Subject\n\nLine one\nLine two\n')).toBe('Line one\nLine two');
    expect(commitBody('Subject only')).toBe('');
  });

  it.each([
    ['M', 'changes', 'edit', 'orange'],
    ['A', 'changes', 'add', 'green'],
    ['D', 'history', 'remove', 'red'],
    ['R', 'changes', 'drive_file_rename_outline', 'blue'],
    ['?', 'changes', 'help_outline', 'grey'],
    ['?', 'history', 'description', 'grey'],
    ['T', 'changes', 'description', 'grey'],
  ] as const)('status %s in %s shows %s in %s', (status, view, icon, colour) => {
    expect(statusIcon(status, view)).toEqual({ icon, colour });
  });
});
