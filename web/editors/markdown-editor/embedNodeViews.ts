import type { Node } from 'prosemirror-model';
import type { EditorView, NodeView, NodeViewConstructor } from 'prosemirror-view';
import { createVNode, render, type AppContext, type Component } from 'vue';
import JsonTableEmbed from '../embeds/JsonTableEmbed.vue';
import SqlTableEmbed from '../embeds/SqlTableEmbed.vue';

// Events on the embed's own controls (its filter box, its refresh button) are the component's;
// anything else, such as a click on the frame that selects the node, goes to the editor.
const OWN_CONTROLS = 'input, textarea, select, button, .q-field, .q-btn';

/**
 * An embed drawn by a component of its own, mounted with the application's context (its kit and
 * stores) into a box the editor leaves alone. A node with other attributes gets a new view.
 */
class EmbedNodeView implements NodeView {
  readonly dom: HTMLElement;

  constructor(
    private node: Node,
    component: Component,
    props: Record<string, unknown>,
    className: string,
    appContext: AppContext | null,
  ) {
    this.dom = document.createElement('div');
    this.dom.className = className;
    this.dom.contentEditable = 'false';
    const vnode = createVNode(component, props);
    vnode.appContext = appContext;
    render(vnode, this.dom);
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type || !node.sameMarkup(this.node)) return false;
    this.node = node;
    return true;
  }

  stopEvent(event: Event): boolean {
    return event.target instanceof Element && event.target.closest(OWN_CONTROLS) !== null;
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    render(null, this.dom);
  }
}

/** Node views of the two table embeds; `projectId` is read when a view is made. */
export function embedNodeViews(appContext: AppContext | null, projectId: () => string): Record<string, NodeViewConstructor> {
  return {
    json_table_embed: (node: Node, _view: EditorView) =>
      new EmbedNodeView(
        node,
        JsonTableEmbed,
        { projectId: projectId(), path: node.attrs.path, columns: node.attrs.columns, search: node.attrs.search },
        'json-table-embed-wrapper',
        appContext,
      ),
    sql_table_embed: (node: Node, _view: EditorView) =>
      new EmbedNodeView(
        node,
        SqlTableEmbed,
        { projectId: projectId(), path: node.attrs.path, query: node.attrs.query, columns: node.attrs.columns },
        'sql-table-embed-wrapper',
        appContext,
      ),
  };
}
