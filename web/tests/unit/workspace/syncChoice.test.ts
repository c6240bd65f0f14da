import { describe, expect, it } from 'vitest';
import { chooseSyncAction, needsAutostash, syncLabel } from '../../../workspace/topbar/sync';

describe('the sync choice', () => {
  it.each([
    ['no branch', null, 'fetch', 'Fetch Origin'],
    ['level', { name: 'main', ahead: 0, behind: 0 }, 'fetch', 'Fetch Origin'],
    ['ahead', { name: 'main', ahead: 1, behind: 0 }, 'push', 'Push (1)'],
    ['behind', { name: 'main', ahead: 0, behind: 3 }, 'pull', 'Pull (3)'],
    ['ahead and behind: pull first', { name: 'main', ahead: 2, behind: 1 }, 'pull', 'Pull (1)'],
    ['counts absent', { name: 'main' }, 'fetch', 'Fetch Origin'],
  ])('%s', (_name, branch, action, label) => {
    expect(chooseSyncAction(branch)).toBe(action);
    expect(syncLabel(branch)).toBe(label);
  });
});

describe('the autostash retry', () => {
  it.each([
    [{ success: false, stderr: 'error: Your local changes to the following files would be overwritten by merge' }, true],
    [{ success: false, error: 'cannot pull with uncommitted changes' }, true],
    [{ success: false, error: 'untracked working tree files would be overwritten' }, true],
    [{ success: false, error: 'Local Changes present' }, false],
    [{ success: false, error: 'fatal: refusing to merge unrelated histories' }, false],
    [{ success: false }, false],
  ])('%j → %s', (answer, retry) => {
    expect(needsAutostash(answer)).toBe(retry);
  });
});
