// The editor language of a file, from its name.

const BY_NAME: Record<string, string> = {
  dockerfile: 'dockerfile',
  makefile: 'makefile',
  '.gitignore': 'ignore',
  '.dockerignore': 'ignore',
  '.env': 'shell',
  '.env.local': 'shell',
  '.env.example': 'shell',
};

const EXTENSIONS: Record<string, string[]> = {
  javascript: ['js', 'jsx'],
  typescript: ['ts', 'tsx'],
  html: ['html', 'htm'],
  css: ['css'],
  scss: ['scss'],
  sass: ['sass'],
  less: ['less'],
  json: ['json'],
  python: ['py'],
  ruby: ['rb'],
  php: ['php'],
  java: ['java'],
  kotlin: ['kt'],
  go: ['go'],
  rust: ['rs'],
  c: ['c', 'h'],
  cpp: ['cpp', 'hpp'],
  csharp: ['cs'],
  yaml: ['yaml', 'yml'],
  toml: ['toml'],
  xml: ['xml'],
  ini: ['ini'],
  sql: ['sql'],
  shell: ['env', 'sh', 'bash', 'zsh', 'fish'],
  markdown: ['md', 'mdx'],
  plaintext: ['txt'],
  graphql: ['graphql', 'gql'],
  dockerfile: ['dockerfile'],
  // Single-file components of the view framework; the editor highlights them as HTML.
  vue: ['vue'],
};

const BY_EXTENSION = new Map(
  Object.entries(EXTENSIONS).flatMap(([language, extensions]) => extensions.map((ext) => [ext, language] as const)),
);

/** The text after the name's last ".", in lower case; the whole name without a "."; empty after a trailing ".". */
export function extensionOf(name: string): string {
  return name.slice(name.lastIndexOf('.') + 1).toLowerCase();
}

export function languageForFile(name: string): string {
  return BY_NAME[name.toLowerCase()] ?? BY_EXTENSION.get(extensionOf(name)) ?? 'plaintext';
}
