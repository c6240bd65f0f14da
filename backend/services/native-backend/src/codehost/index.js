// Builds the code host the service talks to, once, from the configuration. Making the offline
// host's repositories takes a while, so start-up does not wait for it: handlers await the promise.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { isOfflineCodeHost } from './mode.js';
import { createOfflineCodeHost } from './offline.js';
import { createGitHubCodeHost } from './github.js';

const DEMO_FIXTURE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'fixtures', 'demo.json');

const hosts = new WeakMap();

export function codeHostFor(config) {
  if (!hosts.has(config)) {
    hosts.set(
      config,
      isOfflineCodeHost(config)
        ? createOfflineCodeHost({
            description: JSON.parse(fs.readFileSync(config.codeHostFixture || DEMO_FIXTURE, 'utf8')),
            dataDir: config.dataDir,
          })
        : Promise.resolve(createGitHubCodeHost({ clientId: config.githubClientId, apiBase: config.githubApiBase })),
    );
    // A failure surfaces in the requests that need the host, not as an unhandled rejection.
    hosts.get(config).catch(() => {});
  }
  return hosts.get(config);
}
