// The linked accounts as the accounts page lists them: one group per code host, in order of first appearance.
import { GITHUB_WEB_DOMAIN, type Account } from '../services';
import { GITHUB_ICON, GITLAB_ICON } from './codeHostImages';

export interface AccountGroup {
  endpoint: string;
  title: string;
  icon: string;
  accounts: Account[];
}

function presentation(endpoint: string): { title: string; icon: string } {
  if (endpoint.includes('github')) return { title: 'GitHub', icon: GITHUB_ICON };
  if (endpoint.includes('gitlab')) return { title: 'GitLab', icon: GITLAB_ICON };
  return { title: endpoint, icon: 'cloud' };
}

export function groupAccounts(accounts: readonly Account[]): AccountGroup[] {
  const groups = new Map<string, AccountGroup>();
  for (const account of accounts) {
    const endpoint = account.endpoint || GITHUB_WEB_DOMAIN;
    let group = groups.get(endpoint);
    if (!group) {
      group = { endpoint, ...presentation(endpoint), accounts: [] };
      groups.set(endpoint, group);
    }
    group.accounts.push(account);
  }
  return [...groups.values()];
}

// A user takes the organisations linked with its token along; an organisation goes alone.
export function accountsSignedOutWith(account: Account, all: readonly Account[]): Account[] {
  return account.type === 'user' ? all.filter((a) => a.token === account.token) : [account];
}
