// How the file panel writes a file's size and language.

export { formatSize } from '../../../app/formatSize';

const LANGUAGE_NAMES: Readonly<Record<string, string>> = {
  javascript: 'JavaScript',
  typescript: 'TypeScript',
  html: 'HTML',
  css: 'CSS',
  scss: 'SCSS',
  json: 'JSON',
  python: 'Python',
  markdown: 'Markdown',
  yaml: 'YAML',
  sql: 'SQL',
  rust: 'Rust',
  go: 'Go',
  java: 'Java',
  cpp: 'C++',
  c: 'C',
  php: 'PHP',
  plaintext: 'Plain Text',
  vue: 'Vue',
};

/** The display name of a language id; an id without one shows as it is. */
export function languageName(id: string): string {
  return LANGUAGE_NAMES[id] ?? id;
}

const GIT_BADGES: Readonly<Record<string, { label: string; colour: string }>> = {
  M: { label: 'Modified', colour: 'orange' },
  A: { label: 'Added', colour: 'green' },
  '?': { label: 'Untracked', colour: 'green' },
  D: { label: 'Deleted', colour: 'red' },
  R: { label: 'Renamed', colour: 'grey' },
};

/** The badge of a git status letter; any other letter shows itself. */
export function gitBadge(status: string): { label: string; colour: string } {
  return GIT_BADGES[status] ?? { label: status, colour: 'grey' };
}
