import type { OutputBundle, OutputChunk } from 'rollup';
import type { HtmlTagDescriptor, Plugin } from 'vite';

/**
 * The files of the chunks loaded from `folder` by the entry (and the chunks they import), other than
 * the entry's own: in the order the entry names them, each once.
 */
export function preloadedFiles(bundle: OutputBundle, folder: string): string[] {
  const chunks = Object.values(bundle).filter((item): item is OutputChunk => item.type === 'chunk');
  const entry = chunks.find((chunk) => chunk.isEntry);
  if (!entry) return [];
  const byFile = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  const files: string[] = [];
  const add = (file: string) => {
    if (file === entry.fileName || files.includes(file)) return;
    files.push(file);
    for (const imported of byFile.get(file)?.imports ?? []) add(imported);
  };
  for (const file of entry.dynamicImports) {
    const id = byFile.get(file)?.facadeModuleId ?? '';
    if (id.startsWith(folder)) add(file);
  }
  return files;
}

// The boot steps are chunks the entry loads as soon as it runs. Named as preloads in the start page,
// they are fetched and parsed while the entry is, instead of one round trip after it has run.
export function bootPreload(bootFolder: string): Plugin {
  return {
    name: 'quorvel-boot-preload',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, { bundle }): HtmlTagDescriptor[] {
        return preloadedFiles(bundle ?? {}, bootFolder).map((file) => ({
          tag: 'link',
          attrs: { rel: 'modulepreload', crossorigin: '', href: `/${file}` },
          injectTo: 'head',
        }));
      },
    },
  };
}
