// Starts the real workspace service on a free loopback port with a temporary HOME.
import { spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SERVICE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../backend/services/native-backend');

export interface RunningService {
  port: number;
  home: string;
  output: string[];
  /** Stops the service and starts it again on the same port and home: it has forgotten its tokens. */
  restart(): Promise<void>;
  stop(): Promise<void>;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as net.AddressInfo;
      server.close(() => resolve(port));
    });
  });
}

export function serviceAvailable(): boolean {
  return fs.existsSync(path.join(SERVICE_DIR, 'src', 'index.js')) && fs.existsSync(path.join(SERVICE_DIR, 'node_modules'));
}

interface ServiceChild {
  child: ChildProcess;
  exited: Promise<void>;
}

// The service as a child on `port`, once it says it listens; null when another process took the port.
async function spawnService(env: NodeJS.ProcessEnv, port: number, output: string[]): Promise<ServiceChild | null> {
  const child: ChildProcess = spawn(process.execPath, ['src/index.js'], {
    cwd: SERVICE_DIR,
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const from = output.length;
  child.stdout!.on('data', (d) => output.push(String(d)));
  child.stderr!.on('data', (d) => output.push(String(d)));
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));

  // Up to 30 s for our own child to say it listens (a loaded machine starts node slowly): another
  // test's service may have taken the free port between the probe and the bind.
  const listening = `listening on 127.0.0.1:${port}`;
  for (let i = 0; !output.slice(from).join('').includes(listening); i++) {
    if (child.exitCode !== null) {
      if (/EADDRINUSE/.test(output.slice(from).join(''))) return null;
      throw new Error(`service exited: ${output.join('')}`);
    }
    if (i >= 600) {
      child.kill('SIGKILL');
      throw new Error(`service did not listen on ${port}: ${output.join('')}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return { child, exited };
}

async function stopChild({ child, exited }: ServiceChild): Promise<void> {
  child.kill('SIGTERM');
  await exited;
}

export async function startWorkspaceService(allowedOrigin: string, attempt = 1): Promise<RunningService> {
  const port = await freePort();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-svc-'));
  const output: string[] = [];
  // The service's terminal proxy and tmux server stay the test's own.
  fs.mkdirSync(path.join(home, 'tmux'));
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    PORT: String(port),
    QUORVEL_ALLOWED_ORIGINS: allowedOrigin,
    QUORVEL_TERMINAL_PROXY_PORT: String(await freePort()),
    TMUX_TMPDIR: path.join(home, 'tmux'),
  };
  for (const name of [
    'XDG_DATA_HOME',
    'QUORVEL_DB_PATH',
    'QUORVEL_DATA_DIR',
    'QUORVEL_GITHUB_CLIENT_ID',
    'QUORVEL_CODEHOST_FIXTURE',
  ]) {
    delete env[name];
  }
  let current: ServiceChild | null;
  try {
    current = await spawnService(env, port, output);
  } catch (error) {
    fs.rmSync(home, { recursive: true, force: true });
    throw error;
  }
  if (current === null) {
    fs.rmSync(home, { recursive: true, force: true });
    if (attempt < 3) return startWorkspaceService(allowedOrigin, attempt + 1);
    throw new Error(`service exited: ${output.join('')}`);
  }
  let running: ServiceChild = current;
  return {
    port,
    home,
    output,
    async restart() {
      await stopChild(running);
      const next = await spawnService(env, port, output);
      if (next === null) throw new Error(`port ${port} was taken while the service restarted`);
      running = next;
    },
    async stop() {
      await stopChild(running);
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}
