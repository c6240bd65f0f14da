import { describe, expect, it } from 'vitest';
import { ALL_OWNERS, LOCAL_OWNER } from '../../../app/stores/global';
import type { RepositoryEntry } from '../../../app/stores/selectionTypes';
import {
  displayedRepositories,
  isLocalFolderEntry,
  repositoriesByOwner,
  repositoryFromEntry,
  singleOwnerLists,
} from '../../../workspace/repositoryEntries';
import { ACME, ALICE } from './fakeWorkspace';

const entry = (path: string, fields: Partial<RepositoryEntry> = {}): RepositoryEntry => ({
  path,
  name: path.split('/').pop()!,
  isGitRepo: true,
  ...fields,
});
const cloned = new Set(['alice/z-cloned', 'acme/lib']);
const isCloned = (e: RepositoryEntry) => cloned.has(e.path);
const paths = (list: RepositoryEntry[]) => list.map((e) => e.path);

const entries = [
  entry('alice/a', { ownerId: ALICE.id }),
  entry('alice/z-cloned', { ownerId: ALICE.id }),
  entry('bob/shared', { ownerId: ALICE.id, isShared: true }),
  entry('acme/app', { ownerId: ACME.id }),
  entry('acme/lib', { ownerId: ACME.id }),
  entry('ghost/x'),
  entry('local:container://c1', { ownerId: LOCAL_OWNER.id }),
];

describe('repository menu entries', () => {
  it('lists cloned entries first and keeps the order otherwise', () => {
    expect(paths(displayedRepositories(entries.slice(0, 3), isCloned))).toEqual(['alice/z-cloned', 'alice/a', 'bob/shared']);
  });

  it('splits a single owner list into owned and shared, and nothing for All Owners, Local or no owner', () => {
    const alice = { id: ALICE.id, login: 'alice', name: 'Alice', type: 'user' };
    const lists = singleOwnerLists(entries.slice(0, 3), alice, isCloned);
    expect(paths(lists.ownedRepos)).toEqual(['alice/z-cloned', 'alice/a']);
    expect(paths(lists.sharedRepos)).toEqual(['bob/shared']);
    for (const owner of [ALL_OWNERS, LOCAL_OWNER, null]) {
      expect(singleOwnerLists(entries, owner, isCloned)).toEqual({ ownedRepos: [], sharedRepos: [] });
    }
  });

  it('groups All Owners entries by account, sorted by owner name, local folders left to their own section', () => {
    const groups = repositoriesByOwner(entries, [ALICE, ACME], isCloned);
    expect(groups.map((g) => [g.owner.name, paths(g.ownedRepos), paths(g.sharedRepos)])).toEqual([
      ['Acme', ['acme/lib', 'acme/app'], []],
      ['Alice Example', ['alice/z-cloned', 'alice/a'], ['bob/shared']],
      ['Unknown', ['ghost/x'], []],
    ]);
    expect(groups[1]!.owner.avatarUrl).toBe(ALICE.avatarUrl);
  });

  it('makes up a repository from an entry: its remote, else the code host address, at branch main', () => {
    expect(repositoryFromEntry(entry('bob/tool', { isPrivate: true, isShared: true }), 'avatar')).toMatchObject({
      id: 'bob/tool',
      fullName: 'bob/tool',
      name: 'tool',
      private: true,
      fork: false,
      archived: false,
      cloneUrl: 'https://github.com/bob/tool.git',
      sshUrl: 'git@github.com:bob/tool.git',
      htmlUrl: 'https://github.com/bob/tool',
      defaultBranch: 'main',
      owner: { login: 'bob', avatarUrl: 'avatar', type: 'User' },
      isShared: true,
    });
    expect(repositoryFromEntry(entry('bob/tool', { remoteUrl: 'file:///x.git' }), undefined).cloneUrl).toBe('file:///x.git');
  });

  it.each([
    [{ path: 'local:container://c1', ownerId: 'local' }, true],
    [{ path: 'local:container://c1', ownerId: '__local__' }, true],
    [{ path: 'local:my-plugin', ownerId: undefined }, false],
    [{ path: 'alice/a', ownerId: 'local' }, false],
  ])('%j is a local folder entry: %s', (value, expected) => {
    expect(isLocalFolderEntry(value)).toBe(expected);
  });
});
