import { lift, setBlockType, wrapIn } from 'prosemirror-commands';
import type { MarkType, NodeType, Schema } from 'prosemirror-model';
import { wrapInList } from 'prosemirror-schema-list';
import { findWrapping } from 'prosemirror-transform';
import type { Command, EditorState } from 'prosemirror-state';
import { DONE_TASK_GLYPH, OPEN_TASK_GLYPH } from '../../markdown';

/** Whether a text node lying at least partly within the selection carries the mark (for a cursor: the node it stands inside). */
export function markActive(state: EditorState, type: MarkType): boolean {
  const { from, to } = state.selection;
  let active = false;
  state.doc.nodesBetween(from, to, (node) => {
    if (node.isText && type.isInSet(node.marks)) active = true;
    return !active;
  });
  return active;
}

export type BlockState = { type: 'heading'; level: number } | { type: 'bullet_list' | 'ordered_list' | 'blockquote' };

/** The innermost heading, list or quote around the selection's start. */
export function blockState(state: EditorState): BlockState | null {
  const $from = state.selection.$from;
  for (let depth = $from.depth; depth > 0; depth--) {
    const node = $from.node(depth);
    const name = node.type.name;
    if (name === 'heading') return { type: 'heading', level: node.attrs.level as number };
    if (name === 'bullet_list' || name === 'ordered_list' || name === 'blockquote') return { type: name };
  }
  return null;
}

/** A heading of this level becomes a paragraph again; any other block a heading of this level. */
export function headingCommand(schema: Schema, level: number): Command {
  return (state, dispatch) => {
    const parent = state.selection.$from.parent;
    const isThisHeading = parent.type === schema.nodes.heading && parent.attrs.level === level;
    return isThisHeading
      ? setBlockType(schema.nodes.paragraph)(state, dispatch)
      : setBlockType(schema.nodes.heading, { level })(state, dispatch);
  };
}

/** Lifts the selection out when it is already inside a node of this type, else wraps it in one. */
export function wrapCommand(type: NodeType): Command {
  return (state, dispatch) => {
    const $from = state.selection.$from;
    for (let depth = $from.depth; depth > 0; depth--) {
      if ($from.node(depth).type === type) return lift(state, dispatch);
    }
    const wrap = type === type.schema.nodes.blockquote ? wrapIn(type) : wrapInList(type);
    return wrap(state, dispatch);
  };
}

/** Replaces the selection with a horizontal rule. */
export const insertRule: Command = (state, dispatch) => {
  dispatch?.(state.tr.replaceSelectionWith(state.schema.nodes.horizontal_rule.create()).scrollIntoView());
  return true;
};

/** Replaces the selection with a table of a header row and two body rows, three columns each. */
export const insertStarterTable: Command = (state, dispatch) => {
  const { table, table_row: row, table_header: header, table_cell: cell } = state.schema.nodes;
  const cells = (type: NodeType, texts: string[]) =>
    row.create(
      null,
      texts.map((text) => type.create(null, state.schema.text(text))),
    );
  const starter = table.create(null, [
    cells(header, ['Header 1', 'Header 2', 'Header 3']),
    cells(cell, ['Cell', 'Cell', 'Cell']),
    cells(cell, ['Cell', 'Cell', 'Cell']),
  ]);
  dispatch?.(state.tr.replaceSelectionWith(starter).scrollIntoView());
  return true;
};

/** Replaces the selection with an image. */
export function insertImage(src: string, alt: string): Command {
  return (state, dispatch) => {
    const image = state.schema.nodes.image.create({ src, alt: alt || null });
    dispatch?.(state.tr.replaceSelectionWith(image).scrollIntoView());
    return true;
  };
}

/**
 * Makes the paragraph or heading at the selection's start a task item: the first paragraph of a
 * list item, beginning with the open-task glyph and a space. A block that is not the first
 * paragraph of a list item is first wrapped in a bullet list; a heading becomes a paragraph.
 */
export const taskListCommand: Command = (state, dispatch) => {
  const { paragraph, heading, list_item: listItem, bullet_list: bulletList } = state.schema.nodes;
  const $from = state.selection.$from;
  const block = $from.parent;
  if (block.type !== paragraph && block.type !== heading) return false;
  const first = block.textContent.charAt(0);
  if (first === OPEN_TASK_GLYPH || first === DONE_TASK_GLYPH) return false;
  const tr = state.tr;
  if (block.type !== paragraph) tr.setBlockType($from.before(), $from.after(), paragraph);
  const startsListItem = $from.depth >= 2 && $from.node(-1).type === listItem && $from.index(-1) === 0;
  if (!startsListItem) {
    const range = tr.doc.resolve(tr.mapping.map($from.pos)).blockRange();
    const wrapping = range && findWrapping(range, bulletList);
    if (!range || !wrapping) return false;
    tr.wrap(range, wrapping);
  }
  if (dispatch) {
    const start = tr.mapping.map($from.start());
    dispatch(tr.insert(start, state.schema.text(`${OPEN_TASK_GLYPH} `)).scrollIntoView());
  }
  return true;
};
