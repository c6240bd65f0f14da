// Icons and colours of explorer rows, by file name.
import { extensionOf } from '../language';

// The first rule that matches the lower-case name wins.
const NAME_ICONS: ReadonlyArray<[(name: string) => boolean, string]> = [
  [(n) => n === 'package.json', 'inventory_2'],
  [(n) => n === 'tsconfig.json', 'settings_applications'],
  [(n) => n === '.gitignore', 'visibility_off'],
  [(n) => n === 'dockerfile', 'directions_boat'],
  [(n) => n === 'readme.md', 'description'],
  [(n) => n === '.env' || n.startsWith('.env.'), 'lock'],
];

const EXTENSION_ICONS: Readonly<Record<string, string>> = {
  js: 'javascript',
  jsx: 'javascript',
  ts: 'code',
  tsx: 'code',
  py: 'code',
  rb: 'code',
  php: 'code',
  go: 'code',
  rs: 'code',
  c: 'code',
  cpp: 'code',
  h: 'code',
  xml: 'code',
  vue: 'web',
  html: 'html',
  css: 'css',
  scss: 'css',
  sass: 'css',
  less: 'css',
  json: 'data_object',
  java: 'coffee',
  yaml: 'settings',
  yml: 'settings',
  toml: 'settings',
  ini: 'settings',
  sh: 'terminal',
  bash: 'terminal',
  zsh: 'terminal',
  md: 'article',
  mdx: 'article',
  txt: 'description',
  png: 'image',
  jpg: 'image',
  jpeg: 'image',
  gif: 'image',
  svg: 'image',
  ico: 'image',
  webp: 'image',
  sql: 'storage',
  graphql: 'hub',
  gql: 'hub',
};

const EXTENSION_COLOURS: Readonly<Record<string, string>> = {
  js: '#f7df1e',
  jsx: '#f7df1e',
  ts: '#3178c6',
  tsx: '#3178c6',
  vue: '#42b883',
  html: '#e34c26',
  css: '#264de4',
  scss: '#cd6799',
  json: '#cbcb41',
  py: '#3776ab',
  md: '#519aba',
  yaml: '#cb171e',
  yml: '#cb171e',
  sh: '#4eaa25',
};

export const DEFAULT_FILE_ICON = 'description';
export const DEFAULT_FILE_COLOUR = '#9e9e9e';
export const FOLDER_COLOUR = '#dcb67a';
export const SUBMODULE_FOLDER_COLOUR = '#61afef';

// The extension only when the name has a "."; "Makefile" has none.
const extension = (name: string) => (name.includes('.') ? extensionOf(name) : '');

export function fileIcon(name: string): string {
  const lower = name.toLowerCase();
  const byName = NAME_ICONS.find(([matches]) => matches(lower));
  if (byName) return byName[1];
  return EXTENSION_ICONS[extension(name)] ?? DEFAULT_FILE_ICON;
}

export function fileColour(name: string): string {
  return EXTENSION_COLOURS[extension(name)] ?? DEFAULT_FILE_COLOUR;
}

// The file panel names fewer kinds: by extension only, from this short list.
const PANEL_EXTENSIONS = new Set(['js', 'ts', 'vue', 'html', 'css', 'json', 'py', 'md']);

export function panelFileIcon(name: string): { icon: string; colour: string } {
  const ext = extension(name);
  if (!PANEL_EXTENSIONS.has(ext)) return { icon: DEFAULT_FILE_ICON, colour: DEFAULT_FILE_COLOUR };
  return { icon: EXTENSION_ICONS[ext]!, colour: EXTENSION_COLOURS[ext]! };
}
