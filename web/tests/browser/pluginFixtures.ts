// The plugin fixtures (tests/fixtures/plugins) copied to a temporary folder, served on a loopback
// port the way a development container serves a plugin: readable by the page's origin.
import { cpSync, createReadStream, existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const FIXTURES_DIR = fileURLToPath(new URL('../../../tests/fixtures/plugins', import.meta.url));

export interface PluginFixtureServer {
  // http://127.0.0.1:<port>; a fixture is at <origin>/<folder>.
  origin: string;
  // The served copy: change files here to change what the plugins serve.
  root: string;
  // Every path requested, in order.
  requested: string[];
  close: () => Promise<void>;
}

export async function startPluginFixtureServer(allowedOrigin: string): Promise<PluginFixtureServer> {
  const root = mkdtempSync(join(tmpdir(), 'quorvel-plugin-fixtures-'));
  cpSync(FIXTURES_DIR, root, { recursive: true });
  const requested: string[] = [];
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://localhost').pathname);
    requested.push(path);
    if (request.headers.origin === allowedOrigin) response.setHeader('Access-Control-Allow-Origin', allowedOrigin);
    response.setHeader('Cache-Control', 'no-store');
    const file = resolve(root, `.${normalize(path)}`);
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404, { 'Content-Type': 'application/json' }).end('{"error":"Not found"}');
      return;
    }
    response.writeHead(200, { 'Content-Type': file.endsWith('.json') ? 'application/json' : 'text/javascript' });
    createReadStream(file).pipe(response);
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    root,
    requested,
    close: async () => {
      server.closeAllConnections();
      await new Promise<void>((done) => server.close(() => done()));
      rmSync(root, { recursive: true, force: true });
    },
  };
}
