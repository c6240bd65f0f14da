// The icon and colour of a file tab, by the extension of the file's name.
import { extensionOf } from '../language';

export interface TabIcon {
  icon: string;
  color?: string;
}

const JAVASCRIPT: TabIcon = { icon: 'javascript', color: '#f7df1e' };
const TYPESCRIPT: TabIcon = { icon: 'code', color: '#3178c6' };
const YAML: TabIcon = { icon: 'settings' };
const OTHER: TabIcon = { icon: 'description', color: '#9e9e9e' };

const ICONS = new Map<string, TabIcon>([
  ['js', JAVASCRIPT],
  ['jsx', JAVASCRIPT],
  ['ts', TYPESCRIPT],
  ['tsx', TYPESCRIPT],
  ['vue', { icon: 'web', color: '#42b883' }],
  ['html', { icon: 'html', color: '#e34c26' }],
  ['css', { icon: 'css', color: '#264de4' }],
  ['json', { icon: 'data_object', color: '#cbcb41' }],
  ['py', { icon: 'code', color: '#3776ab' }],
  ['md', { icon: 'article', color: '#519aba' }],
  ['yaml', YAML],
  ['yml', YAML],
]);

export function fileTabIcon(name: string): TabIcon {
  return (name.includes('.') && ICONS.get(extensionOf(name))) || OTHER;
}
