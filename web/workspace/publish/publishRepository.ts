// Giving a repository without a remote an "origin" and pushing its branch there.
import { addGitRemote, createGitHubRepo, gitPush, type Account } from '../../services';

export type PublishTab = 'github' | 'remote';

export interface PublishForm {
  tab: PublishTab;
  owner: string | null;
  name: string;
  description: string;
  isPrivate: boolean;
  remoteUrl: string;
}

// A type, not an interface, so that it passes as a plain record of fields.
export type Published = {
  remoteUrl: string;
  htmlUrl?: string;
};

export const REPOSITORY_NAME = /^[a-zA-Z0-9._-]+$/;

export function isPublishFormValid(form: PublishForm): boolean {
  if (form.tab === 'github') return !!form.owner && form.name !== '' && REPOSITORY_NAME.test(form.name);
  return form.remoteUrl !== '';
}

export type StepReport = (progress: number, text?: string) => void;

async function createOnGitHub(form: PublishForm, accounts: Account[], report: StepReport): Promise<Published> {
  report(0.2, 'Creating repository on GitHub...');
  const account = accounts.find((a) => a.login === form.owner);
  if (!account) throw new Error('Account not found');
  if (!account.token) throw new Error('No token available for this account');
  const created = await createGitHubRepo(account.token, {
    name: form.name,
    description: form.description,
    private: form.isPrivate,
    org: account.type === 'organization' ? account.login : undefined,
  });
  report(0.4);
  return { remoteUrl: created.cloneUrl, htmlUrl: created.htmlUrl };
}

export async function publishRepository(
  form: PublishForm,
  target: { environmentId: string; branch?: string },
  accounts: Account[],
  report: StepReport,
): Promise<Published> {
  let published: Published;
  if (form.tab === 'github') {
    published = await createOnGitHub(form, accounts, report);
  } else {
    published = { remoteUrl: form.remoteUrl };
    report(0.3);
  }
  report(0.5, 'Adding remote...');
  await addGitRemote(target.environmentId, 'origin', published.remoteUrl);
  report(0.7);
  report(0.8, 'Pushing to remote...');
  const answer = await gitPush(target.environmentId, 'origin', target.branch || 'main');
  if (!answer.success) throw new Error(answer.error || 'Push failed');
  report(1, 'Published successfully!');
  return published;
}
