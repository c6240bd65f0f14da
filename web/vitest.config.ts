import { defineConfig, mergeConfig } from 'vitest/config'
import viteConfig from './vite.config'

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
            // Mounting the layout with the whole kit is slow on a loaded machine.
            testTimeout: 20_000,
            // Tests that load the module host afresh import it with all its modules in their hooks.
            hookTimeout: 30_000,
          },
        },
        {
          extends: true,
          test: {
            name: 'browser',
            environment: 'node',
            include: ['tests/browser/**/*.browser.test.ts'],
            testTimeout: 60_000,
            hookTimeout: 60_000,
            // A page on a loaded machine may take seconds to show what a poll waits for.
            expect: { poll: { timeout: 15_000 } },
            // One service on the fixed port 4446: browser files run one at a time.
            fileParallelism: false,
          },
        },
      ],
    },
  }),
)
