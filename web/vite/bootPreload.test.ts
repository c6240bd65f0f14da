import { describe, expect, it } from 'vitest';
import type { OutputBundle } from 'rollup';
import { preloadedFiles } from './bootPreload';

// Chunks by file: [module the chunk stands for, static imports, dynamic imports, entry?]
function bundleOf(chunks: Record<string, [string, string[], string[], boolean?]>): OutputBundle {
  return Object.fromEntries(
    Object.entries(chunks).map(([fileName, [facadeModuleId, imports, dynamicImports, isEntry = false]]) => [
      fileName,
      { type: 'chunk', fileName, facadeModuleId, imports, dynamicImports, isEntry },
    ]),
  ) as unknown as OutputBundle;
}

describe('boot chunks named as preloads', () => {
  it('are the boot folder chunks the entry loads, with what they import, each once, without the entry or the routes', () => {
    const bundle = bundleOf({
      'index.js': ['/web/app/main.ts', [], ['a.js', 'layout.js', 'b.js'], true],
      'a.js': ['/web/app/boot/a.ts', ['index.js', 'shared.js'], []],
      'b.js': ['/web/app/boot/b.ts', ['shared.js', 'deep.js'], ['late.js']],
      'shared.js': ['/web/services/shared.ts', ['index.js'], []],
      'deep.js': ['/web/services/deep.ts', ['shared.js'], []],
      'late.js': ['/web/app/boot/late.ts', [], []],
      'layout.js': ['/web/app/layouts/MainLayout.vue', ['shared.js'], []],
    });
    expect(preloadedFiles(bundle, '/web/app/boot/')).toEqual(['a.js', 'shared.js', 'b.js', 'deep.js']);
  });

  it('are none without an entry', () => {
    expect(preloadedFiles(bundleOf({ 'a.js': ['/web/app/boot/a.ts', [], []] }), '/web/app/boot/')).toEqual([]);
  });
});
