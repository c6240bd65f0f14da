import { defineConfig, mergeConfig } from 'vitest/config';
import viteConfig from './vite.config';

const ZONED = ['chat/chatMessages.test.ts', 'chat/chatPanelHelpers.test.ts'];
const unit = {
  environment: 'happy-dom' as const,
  include: ['**/*.test.ts'],
  // Deadlines, not expectations: the first import of a large module graph on a loaded
  // two-core machine takes a while.
  testTimeout: 60_000,
  hookTimeout: 120_000,
  setupFiles: ['tests/unit/deadlines.ts'],
};

// Two kinds of tests: unit tests in happy-dom, and browser tests that drive the built
// page (dist/spa) in Chromium against the real workspace service.
export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      projects: [
        {
          extends: true,
          test: {
            ...unit,
            name: 'unit',
            // Threads start faster than processes; each file still gets fresh modules.
            pool: 'threads',
            exclude: ['**/node_modules/**', 'tests/browser/**', ...ZONED],
          },
        },
        {
          extends: true,
          // Files that pin the time zone (process.env.TZ) before anything reads the clock: a thread
          // cannot change the zone of its process, so these run in processes of their own.
          test: { ...unit, name: 'unit-zoned', pool: 'forks', include: ZONED },
        },
        {
          extends: true,
          test: {
            name: 'browser',
            environment: 'node',
            include: ['tests/browser/**/*.browser.test.ts'],
            // A test waits on its conditions with deadlines of its own; a hook starts the service and a browser.
            testTimeout: 240_000,
            hookTimeout: 240_000,
            // A poll waits on what the page shows after real work (git runs dozens of processes to
            // initialise two submodules); vitest's own default of one second is no generous deadline.
            expect: { poll: { timeout: 60_000 } },
            // One service on the fixed port 4446: browser files run one at a time.
            fileParallelism: false,
          },
        },
      ],
    },
  }),
);
