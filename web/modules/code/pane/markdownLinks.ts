// Links clicked in a Markdown file: anchors scroll, external addresses go to the shell's external
// opener, file links open the file they name, resolved against the file's folder and never above
// the project root.
import { openExternal } from '../../../app/platform';
import type { LinkKind } from '../../../editors/markdown-editor';

export type { LinkKind };

const segments = (path: string) => path.split('/').filter((s) => s !== '' && s !== '.');

/** The folder of a project path: the path up to its last "/", "." when it has none. */
export function folderOf(path: string): string {
  const at = path.lastIndexOf('/');
  return at < 0 ? '.' : path.slice(0, at);
}

/**
 * The project path a file link names. A leading "/" starts at the project root, anything else at
 * the folder of `fromFile`; ".." goes up one folder but never above the root.
 */
export function resolveFileLink(fromFile: string, href: string): string {
  const parts = href.startsWith('/') ? [] : segments(folderOf(fromFile));
  for (const part of segments(href)) {
    if (part === '..') parts.pop();
    else parts.push(part);
  }
  return parts.length ? parts.join('/') : '.';
}

export interface LinkTargets {
  /** The active file and the environment, when both exist. */
  fileContext: () => { environmentId: string; activePath: string } | null;
  openFile: (environmentId: string, path: string) => Promise<unknown>;
}

export async function followMarkdownLink(href: string, kind: LinkKind, targets: LinkTargets): Promise<void> {
  if (kind === 'anchor') {
    document.getElementById(href.slice(1))?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  } else if (kind === 'external') {
    await openExternal(href);
  } else {
    const context = targets.fileContext();
    if (context) await targets.openFile(context.environmentId, resolveFileLink(context.activePath, href));
  }
}
