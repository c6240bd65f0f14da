// An in-memory stand-in for the workspace service's endpoints that the account stores use.
import { GIT_CREDENTIAL_COLUMNS } from '../../../services/records';
import type { Handler, RecordedRequest, Reply } from './recordingFetch';

type Stmt = { sql: string; params: unknown[] };

export interface FakeService {
  credentials: Map<string, Record<string, unknown>>;
  settings: Map<string, string | null>;
  pollAnswers: Reply[];
  orgs: Reply;
  register: Reply;
  start: Reply;
  handler: Handler;
}

export function fakeService(): FakeService {
  const svc: FakeService = {
    credentials: new Map(),
    settings: new Map(),
    pollAnswers: [],
    orgs: { body: [] },
    register: {
      body: { success: true, accessToken: 'q-token', user: { id: 'u', displayName: 'Octo' }, accessTokenExpiresIn: 3600 },
    },
    start: {
      body: {
        userCode: 'ABCD-1234',
        verificationUri: 'https://github.com/login/device',
        deviceCode: 'dev-1',
        expiresIn: 900,
        interval: 5,
      },
    },
    handler: (req) => route(svc, req),
  };
  return svc;
}

function apply(svc: FakeService, { sql, params }: Stmt): unknown {
  if (sql.startsWith('INSERT OR REPLACE INTO git_credentials')) {
    const row = Object.fromEntries(GIT_CREDENTIAL_COLUMNS.map(([c], i) => [c, params[i]]));
    svc.credentials.set(row.id as string, row);
  } else if (sql === 'DELETE FROM git_credentials WHERE id = ?') {
    svc.credentials.delete(params[0] as string);
  } else if (sql.startsWith('INSERT OR REPLACE INTO settings')) {
    svc.settings.set(params[0] as string, params[1] as string | null);
  } else if (sql === 'DELETE FROM settings WHERE key = ?') {
    svc.settings.delete(params[0] as string);
  } else if (sql === 'SELECT * FROM git_credentials') {
    return [...svc.credentials.values()];
  } else if (sql === 'SELECT * FROM git_credentials WHERE provider = ? AND provider_user_id = ?') {
    return [...svc.credentials.values()].filter((r) => r.provider === params[0] && r.provider_user_id === params[1]);
  } else if (sql === 'SELECT value FROM settings WHERE key = ?') {
    const key = params[0] as string;
    return svc.settings.has(key) ? [{ value: svc.settings.get(key) }] : [];
  } else {
    throw new Error(`unexpected SQL: ${sql}`);
  }
  return [];
}

function route(svc: FakeService, req: RecordedRequest): Reply {
  const path = new URL(req.url).pathname;
  const body = req.body as Stmt & { statements?: Stmt[] };
  switch (path) {
    case '/db/query':
      return { body: { rows: apply(svc, body) } };
    case '/db/execute':
      apply(svc, body);
      return { body: { changes: 1 } };
    case '/db/transaction':
      body.statements!.forEach((s) => apply(svc, s));
      return { body: { success: true } };
    case '/auth/github/device':
      return svc.start;
    case '/auth/github/device/poll':
      return svc.pollAnswers.shift() ?? { body: { success: false } };
    case '/github/orgs':
      return svc.orgs;
    case '/auth/github-register':
      return svc.register;
    default:
      return { status: 404, body: { error: `Not found: ${path}` } };
  }
}
