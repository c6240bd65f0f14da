import { defineConfig, mergeConfig } from 'vitest/config';
import viteConfig from './vite.config';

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
            name: 'unit',
            environment: 'happy-dom',
            include: ['**/*.test.ts'],
            exclude: ['**/node_modules/**', 'tests/browser/**'],
            // Deadlines, not expectations: the first import of a large module graph on a loaded
            // two-core machine takes a while.
            testTimeout: 60_000,
            hookTimeout: 120_000,
            setupFiles: ['tests/unit/deadlines.ts'],
          },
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
