import { Selection, type EditorState, type Transaction } from 'prosemirror-state';
import { rawFileUrl } from '../../../services/clients/fileViewers';
import { relativePath } from './relativePath';

/** An entry dragged from the file tree: repository path, last path segment, kind. */
export interface DraggedEntry {
  path: string;
  name: string;
  type: string;
}

const IMAGE_EXTENSIONS = new Set(['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'ico', 'bmp']);

export function isImageName(name: string): boolean {
  const dot = name.lastIndexOf('.');
  return dot >= 0 && IMAGE_EXTENSIONS.has(name.slice(dot + 1).toLowerCase());
}

/**
 * Inserts a dropped entry at a position of the document edited as `filePath`: an image for an
 * image file (from the local service when the project is known), else the entry's name linked
 * to its path relative to the edited file. The caret ends up after the inserted node. Null when
 * the entry cannot stand at that position.
 */
export function dropTransaction(
  state: EditorState,
  pos: number,
  entry: DraggedEntry,
  where: { filePath: string; projectId: string },
): Transaction | null {
  const { schema } = state;
  const relative = relativePath(where.filePath, entry.path);
  const node = isImageName(entry.name)
    ? schema.nodes.image.create({
        src: where.projectId ? rawFileUrl(where.projectId, entry.path.replace(/^\.\//, '')) : relative,
        alt: entry.name,
        title: null,
      })
    : schema.text(entry.name, [schema.marks.link.create({ href: relative, title: null })]);
  try {
    const tr = state.tr.replaceRangeWith(pos, pos, node);
    if (!tr.docChanged) return null;
    let end = pos;
    tr.mapping.maps[tr.mapping.maps.length - 1].forEach((_from, _to, _newFrom, newTo) => (end = newTo));
    return tr.setSelection(Selection.near(tr.doc.resolve(end), -1));
  } catch {
    // The position cannot hold the entry (code allows no links or images).
    return null;
  }
}
