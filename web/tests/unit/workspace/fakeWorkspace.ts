// A small in-memory stand-in for the service's database tables and endpoints that the workspace uses.
import { createPinia, setActivePinia } from 'pinia';
import { ENVIRONMENT_COLUMNS, GIT_CREDENTIAL_COLUMNS, REPOSITORY_COLUMNS, type Account } from '../../../services';
import { useAccountsStore } from '../../../services/stores/accounts';
import { installRecordingFetch, type RecordedRequest, type Reply, type RecordingFetch } from '../services/recordingFetch';

type Row = Record<string, unknown>;
type Stmt = { sql: string; params: unknown[] };
export type Route = Reply | ((req: RecordedRequest) => Reply | Promise<Reply>);

export interface FakeWorkspace {
  fetch: RecordingFetch;
  repositoryRows: Map<unknown, Row>;
  environmentRows: Map<string, Row>;
  credentialRows: Map<string, Row>;
  localRepositoryRows: Row[];
  settings: Map<string, string | null>;
  // Endpoint answers by "<METHOD> <path>", where "*" stands for one path segment; a missing one is 404.
  routes: Map<string, Route>;
  // Every statement sent, in order.
  statements: Stmt[];
  // Requests other than database ones, as "<METHOD> <path>".
  calls(): string[];
}

const rowOf = (columns: readonly (readonly [string, string])[], params: unknown[]) =>
  Object.fromEntries(columns.map(([c], i) => [c, params[i]]));

function apply(fake: FakeWorkspace, stmt: Stmt): Row[] {
  const { sql, params } = stmt;
  fake.statements.push(stmt);
  if (sql.startsWith('INSERT OR REPLACE INTO gh_repositories')) {
    const row = rowOf(REPOSITORY_COLUMNS, params);
    fake.repositoryRows.set(row.id, row);
  } else if (sql === 'SELECT * FROM gh_repositories WHERE owner_login = ?') {
    return [...fake.repositoryRows.values()].filter((r) => r.owner_login === params[0]);
  } else if (sql.startsWith('INSERT INTO environments')) {
    const row = rowOf(ENVIRONMENT_COLUMNS, params);
    fake.environmentRows.set(row.id as string, row);
  } else if (sql === 'SELECT * FROM environments') {
    return [...fake.environmentRows.values()];
  } else if (sql.startsWith('UPDATE environments SET')) {
    const id = params[params.length - 1] as string;
    const row = fake.environmentRows.get(id);
    const columns = /SET (.*) WHERE/
      .exec(sql)![1]!
      .split(', ')
      .map((part) => part.replace(' = ?', ''));
    if (row) columns.forEach((column, i) => (row[column] = params[i]));
  } else if (sql.startsWith('INSERT OR REPLACE INTO git_credentials')) {
    const row = rowOf(GIT_CREDENTIAL_COLUMNS, params);
    fake.credentialRows.set(row.id as string, row);
  } else if (sql.startsWith('SELECT * FROM git_credentials')) {
    const rows = [...fake.credentialRows.values()];
    return sql.includes('WHERE') ? rows.filter((r) => r.provider === params[0] && r.provider_user_id === params[1]) : rows;
  } else if (sql.startsWith('INSERT OR REPLACE INTO settings')) {
    fake.settings.set(params[0] as string, params[1] as string | null);
  } else if (sql === 'SELECT key, value FROM settings') {
    return [...fake.settings].map(([key, value]) => ({ key, value }));
  } else if (sql.startsWith('SELECT * FROM local_repositories')) {
    return fake.localRepositoryRows;
  } else if (sql === 'SELECT value FROM settings WHERE key = ?') {
    const key = params[0] as string;
    return fake.settings.has(key) ? [{ value: fake.settings.get(key) }] : [];
  }
  return [];
}

async function route(fake: FakeWorkspace, req: RecordedRequest): Promise<Reply> {
  const path = new URL(req.url).pathname;
  const body = req.body as Stmt & { statements?: Stmt[] };
  if (path === '/db/query') return { body: { rows: apply(fake, body) } };
  if (path === '/db/execute') {
    apply(fake, body);
    return { body: { changes: 1 } };
  }
  if (path === '/db/transaction') {
    body.statements!.forEach((s) => apply(fake, s));
    return { body: { success: true } };
  }
  const call = `${req.method} ${path}`;
  const key = [...fake.routes.keys()].find(
    (k) => k === call || new RegExp(`^${k.replace(/[.+?^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '[^/]+')}$`).test(call),
  );
  const answer = key === undefined ? undefined : fake.routes.get(key);
  if (answer === undefined) return { status: 404, body: { error: `Not found: ${path}` } };
  return typeof answer === 'function' ? answer(req) : answer;
}

export function fakeWorkspace(): FakeWorkspace {
  setActivePinia(createPinia());
  const fake: FakeWorkspace = {
    fetch: undefined as unknown as RecordingFetch,
    repositoryRows: new Map(),
    environmentRows: new Map(),
    credentialRows: new Map(),
    localRepositoryRows: [],
    settings: new Map(),
    routes: new Map(),
    statements: [],
    calls: () =>
      fake.fetch.requests.map((r) => `${r.method} ${new URL(r.url).pathname}`).filter((call) => !call.includes(' /db/')),
  };
  fake.fetch = installRecordingFetch((req) => route(fake, req));
  return fake;
}

export const ALICE: Account = {
  id: '5001',
  login: 'alice',
  name: 'Alice Example',
  avatarUrl: 'https://avatars.example/alice',
  type: 'user',
  token: 'alice-token',
  endpoint: 'github.com',
};

export const ACME: Account = {
  id: '6001',
  login: 'acme',
  name: 'Acme',
  type: 'organization',
  token: 'alice-token',
  endpoint: 'github.com',
};

export function linkAccounts(...accounts: Account[]): void {
  useAccountsStore().accounts = accounts;
}

export function listedRepo(id: number, fullName: string, updatedAt = '2026-01-01T00:00:00.000Z') {
  const [owner, name] = fullName.split('/');
  return {
    id,
    name,
    fullName,
    private: false,
    fork: false,
    archived: false,
    description: null,
    cloneUrl: `file:///bare/${fullName}.git`,
    sshUrl: `file:///bare/${fullName}.git`,
    htmlUrl: `file:///bare/${fullName}.git`,
    defaultBranch: 'main',
    owner: { login: owner, avatarUrl: '', type: 'User' },
    updatedAt,
    language: null,
  };
}
