// Shared set-up of the git, code-host and socket tests: the real service with the test code host,
// plain git for preparing and inspecting working copies.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startService } from './helpers/server.js';

export const TEST_FIXTURE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'test-codehost.json');

export const IDENTITY = {
  GIT_AUTHOR_NAME: 'Test Author',
  GIT_AUTHOR_EMAIL: 'author@example.test',
  GIT_COMMITTER_NAME: 'Test Author',
  GIT_COMMITTER_EMAIL: 'author@example.test',
};

export async function startCodeHostService(t, env = {}, { home } = {}) {
  const svc = await startService({ home, env: { QUORVEL_CODEHOST_FIXTURE: TEST_FIXTURE, QUORVEL_GITHUB_CLIENT_ID: '', ...env } });
  // With a test context the service closes after that test; without, the caller closes it.
  if (t) t.after(() => svc.close());
  // The code host makes its repositories after start-up; its endpoints answer once they exist.
  const ready = await svc.request('GET', '/github/orgs', undefined, { 'X-GitHub-Token': 'alice-token' });
  if (ready.status !== 200) throw new Error(`code host not ready: ${ready.text}`);
  svc.projectDir = (p) => path.join(svc.home, 'Quorvel', p);
  svc.bare = (fullName) => path.join(svc.home, '.local', 'share', 'quorvel', 'codehost', `${fullName}.git`);
  svc.write = (p, file, content) => {
    const target = path.join(svc.projectDir(p), file);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, content);
  };
  // Asserts a 2xx answer and gives its JSON.
  svc.ok = async (method, url, body, headers) => {
    const r = await svc.request(method, url, body, headers);
    if (r.status >= 300) throw new Error(`${method} ${url} → ${r.status} ${r.text}`);
    return r.json;
  };
  svc.clone = async (p, fullName, extra = {}) => {
    const r = await svc.ok('POST', `/git/${p}/clone`, { url: `file://${svc.bare(fullName)}`, ...extra });
    execFileSync('git', ['config', 'user.name', 'Test Author'], { cwd: svc.projectDir(p) });
    execFileSync('git', ['config', 'user.email', 'author@example.test'], { cwd: svc.projectDir(p) });
    return r;
  };
  return svc;
}

export function gitIn(cwd, ...args) {
  return execFileSync('git', ['-c', 'protocol.file.allow=always', ...args], {
    cwd,
    env: { ...process.env, ...IDENTITY },
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
}
