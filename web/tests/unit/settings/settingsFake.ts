// The service as the settings pages see it: a few database tables and endpoints, in memory.
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import {
  credentialToParams,
  ENVIRONMENT_COLUMNS,
  GIT_CREDENTIAL_COLUMNS,
  LOCAL_REPOSITORY_COLUMNS,
  type GitCredential,
} from '../../../services';
import { installRecordingFetch, type RecordedRequest, type RecordingFetch, type Reply } from '../services/recordingFetch';

type Row = Record<string, unknown>;
type Stmt = { sql: string; params: unknown[] };
export type Route = Reply | ((req: RecordedRequest) => Reply | Promise<Reply>);

export interface SettingsFake {
  pinia: Pinia;
  fetch: RecordingFetch;
  credentials: Map<string, Row>;
  settings: Map<string, string>;
  localRepositories: Map<string, Row>;
  environments: Map<string, Row>;
  // Endpoint answers by "<METHOD> <path>"; a missing one is 404.
  routes: Map<string, Route>;
  // Statements whose SQL starts with one of these fail with "database is locked".
  failing: Set<string>;
  // Database reads wait until the returned function is called.
  holdReads(): () => void;
  // Requests other than database ones, as "<METHOD> <path>".
  calls(): string[];
}

const rowOf = (columns: readonly (readonly [string, string])[], params: unknown[]) =>
  Object.fromEntries(columns.map(([c], i) => [c, params[i]]));

function apply(fake: SettingsFake, { sql, params }: Stmt): Row[] {
  if ([...fake.failing].some((prefix) => sql.startsWith(prefix))) throw new Error('database is locked');
  const [first] = params as string[];
  if (sql === 'SELECT * FROM git_credentials') return [...fake.credentials.values()];
  if (sql === 'SELECT * FROM git_credentials WHERE provider = ? AND provider_user_id = ?') {
    return [...fake.credentials.values()].filter((r) => r.provider === params[0] && r.provider_user_id === params[1]);
  }
  if (sql.startsWith('INSERT OR REPLACE INTO git_credentials')) {
    const row = rowOf(GIT_CREDENTIAL_COLUMNS, params);
    fake.credentials.set(row.id as string, row);
  } else if (sql === 'DELETE FROM git_credentials WHERE id = ?') fake.credentials.delete(first!);
  else if (sql === 'SELECT value FROM settings WHERE key = ?') {
    return fake.settings.has(first!) ? [{ value: fake.settings.get(first!) }] : [];
  } else if (sql.startsWith('INSERT OR REPLACE INTO settings')) fake.settings.set(first!, params[1] as string);
  else if (sql === 'DELETE FROM settings WHERE key = ?') fake.settings.delete(first!);
  else if (sql.startsWith('SELECT * FROM local_repositories')) return [...fake.localRepositories.values()];
  else if (sql === 'DELETE FROM local_repositories WHERE id = ?') fake.localRepositories.delete(first!);
  else if (sql === 'SELECT * FROM environments') return [...fake.environments.values()];
  else if (sql === 'DELETE FROM environments WHERE id = ?') fake.environments.delete(first!);
  else if (sql.startsWith('SELECT * FROM gh_repositories')) return [];
  else throw new Error(`unexpected SQL: ${sql}`);
  return [];
}

function applyAll(fake: SettingsFake, statements: Stmt[]): Reply {
  try {
    return { body: { rows: statements.flatMap((s) => apply(fake, s)), changes: 1, success: true } };
  } catch (err) {
    return { status: 500, body: { error: (err as Error).message } };
  }
}

async function route(fake: SettingsFake, req: RecordedRequest, readGate: () => Promise<void>): Promise<Reply> {
  const path = new URL(req.url).pathname;
  const body = req.body as Stmt & { statements?: Stmt[] };
  if (path === '/db/query') await readGate();
  if (path === '/db/query' || path === '/db/execute') return applyAll(fake, [body]);
  if (path === '/db/transaction') return applyAll(fake, body.statements!);
  const answer = fake.routes.get(`${req.method} ${path}`);
  if (answer === undefined) return { status: 404, body: { error: `Not found: ${path}` } };
  return typeof answer === 'function' ? answer(req) : answer;
}

export function settingsFake(): SettingsFake {
  const pinia = createPinia();
  setActivePinia(pinia);
  let gate = Promise.resolve();
  const fake: SettingsFake = {
    pinia,
    fetch: undefined as unknown as RecordingFetch,
    credentials: new Map(),
    settings: new Map(),
    localRepositories: new Map(),
    environments: new Map(),
    routes: new Map(),
    failing: new Set(),
    holdReads() {
      let release!: () => void;
      gate = new Promise((resolve) => (release = resolve));
      return release;
    },
    calls: () => fake.fetch.requests.map((r) => `${r.method} ${new URL(r.url).pathname}`).filter((c) => !c.includes(' /db/')),
  };
  fake.fetch = installRecordingFetch((req) => route(fake, req, () => gate));
  return fake;
}

// A linked GitHub identity as the accounts store writes it.
export function linkCredential(
  fake: SettingsFake,
  id: number,
  login: string,
  type: 'user' | 'organization',
  token: string,
): void {
  const now = new Date('2026-01-05T12:00:00.000Z');
  const record: GitCredential = {
    id: `row-${id}`,
    provider: 'github',
    providerUserId: String(id),
    providerUsername: login,
    providerAccountType: type,
    accessToken: token,
    createdAt: now,
    updatedAt: now,
  };
  fake.credentials.set(record.id, rowOf(GIT_CREDENTIAL_COLUMNS, credentialToParams(record)));
}

export function importedFolder(fake: SettingsFake, id: string, name: string, containerId?: string): void {
  const row = Object.fromEntries(LOCAL_REPOSITORY_COLUMNS.map(([c]) => [c, null]));
  Object.assign(row, {
    id,
    name,
    path: `container://${containerId ?? id}`,
    is_git_repo: 1,
    container_id: containerId ?? null,
    added_at: '2026-01-05T12:00:00.000Z',
    last_accessed_at: '2026-01-05T12:00:00.000Z',
  });
  fake.localRepositories.set(id, row);
}

export function clonedRepository(fake: SettingsFake, id: string, fullName: string): void {
  const row = Object.fromEntries(ENVIRONMENT_COLUMNS.map(([c]) => [c, null]));
  Object.assign(row, {
    id,
    name: fullName.split('/')[1],
    container_id: id,
    container_status: 'running',
    git_branch: 'main',
    repo_full_name: fullName,
    settings: '{}',
    created_at: '2026-01-05T12:00:00.000Z',
    updated_at: '2026-01-05T12:00:00.000Z',
  });
  fake.environments.set(id, row);
}
