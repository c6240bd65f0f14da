// Runs git from an argument vector with the service's fixed safety options.
// A token, when given, reaches git only through GIT_ASKPASS and the child's environment:
// it never appears in an argument, a URL or a log line.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { run } from '../shared/run.js';

const ASKPASS_SCRIPT = `#!/bin/sh
case "$1" in
  Username*) printf '%s\\n' "\${QUORVEL_GIT_USERNAME:-x-access-token}" ;;
  *) printf '%s\\n' "$QUORVEL_GIT_TOKEN" ;;
esac
`;

// Variables that would point git at another repository or configuration than the one we chose.
// GIT_ALLOW_PROTOCOL and GIT_PROTOCOL_FROM_USER would undo the transport rules below.
const INHERITED_GIT_VARS =
  /^GIT_(DIR|WORK_TREE|INDEX_FILE|OBJECT_DIRECTORY|ALTERNATE_OBJECT_DIRECTORIES|NAMESPACE|COMMON_DIR|CONFIG|CONFIG_PARAMETERS|CONFIG_COUNT|CONFIG_KEY_\d+|CONFIG_VALUE_\d+|ASKPASS|SSH_COMMAND|EXEC_PATH|ALLOW_PROTOCOL|PROTOCOL_FROM_USER)$/;

let askpassPath = null;

// Made on the first call that carries a token; its folder goes when the service ends.
function askpassScript() {
  if (askpassPath && fs.existsSync(askpassPath)) return askpassPath;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-askpass-'));
  process.once('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'askpass.sh');
  fs.writeFileSync(file, ASKPASS_SCRIPT, { mode: 0o700 });
  askpassPath = file;
  return file;
}

function baseEnv(ceiling) {
  const env = {};
  for (const [k, v] of Object.entries(process.env)) {
    if (!INHERITED_GIT_VARS.test(k)) env[k] = v;
  }
  env.GIT_TERMINAL_PROMPT = '0';
  env.GIT_EDITOR = 'true';
  env.GIT_LITERAL_PATHSPECS = '1';
  // Reads such as status must not take index.lock, or they collide with a commit running beside them.
  env.GIT_OPTIONAL_LOCKS = '0';
  env.LC_ALL = 'C';
  if (ceiling) env.GIT_CEILING_DIRECTORIES = ceiling;
  return env;
}

// Options that come before the subcommand on every call. A working copy's own configuration
// (an imported folder's .git/config, say) must not get to run a program when the service only
// looks at it: no file-system monitor, pager or hooks, no ext:: transport, and file:// only for
// what the user asks for directly, never for a submodule a repository names. Hooks run for the
// user's own commit and push only (`hooks`); `allowFile` admits file:// for submodules too.
function globalOptions({ token, allowFile, hooks }) {
  const opts = [
    '-c',
    'protocol.ext.allow=never',
    '-c',
    `protocol.file.allow=${allowFile ? 'always' : 'user'}`,
    '-c',
    'core.fsmonitor=false',
    '-c',
    'core.pager=cat',
    '-c',
    'core.quotePath=false',
    // A diff that finds a file's times changed would refresh them in the index, under
    // index.lock whatever GIT_OPTIONAL_LOCKS says, and a stage beside it would fail.
    '-c',
    'diff.autoRefreshIndex=false',
  ];
  if (!hooks) opts.push('-c', 'core.hooksPath=/dev/null');
  // With a token, no configured credential helper may see (and store) it.
  if (token) opts.push('-c', 'credential.helper=');
  return opts;
}

// Commands that can print a diff never hand it to an external diff program or a textconv filter
// that the repository's configuration or attributes name.
const DIFF_COMMANDS = new Set(['diff', 'show', 'log', 'diff-tree']);

function commandArgs(args) {
  if (!DIFF_COMMANDS.has(args[0])) return args;
  return [args[0], '--no-ext-diff', '--no-textconv', ...args.slice(1)];
}

/**
 * git(args, { cwd, token, username, env, allowFile, hooks, ceiling, timeoutMs, input })
 * → { ok, code, stdout, stderr }
 */
export async function git(args, opts = {}) {
  const env = { ...baseEnv(opts.ceiling), ...(opts.env || {}) };
  if (opts.token) {
    env.GIT_ASKPASS = askpassScript();
    env.QUORVEL_GIT_TOKEN = opts.token;
    if (opts.username) env.QUORVEL_GIT_USERNAME = opts.username;
  }
  const res = await run('git', [...globalOptions(opts), ...commandArgs(args)], {
    cwd: opts.cwd,
    env,
    input: opts.input,
    timeoutMs: opts.timeoutMs ?? 300000,
  });
  return { ok: res.code === 0, code: res.code, stdout: res.stdout, stderr: scrub(res.stderr, opts.token) };
}

// Belt and braces: should git ever echo the token, it leaves here as "***".
export function scrub(text, token) {
  if (!token || !text) return text;
  return text.split(token).join('***');
}

// The text a caller shows for a failed command: git's stderr, else its stdout.
export function failureText(res, fallback = 'git command failed') {
  const text = (res.stderr || '').trim() || (res.stdout || '').trim();
  return text || fallback;
}
