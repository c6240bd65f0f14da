import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startService } from './helpers/server.js';
import { localTerminal, waitUntil } from './helpers/terminal-client.js';

// An environment's folder, $HOME/Quorvel/<id>.
function makeProject(home, id) {
  const dir = path.join(home, 'Quorvel', id);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

const sessionsOf = async (svc) => (await svc.request('GET', '/terminal/all-sessions')).json;

async function started(svc, msg) {
  const t = localTerminal(svc.port);
  await t.opened;
  t.start(msg);
  return { t, started: await t.control('started') };
}

test('terminals: type and read, reattach to a live shell, client counts, listing, resize and ping', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const root = makeProject(svc.home, 'p1');
  assert.deepEqual(await sessionsOf(svc), [], 'no tmux server runs yet');

  const { t: first, started: hello } = await started(svc);
  assert.match(hello.tmuxSessionId, /^sess-\d+-[a-z0-9]+$/);
  assert.equal(hello.persistent, true);
  assert.equal(typeof hello.sessionId, 'string');
  assert.equal((await first.control('clientCount')).count, 1);
  first.type('export QV_MARK=kept-$((40+2)); cd "$HOME"; cd - >/dev/null; echo QV$((1+1))DONE\r');
  await first.waitOutput('QV2DONE');
  first.ws.close();
  await first.whenClosed();

  // A new socket for the same session finds the shell as it was left.
  const { t: second, started: again } = await started(svc, { tmuxSessionId: hello.tmuxSessionId, repoName: 'elsewhere' });
  assert.equal(again.tmuxSessionId, hello.tmuxSessionId);
  second.type('echo "mark=$QV_MARK in $PWD"\r');
  await second.waitOutput(`mark=kept-42 in ${root}`);

  const { t: third } = await started(svc, { tmuxSessionId: hello.tmuxSessionId });
  for (const s of [second, third]) await s.control('clientCount', (m) => m.count === 2);

  // A session the page names is made beside the running one. Keys sent right behind the start
  // message, while the session is still being made, reach it once it is there.
  const named = localTerminal(svc.port);
  await named.opened;
  named.start({ tmuxSessionId: 'sess-1-pagemade' });
  named.type('echo QV$((3+3))DONE\r');
  const made = await named.control('started');
  assert.equal(made.tmuxSessionId, 'sess-1-pagemade');
  await named.waitOutput('QV6DONE');
  named.ws.close();
  await named.whenClosed();
  assert.equal((await svc.request('DELETE', '/terminal/p1/sessions/sess-1-pagemade')).status, 200);

  // Sessions are named exactly: "pfx-1" is not the start of "pfx-10", neither for a deletion nor
  // for a start, which makes a session of its own.
  const { t: ten } = await started(svc, { tmuxSessionId: 'pfx-10' });
  ten.type('export QV_WHICH=ten; echo QV$((5+6))DONE\r');
  await ten.waitOutput('QV11DONE');
  ten.ws.close();
  await ten.whenClosed();
  assert.equal((await svc.request('DELETE', '/terminal/p1/sessions/pfx-1')).status, 404);
  const { t: one } = await started(svc, { tmuxSessionId: 'pfx-1' });
  one.type('echo "which=[$QV_WHICH]"\r');
  await one.waitOutput('which=[]');
  one.ws.close();
  await one.whenClosed();
  assert.equal((await svc.request('DELETE', '/terminal/p1/sessions/pfx-1')).status, 200);
  assert.deepEqual(
    (await sessionsOf(svc)).map((s) => s.id).filter((id) => id.startsWith('pfx-')),
    ['pfx-10'],
  );
  assert.equal((await svc.request('DELETE', '/terminal/p1/sessions/pfx-10')).status, 200);

  const [entry] = await sessionsOf(svc);
  assert.equal(entry.id, hello.tmuxSessionId);
  assert.equal(entry.name, '');
  assert.equal(entry.projectId, 'p1');
  assert.equal(entry.cwd, root);
  assert.equal(entry.clientCount, 2);
  assert.ok(Math.abs(entry.created - Date.now()) < 60000, 'created is in milliseconds');
  assert.deepEqual(
    { ...entry.status, lastActivity: typeof entry.status.lastActivity },
    { isRunning: false, processName: '', lastActivity: 'number' },
  );

  third.type('sleep 30\r');
  await waitUntil(
    async () => (await sessionsOf(svc))[0].status.isRunning,
    () => 'a running sleep',
    10000,
  );
  const running = (await sessionsOf(svc))[0].status;
  assert.deepEqual([running.isRunning, running.processName], [true, 'sleep']);

  // Closing one socket tells the other.
  third.ws.close();
  await second.control('clientCount', (m) => m.count === 1);
  second.type('\x03echo QV$((5+5))DONE\r');
  await second.waitOutput('QV10DONE');

  // Only an exact resize or ping is control; anything else is typed.
  second.type(JSON.stringify({ type: 'ping' }));
  await second.control('pong');
  second.type(JSON.stringify({ type: 'resize', cols: 101, rows: 31 }));
  // tmux takes the terminal's new size a moment after the resize: the size is asked for until it shows.
  const sizes = () => second.output().match(/(?<!\d)\d+ \d+(?:\x1b\[K)?\r\n/g) ?? [];
  await waitUntil(
    () => {
      if (sizes().at(-1)?.includes('31 101')) return true;
      second.type('\x15stty size\r');
      return new Promise((r) => setTimeout(() => r(false), 200));
    },
    () => `"31 101" in ${JSON.stringify(second.output().slice(-300))}`,
    30000,
  );
  second.type('\x15' + JSON.stringify({ type: 'resize', cols: 50, rows: 10, extra: 1 }));
  await second.waitOutput('"extra":1');
  const asked = sizes().length;
  second.type('\x15stty size\r');
  await waitUntil(
    () => sizes().length > asked && sizes().at(-1),
    () => `a size in ${JSON.stringify(second.output().slice(-300))}`,
    30000,
  );
  assert.match(sizes().at(-1), /31 101/);
  second.ws.close();
  await second.whenClosed();
});

test('terminals: output that looks like a control message stays output', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  makeProject(svc.home, 'p1');
  const { t: term } = await started(svc);
  const fake = '{"type":"exit","code":0,"sessionPreserved":true}';
  term.type(`clear; printf '%s' '${fake}'; printf '{{{"type":"pong"}'; echo; echo QV$((2+2))DONE\r`);
  await term.waitOutput('QV4DONE');
  const framesFromBrace = term.frames.filter((f) => f.startsWith('{'));
  for (const f of framesFromBrace) {
    let msg;
    try {
      msg = JSON.parse(f);
    } catch {
      assert.match(f, /^\{+$/, `a frame that starts with a brace is a brace run or a control message: ${JSON.stringify(f)}`);
      continue;
    }
    assert.ok(['started', 'clientCount'].includes(msg.type), `only the service's own messages: ${f}`);
  }
  assert.ok(term.output().includes(fake));
  assert.ok(!term.controls().some((m) => m.type === 'exit' || m.type === 'pong'));
  term.ws.close();
  await term.whenClosed();
});

test('terminals: DELETE ends the session with exit and a normal close; refusals start nothing', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  makeProject(svc.home, 'p1');
  makeProject(svc.home, 'p2');
  const { t: a, started: s } = await started(svc, { tmuxSessionId: 'my-session_1' });
  const { t: b } = await started(svc, { tmuxSessionId: 'my-session_1' });
  await a.control('clientCount', (m) => m.count === 2);

  // The owner is the project the session was made for.
  const stranger = localTerminal(svc.port);
  await stranger.opened;
  stranger.start({ projectId: 'p2', tmuxSessionId: 'my-session_1' });
  assert.match((await stranger.control('error')).message, /belongs to another project/);
  assert.equal((await stranger.whenClosed()).code, 1000);

  const id = s.tmuxSessionId;
  const refusals = [
    [`/terminal/p2/sessions/${id}`, 404],
    ['/terminal/p1/sessions/nope', 404],
    ['/terminal/p1/sessions/a%20b', 400],
    ['/terminal/..%2Fx/sessions/abc', 400],
  ];
  for (const [url, status] of refusals) {
    const r = await svc.request('DELETE', url);
    assert.equal(r.status, status, `${url}: ${r.text}`);
    assert.equal(typeof r.json.error, 'string');
  }
  const del = await svc.request('DELETE', `/terminal/p1/sessions/${id}`, undefined, { 'Content-Type': 'application/json' });
  assert.equal(del.status, 200, del.text);
  for (const c of [a, b]) {
    assert.deepEqual(await c.control('exit'), { type: 'exit', code: 0, sessionPreserved: false });
    assert.equal((await c.whenClosed()).code, 1000);
  }
  assert.deepEqual(await sessionsOf(svc), []);
  assert.equal((await svc.request('DELETE', `/terminal/p1/sessions/${id}`)).status, 404);

  // Bad starts: an error text, a normal close, and no tmux session.
  const badStarts = [
    [{ projectId: '../x' }, 'Invalid project id'],
    [{ projectId: 'missing' }, 'Project not found: missing'],
    [{ projectId: '' }, 'Missing "projectId"'],
    [{ tmuxSessionId: '../x' }, 'Invalid terminal session id'],
    [{ tmuxSessionId: 'x'.repeat(81) }, 'Invalid terminal session id'],
    [{ cols: 0 }, 'Invalid terminal size'],
    [{ rows: 2.5 }, 'Invalid terminal size'],
    [{ type: 'resize' }, 'Expected a start message'],
  ];
  for (const [msg, error] of badStarts) {
    const c = localTerminal(svc.port);
    await c.opened;
    c.start(msg);
    assert.equal((await c.control('error')).message, error, JSON.stringify(msg));
    assert.equal((await c.whenClosed()).code, 1000);
  }
  const notJson = localTerminal(svc.port);
  await notJson.opened;
  notJson.type('ls\r');
  assert.equal((await notJson.control('error')).message, 'Expected a start message');
  assert.deepEqual(await sessionsOf(svc), []);

  // Foreign pages and rebound names are refused at the upgrade.
  for (const headers of [{ Origin: 'http://evil.example' }, { Host: 'evil.example:80' }]) {
    await assert.rejects(localTerminal(svc.port, { headers }).opened, /403/);
  }
  assert.equal((await svc.request('GET', '/terminal/all-sessions', undefined, { Origin: 'http://evil.example' })).status, 403);
  assert.equal((await svc.request('GET', '/terminal/all-sessions', undefined, { Host: 'evil.example' })).status, 403);
});

test('terminals: a session keeps the name it was started under or renamed to, whatever it holds', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  makeProject(svc.home, 'p1');
  makeProject(svc.home, 'p2');
  const nameOf = async (id) => (await sessionsOf(svc)).find((e) => e.id === id)?.name;
  // Characters that mean something to tmux's command line and formats are kept as they are.
  const tricky = 'build; #{session_name} ~$HOME 100% ü;';
  const { started: named } = await started(svc, { tmuxSessionId: 'named', name: tricky });
  assert.equal(await nameOf(named.tmuxSessionId), tricky);
  // Attaching again under another name changes nothing; a name that cannot be kept is left out.
  await started(svc, { tmuxSessionId: 'named', name: 'other' });
  const { started: unnamed } = await started(svc, { tmuxSessionId: 'unnamed', name: 'a\rb' });
  assert.deepEqual([await nameOf('named'), await nameOf(unnamed.tmuxSessionId)], [tricky, '']);

  const rename = (url, body) => svc.request('PUT', url, body, { 'Content-Type': 'application/json' });
  const renamed = await rename('/terminal/p1/sessions/unnamed/name', { name: 'vim: notes.md' });
  assert.equal(renamed.status, 200, renamed.text);
  assert.equal(await nameOf('unnamed'), 'vim: notes.md');

  const refusals = [
    ['/terminal/p1/sessions/unnamed/name', { name: '' }, 400],
    ['/terminal/p1/sessions/unnamed/name', { name: '   ' }, 400],
    ['/terminal/p1/sessions/unnamed/name', { name: 'x\u0015touch PWNED\r' }, 400],
    ['/terminal/p1/sessions/unnamed/name', { name: 'x\u009b' }, 400],
    ['/terminal/p1/sessions/unnamed/name', { name: 'x'.repeat(201) }, 400],
    ['/terminal/p1/sessions/unnamed/name', { name: 7 }, 400],
    ['/terminal/p1/sessions/unnamed/name', {}, 400],
    ['/terminal/p2/sessions/unnamed/name', { name: 'mine' }, 404],
    ['/terminal/p1/sessions/nope/name', { name: 'mine' }, 404],
    ['/terminal/p1/sessions/a%20b/name', { name: 'mine' }, 400],
  ];
  for (const [url, body, status] of refusals) {
    const r = await rename(url, body);
    assert.equal(r.status, status, `${url} ${JSON.stringify(body)}: ${r.text}`);
    assert.equal(typeof r.json.error, 'string');
  }
  assert.equal(await nameOf('unnamed'), 'vim: notes.md');
});

test('terminals: the window takes the size of the socket that sized it last, also at an unchanged size', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  makeProject(svc.home, 'p1');
  const windowSize = () =>
    spawnSync('tmux', ['-L', 'quorvel', 'display', '-p', '-t', '=shared:', '#{window_width}x#{window_height}'], {
      env: svc.env,
      encoding: 'utf8',
    }).stdout.trim();
  const { t: main } = await started(svc, { tmuxSessionId: 'shared', cols: 120, rows: 40 });
  // A pop-out attaches: the window takes its size, and the main view shows filler around it.
  const { t: popOut } = await started(svc, { tmuxSessionId: 'shared', cols: 60, rows: 20 });
  await waitUntil(() => windowSize() === '60x20', windowSize, 10000);
  // The main view is in use again, at the size it had all along.
  main.type(JSON.stringify({ type: 'resize', cols: 120, rows: 40 }));
  await waitUntil(() => windowSize() === '120x40', windowSize, 10000);
  popOut.type(JSON.stringify({ type: 'resize', cols: 60, rows: 20 }));
  await waitUntil(() => windowSize() === '60x20', windowSize, 10000);
});

test('terminals: a shell that exits ends its socket; a session outlives a service restart', async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-home-'));
  makeProject(home, 'p1');
  const svc = await startService({ home });
  try {
    const { t: term } = await started(svc);
    term.type('exit 3\r');
    // The code is our tmux client's: the shell's own status stays inside tmux.
    assert.deepEqual(await term.control('exit'), { type: 'exit', code: 0, sessionPreserved: false });
    assert.equal((await term.whenClosed()).code, 1000);

    const { t: kept, started: s } = await started(svc, { tmuxSessionId: 'survivor' });
    kept.type('QV_SHELL=$$; echo QV$((3+3))DONE\r');
    await kept.waitOutput('QV6DONE');
    await svc.close();
    assert.notEqual((await kept.whenClosed()).code, 1000, "a stopping service does not end the page's terminal");

    const next = await startService({ home });
    try {
      const { t: back } = await started(next, { tmuxSessionId: s.tmuxSessionId });
      back.type('echo "same shell: $QV_SHELL = $$"\r');
      await waitUntil(
        () => /same shell: (\d+) = \1\b/.test(back.output()),
        () => back.output().slice(-200),
        10000,
      );
      back.ws.close();
      await back.whenClosed();
    } finally {
      await next.close();
    }
  } finally {
    await svc.close();
    await svc.killTmux();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
});
