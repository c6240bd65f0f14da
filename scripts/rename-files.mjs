#!/usr/bin/env node
// Renames the page's kebab-case .ts files to camelCase with `git mv` (a test file follows its subject:
// foo-bar.test.ts -> fooBar.test.ts) and rewrites every import specifier under web/ that names a renamed file:
// static and dynamic imports, re-exports, vi.mock(...) and any other './', '../' or '@/' string that resolves
// to one. .vue components keep their PascalCase names and folders keep theirs.
// Usage: node scripts/rename-files.mjs [--dry-run]
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { basename, dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const webDir = join(root, 'web');
const dryRun = process.argv.includes('--dry-run');

// Files that code outside the page's import graph names by path: they keep their names.
const KEEP = new Map([
  ['app/start/quasar-options.ts', 'imported by path by the page benchmarks in bench/page/'],
  ['automation/pagecanvas-entry.ts', 'named by path in vite.config.ts as the page-capture entry'],
  // The boot steps' chunks are named after their files, and the shipped chunk list names them so.
  ...['native-console', 'component-globals', 'plugin-api', 'link-interceptor', 'disable-autocomplete'].map((step) => [
    `app/boot/${step}.ts`,
    'its chunk is named after it in the list of shipped chunks',
  ]),
]);

const SOURCE = /\.(ts|vue|js|mjs)$/;

function git(...args) {
  return execFileSync('git', args, { cwd: root, encoding: 'utf8' });
}

const tracked = git('ls-files', '-z', '--', 'web')
  .split('\0')
  .filter(Boolean)
  .map((path) => join(root, path));

// 'foo-bar' -> 'fooBar'; each dot-separated part on its own ('global.selection-setters' -> 'global.selectionSetters').
function camelName(fileName) {
  return fileName
    .split('.')
    .map((part) => part.replace(/-+([a-zA-Z0-9])/g, (_, next) => next.toUpperCase()))
    .join('.');
}

const renames = new Map(); // absolute old path -> absolute new path
const kept = [];
for (const file of tracked) {
  if (!file.endsWith('.ts') || !basename(file).includes('-')) continue;
  const rel = relative(webDir, file);
  // A test file keeps its name with its subject.
  const subject = rel.replace(/\.test\.ts$/, '.ts');
  if (KEEP.has(subject)) {
    kept.push(`${rel}: ${KEEP.get(subject)}`);
    continue;
  }
  renames.set(file, join(dirname(file), camelName(basename(file))));
}

const targets = new Set();
for (const [from, to] of renames) {
  if (existsSync(to) || targets.has(to)) throw new Error(`${relative(root, from)}: ${relative(root, to)} exists already`);
  targets.add(to);
}

// The file a specifier names, the way the bundler finds it: as written, or with .ts added.
function resolveSpecifier(specifier, fromFile) {
  let base;
  if (specifier.startsWith('./') || specifier.startsWith('../')) base = resolve(dirname(fromFile), specifier);
  else if (specifier.startsWith('@/')) base = join(webDir, specifier.slice(2));
  else return undefined;
  for (const candidate of [base, `${base}.ts`]) {
    if (renames.has(candidate)) return { file: candidate, addedExtension: candidate !== base };
  }
  return undefined;
}

function rewriteSpecifier(specifier, fromFile) {
  const target = resolveSpecifier(specifier, fromFile);
  if (!target) return specifier;
  const oldName = basename(target.file, target.addedExtension ? '.ts' : '');
  const newName = basename(renames.get(target.file), target.addedExtension ? '.ts' : '');
  return specifier.slice(0, specifier.length - oldName.length) + newName;
}

// Every single- or double-quoted string that may be a path; template strings with a ${} are left alone.
const PATH_STRING = /(['"`])((?:\.\.?\/|@\/)[^'"`$\n]*)\1/g;

let rewritten = 0;
const changedFiles = [];
for (const file of tracked) {
  if (!SOURCE.test(file) || !existsSync(file) || !statSync(file).isFile()) continue;
  const text = readFileSync(file, 'utf8');
  const next = text.replace(PATH_STRING, (whole, quote, specifier) => {
    const updated = rewriteSpecifier(specifier, file);
    if (updated === specifier) return whole;
    rewritten++;
    return `${quote}${updated}${quote}`;
  });
  if (next !== text) {
    changedFiles.push(file);
    if (!dryRun) writeFileSync(file, next);
  }
}

for (const [from, to] of renames) {
  console.log(`${relative(root, from)} -> ${basename(to)}`);
  if (!dryRun) git('mv', relative(root, from), relative(root, to));
}
for (const line of kept) console.log(`kept ${line}`);
console.log(
  `${dryRun ? 'Would rename' : 'Renamed'} ${renames.size} files and rewrite ${rewritten} specifiers in ${changedFiles.length} files.`,
);
