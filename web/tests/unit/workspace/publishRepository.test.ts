import { beforeEach, describe, expect, it } from 'vitest';
import { isPublishFormValid, publishRepository, type PublishForm } from '../../../workspace/publish/publishRepository';
import { ACME, ALICE, fakeWorkspace, type FakeWorkspace } from './fakeWorkspace';

let fake: FakeWorkspace;
let steps: [number, string | undefined][];
const report = (progress: number, text?: string) => steps.push([progress, text]);

const form = (fields: Partial<PublishForm> = {}): PublishForm => ({
  tab: 'github',
  owner: 'alice',
  name: 'my.repo_1-x',
  description: '',
  isPrivate: true,
  remoteUrl: '',
  ...fields,
});

beforeEach(() => {
  fake = fakeWorkspace();
  steps = [];
  fake.routes.set('POST /github/repos', { body: { cloneUrl: 'file:///bare/new.git', htmlUrl: 'http://host/new' } });
  fake.routes.set('POST /git/env-1/remote', { body: { success: true } });
  fake.routes.set('POST /git/env-1/push', { body: { success: true } });
});

describe('the publish form', () => {
  it.each([
    [{}, true],
    [{ name: 'my repo' }, false],
    [{ name: 'a/b' }, false],
    [{ name: '' }, false],
    [{ owner: null }, false],
    [{ tab: 'remote' as const, remoteUrl: '' }, false],
    [{ tab: 'remote' as const, remoteUrl: ' x ' }, true],
  ])('%j is valid: %s', (fields, valid) => {
    expect(isPublishFormValid(form(fields))).toBe(valid);
  });
});

describe('publishRepository', () => {
  it('creates the repository under a user without org, adds origin, pushes the branch', async () => {
    const published = await publishRepository(form(), { environmentId: 'env-1', branch: 'dev' }, [ALICE], report);
    expect(published).toEqual({ remoteUrl: 'file:///bare/new.git', htmlUrl: 'http://host/new' });
    const [create, remote, push] = fake.fetch.requests;
    expect(create!.body).toEqual({ name: 'my.repo_1-x', description: '', private: true });
    expect(create!.headers['x-github-token']).toBe('alice-token');
    expect(remote!.body).toEqual({ name: 'origin', url: 'file:///bare/new.git' });
    expect(push!.body).toEqual({ remote: 'origin', branch: 'dev' });
    expect(steps).toEqual([
      [0.2, 'Creating repository on GitHub...'],
      [0.4, undefined],
      [0.5, 'Adding remote...'],
      [0.7, undefined],
      [0.8, 'Pushing to remote...'],
      [1, 'Published successfully!'],
    ]);
  });

  it('names the organization and pushes "main" without a current branch', async () => {
    await publishRepository(form({ owner: 'acme' }), { environmentId: 'env-1' }, [ALICE, ACME], report);
    expect(fake.fetch.requests[0]!.body).toMatchObject({ org: 'acme' });
    expect(fake.fetch.requests[2]!.body).toEqual({ remote: 'origin', branch: 'main' });
  });

  it('adds a typed address as it stands', async () => {
    const published = await publishRepository(
      form({ tab: 'remote', remoteUrl: ' file:///x.git' }),
      { environmentId: 'env-1' },
      [],
      report,
    );
    expect(published).toEqual({ remoteUrl: ' file:///x.git' });
    expect(fake.calls()).toEqual(['POST /git/env-1/remote', 'POST /git/env-1/push']);
    expect(steps[0]).toEqual([0.3, undefined]);
  });

  it.each([
    ['an owner not linked', form({ owner: 'bob' }), [ALICE], undefined, 'Account not found'],
    ['an owner without a token', form(), [{ ...ALICE, token: '' }], undefined, 'No token available for this account'],
    [
      'a remote the service refuses',
      form({ tab: 'remote', remoteUrl: '-x' }),
      [],
      { status: 400, body: { error: 'Invalid remote URL' } },
      'Invalid remote URL',
    ],
  ])('fails for %s', async (_name, fields, accounts, remoteAnswer, text) => {
    if (remoteAnswer) fake.routes.set('POST /git/env-1/remote', remoteAnswer);
    await expect(publishRepository(fields, { environmentId: 'env-1' }, accounts, report)).rejects.toThrow(text);
    expect(fake.calls()).not.toContain('POST /git/env-1/push');
  });

  it.each([
    [{ success: false, error: 'rejected' }, 'rejected'],
    [{ success: false }, 'Push failed'],
  ])('fails on the push answer %j', async (answer, text) => {
    fake.routes.set('POST /git/env-1/push', { body: answer });
    await expect(publishRepository(form(), { environmentId: 'env-1' }, [ALICE], report)).rejects.toThrow(text);
    // What was done stays: the repository was created and the remote added.
    expect(fake.calls()).toEqual(['POST /github/repos', 'POST /git/env-1/remote', 'POST /git/env-1/push']);
  });
});
