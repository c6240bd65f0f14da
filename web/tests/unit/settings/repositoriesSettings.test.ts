import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import RepositoriesSettings from '../../../settings/RepositoriesSettings.vue';
import { useRepositoriesStore, type GitHubRepository } from '../../../workspace/stores/repositories';
import type { Reply } from '../services/recordingFetch';
import { bodyText, buttonNamed, click, mountPage, settle } from './mountPage';
import { clonedRepository, importedFolder, linkCredential, settingsFake, type SettingsFake } from './settingsFake';

const notified = vi.hoisted(() => [] as string[]);
vi.mock('../../../workspace/notify', () => ({ notifyFailure: (message: string) => notified.push(message) }));

let fake: SettingsFake;

beforeEach(() => {
  fake = settingsFake();
  notified.length = 0;
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

const localRows = () => [...document.querySelectorAll('[data-local]')].map((r) => r.getAttribute('data-local'));
const clonedRows = () => [...document.querySelectorAll('[data-cloned]')].map((r) => r.getAttribute('data-cloned'));

async function confirm(rowSelector: string, button: string): Promise<void> {
  await click(document.querySelector(`${rowSelector} button[aria-label="${button}"]`)!);
  await click(buttonNamed('Delete', document.querySelector('[data-test="confirm-dialog"]')!));
  await settle();
}

describe('removing an imported folder', () => {
  const failed = (): Reply => {
    throw new TypeError('Failed to fetch');
  };
  it.each<[string, Reply | (() => Reply), string[], string[]]>([
    ['deletes the container, then the record', { body: { success: true } }, [], []],
    [
      'drops the record of a container that is already gone',
      { status: 404, body: { error: 'Container not found: c-1' } },
      [],
      [],
    ],
    [
      'keeps the record when the service refuses',
      { status: 500, body: { error: 'Folder is busy' } },
      ['notes'],
      ['Folder is busy'],
    ],
    ['keeps the record when the request fails', failed, ['notes'], ['Failed to fetch']],
  ])('%s', async (_name, answer, left, shown) => {
    importedFolder(fake, 'c-1', 'notes', 'c-1');
    fake.routes.set('DELETE /containers/c-1', answer);
    const page = await mountPage(RepositoriesSettings, fake);
    expect(localRows()).toEqual(['notes']);
    await confirm('[data-local="notes"]', 'Remove from list');
    expect(fake.calls()).toEqual(['DELETE /containers/c-1']);
    expect(localRows()).toEqual(left);
    expect(notified).toEqual(shown);
    expect(document.querySelector('[data-test="confirm-dialog"]')).toBeNull();
    page.unmount();
  });

  it('removes a folder without container at once', async () => {
    importedFolder(fake, 'r-2', 'plain');
    const page = await mountPage(RepositoriesSettings, fake);
    await confirm('[data-local="plain"]', 'Remove from list');
    expect(fake.calls()).toEqual([]);
    expect(localRows()).toEqual([]);
    expect(bodyText()).toContain('No local repositories imported');
    page.unmount();
  });
});

describe('deleting a cloned repository', () => {
  it.each<[string, Reply, string[], string[]]>([
    ['removes the environment', { body: { success: true } }, [], []],
    [
      'removes an environment whose container is already gone',
      { status: 404, body: { error: 'Container not found: env-1' } },
      [],
      [],
    ],
    [
      'keeps the row when the container could not be deleted',
      { status: 500, body: { error: 'Permission denied' } },
      ['alice/notes'],
      ['Permission denied'],
    ],
  ])('%s', async (_name, answer, left, shown) => {
    clonedRepository(fake, 'env-1', 'alice/notes');
    fake.routes.set('DELETE /containers/env-1', answer);
    const page = await mountPage(RepositoriesSettings, fake);
    expect(clonedRows()).toEqual(['alice/notes']);
    await click(document.querySelector('[data-cloned="alice/notes"] button[aria-label="Delete cloned repository"]')!);
    expect(bodyText()).toContain('Are you sure you want to delete alice/notes?');
    await confirm('[data-cloned="alice/notes"]', 'Delete cloned repository');
    expect(clonedRows()).toEqual(left);
    expect(fake.environments.size).toBe(left.length);
    expect(notified).toEqual(shown);
    page.unmount();
  });
});

describe('remote repositories', () => {
  const repo = (id: number, fullName: string): GitHubRepository => {
    const [owner, name] = fullName.split('/') as [string, string];
    return {
      id,
      name,
      fullName,
      private: id % 2 === 0,
      fork: false,
      archived: false,
      description: `About ${name}`,
      cloneUrl: '',
      sshUrl: '',
      htmlUrl: '',
      defaultBranch: 'main',
      updatedAt: '2026-01-05T12:00:00Z',
      owner: { login: owner, avatarUrl: '', type: 'User' },
      isShared: false,
    };
  };
  const accountLines = () =>
    vi
      .mocked(console.log)
      .mock.calls.map(([line]) => String(line))
      .filter((line) => line.startsWith('[RepositoriesSettings] Account '));

  it("lists each account's repositories by owner login in any case, logging only when the lists change", async () => {
    linkCredential(fake, 5001, 'alice', 'user', 'alice-token');
    linkCredential(fake, 6001, 'acme', 'organization', 'alice-token');
    const page = await mountPage(RepositoriesSettings, fake);
    expect(accountLines()).toEqual([
      '[RepositoriesSettings] Account alice: 0 repos (total: 0)',
      '[RepositoriesSettings] Account acme: 0 repos (total: 0)',
    ]);

    useRepositoriesStore().repositories = [repo(1, 'Alice/notes'), repo(2, 'acme/core'), repo(3, 'bob/open')];
    await settle();
    expect(bodyText()).toContain('3 repositories from 2 account(s)');
    expect(page.get('[data-remote="alice"]').text()).toContain('1 repositories');
    expect(page.get('[data-remote="acme"]').text()).toContain('1 repositories');
    expect(accountLines().slice(2)).toEqual([
      '[RepositoriesSettings] Account alice: 1 repos (total: 3)',
      '[RepositoriesSettings] Account acme: 1 repos (total: 3)',
    ]);

    // Opening a dialog renders the page again, with the same lists.
    await click(page.get('[data-test="local-repositories"] button').element);
    expect(accountLines()).toHaveLength(4);
    page.unmount();
  });

  it('offers to link an account when there is none', async () => {
    const page = await mountPage(RepositoriesSettings, fake);
    expect(bodyText()).toMatch(/No GitHub accounts connected\s*Connect a GitHub account to see your repositories/);
    expect(bodyText()).toMatch(/No cloned repositories\s*Clone a repository from GitHub to create a development environment/);
    page.unmount();
  });
});
