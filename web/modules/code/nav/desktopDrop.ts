// Files dragged from the desktop onto the explorer. The shell reports the drag with positions in device
// pixels; a drop imports the files one after the other into the folder under the pointer.
import { reactive } from 'vue';
import type { DragDropEvent } from '@zelvo/api/webview';
import { extensionOf } from '../language';
import { createDragGhost, type DragGhost } from './dragGhost';
import { pathInFolder } from './treePaths';

const GHOST_OFFSET_PX = 15;
// Imported as text; everything else goes as its bytes.
const TEXT_EXTENSIONS = new Set([
  'txt',
  'md',
  'json',
  'js',
  'ts',
  'html',
  'css',
  'scss',
  'yaml',
  'yml',
  'xml',
  'sh',
  'py',
  'rb',
  'go',
  'rs',
  'java',
  'c',
  'cpp',
  'h',
  'vue',
]);

/** The folder under a page point: a folder row, "." for the tree's empty area, else null. */
export function dropTargetAt(x: number, y: number): string | null {
  const element = document.elementFromPoint(x, y);
  const row = element?.closest('.tree-item.directory');
  const node = row?.parentElement;
  if (row && node?.classList.contains('file-tree-node') && node.firstElementChild === row) {
    return node.getAttribute('data-path');
  }
  return element?.closest('.file-tree') ? '.' : null;
}

/** The name a dropped file takes: its last "/" segment, else its last "\" segment, else "file". */
export function droppedName(source: string): string {
  return source.slice(source.lastIndexOf('/') + 1) || source.slice(source.lastIndexOf('\\') + 1) || 'file';
}

function base64Of(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

/** A text file's content as text; bytes that are no UTF-8 go unchanged, as base64, so nothing is lost. */
export function importContent(name: string, bytes: Uint8Array): { content: string; isBase64: boolean } {
  if (name.includes('.') && TEXT_EXTENSIONS.has(extensionOf(name))) {
    try {
      return { content: strictUtf8.decode(bytes), isBase64: false };
    } catch {
      // not UTF-8 after all
    }
  }
  return { content: base64Of(bytes), isBase64: true };
}

export interface DesktopDropDeps {
  subscribe(handler: (event: { payload: DragDropEvent }) => void): Promise<() => void>;
  readFile(path: string): Promise<Uint8Array>;
  environmentId(): string | undefined;
  setDropTarget(path: string | null): void;
  importFile(projectId: string, path: string, content: string, isBase64: boolean): Promise<void>;
  refreshTree(projectId: string): Promise<void>;
  devicePixelRatio?(): number;
}

export function createDesktopDrop(deps: DesktopDropDeps) {
  const state = reactive({ active: false, target: null as string | null, count: 0 });
  let ghost: DragGhost | null = null;
  let stopListening: (() => void) | null = null;
  let stopped = false;
  const ratio = () => deps.devicePixelRatio?.() ?? (window.devicePixelRatio || 1);

  function pagePoint(event: DragDropEvent): { x: number; y: number } {
    return { x: event.position.x / ratio(), y: event.position.y / ratio() };
  }

  function over(event: DragDropEvent): void {
    const { x, y } = pagePoint(event);
    state.count = event.paths.length || 1;
    const text = state.count > 1 ? `${state.count} files` : `${state.count} file`;
    ghost ??= createDragGhost('drag-ghost', 'insert_drive_file', text);
    ghost.setText(text);
    ghost.moveTo(x + GHOST_OFFSET_PX, y + GHOST_OFFSET_PX);
    const target = dropTargetAt(x, y);
    state.active = true;
    state.target = target;
    // The root lights up through the tree's own mark; a folder through the store's target.
    if (target !== '.') deps.setDropTarget(target);
  }

  function end(): void {
    state.active = false;
    state.target = null;
    state.count = 0;
    ghost?.remove();
    ghost = null;
    deps.setDropTarget(null);
  }

  async function importOne(projectId: string, source: string, target: string): Promise<void> {
    const destination = pathInFolder(target, droppedName(source));
    console.log('[CodeNav] Importing:', source, '->', destination);
    try {
      const { content, isBase64 } = importContent(droppedName(source), await deps.readFile(source));
      await deps.importFile(projectId, destination, content, isBase64);
      console.log('[CodeNav] Import successful:', destination);
    } catch (err) {
      console.error('[CodeNav] Failed to import file:', err);
    }
  }

  async function drop(event: DragDropEvent): Promise<void> {
    const { x, y } = pagePoint(event);
    const target = dropTargetAt(x, y);
    const projectId = deps.environmentId();
    end();
    if (target === null || event.paths.length === 0 || !projectId) return;
    console.log('[CodeNav] System file drop:', event.paths, 'into', target);
    for (const source of event.paths) await importOne(projectId, source, target);
    await deps.refreshTree(projectId);
  }

  function handle({ payload }: { payload: DragDropEvent }): void | Promise<void> {
    if (payload.type === 'over') return over(payload);
    if (payload.type === 'drop') return drop(payload);
    if (payload.type === 'leave') return end();
  }

  async function start(): Promise<void> {
    try {
      const unlisten = await deps.subscribe((event) => void handle(event));
      // Stopped while the listener was being set up: it goes again at once.
      if (stopped) return unlisten();
      stopListening = unlisten;
      console.log('[CodeNav] Zelvo system file drop listener setup');
    } catch (err) {
      console.error('[CodeNav] Failed to setup Zelvo file drop:', err);
    }
  }

  function stop(): void {
    stopped = true;
    stopListening?.();
    stopListening = null;
    end();
  }

  return { state, start, stop, handle };
}
