// Mounts the real editor in happy-dom the way the editing pane hosts it: the text raised with
// `change` is handed back as `content`. Events are made as a browser makes them.
import { flushPromises, mount } from '@vue/test-utils';
import { TextSelection } from 'prosemirror-state';
import { EditorView } from 'prosemirror-view';
import { Quasar } from 'quasar';
import { vi } from 'vitest';
import { defineComponent, h, provide, ref } from 'vue';
import MarkdownRichEditor from '../MarkdownRichEditor.vue';
import { markdownDragSourceKey, type MarkdownDragSource } from '../dragSource';

export interface EditorEvents {
  changes: string[];
  saves: number;
  links: [string, string][];
}

export async function mountEditor(
  markdown: string,
  options: { props?: Record<string, unknown>; dragSource?: MarkdownDragSource } = {},
) {
  const events: EditorEvents = { changes: [], saves: 0, links: [] };
  const content = ref(markdown);
  const Host = defineComponent({
    setup() {
      if (options.dragSource) provide(markdownDragSourceKey, options.dragSource);
      return () =>
        h(MarkdownRichEditor, {
          content: content.value,
          ...options.props,
          onChange: (text: string) => {
            events.changes.push(text);
            content.value = text;
          },
          onSave: () => events.saves++,
          onLinkClick: (href: string, kind: string) => events.links.push([href, kind]),
        });
    },
  });
  // The view, taken from the first call the toolkit makes on it while it is built.
  const built = vi.spyOn(EditorView.prototype, 'someProp');
  const wrapper = mount(Host, { global: { plugins: [Quasar] }, attachTo: document.body });
  const view = built.mock.contexts[0] as EditorView;
  built.mockRestore();
  await flushPromises();
  const editable = wrapper.get('.ProseMirror').element as HTMLElement;
  return { wrapper, editable, events, content, view, editor: wrapper.findComponent(MarkdownRichEditor) };
}

/** The first position of a text in the document, plus an offset. */
export function positionOf(view: EditorView, text: string, offset = 0): number {
  let found = -1;
  view.state.doc.descendants((node, pos) => {
    const at = node.isText ? (node.text ?? '').indexOf(text) : -1;
    if (found < 0 && at >= 0) found = pos + at + offset;
    return found < 0;
  });
  if (found < 0) throw new Error(`the document holds no ${text}`);
  return found;
}

/** Types text at the selection, as the view's input handling does for typed characters. */
export function typeText(view: EditorView, text: string): void {
  view.dispatch(view.state.tr.insertText(text));
}

export function select(view: EditorView, from: number, to = from): void {
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, from, to)));
}

/** The pointer over a document position: happy-dom has no layout, so the view's hit test is answered here. */
export function pointAt(view: EditorView, pos: number): void {
  vi.spyOn(view, 'posAtCoords').mockReturnValue({ pos, inside: -1, affinity: 0 });
}

export function pressKey(target: EventTarget, key: string, modifiers: KeyboardEventInit = {}): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...modifiers });
  target.dispatchEvent(event);
  return event;
}

export function mouse(target: Element, type: string, init: MouseEventInit = {}): MouseEvent {
  const event = new MouseEvent(type, { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

/** Pastes HTML (with its plain text) at the editor's selection. */
export function pasteHtml(target: HTMLElement, html: string, text = ''): void {
  const event = new Event('paste', { bubbles: true, cancelable: true });
  const data: Record<string, string> = { 'text/html': html, 'text/plain': text };
  Object.defineProperty(event, 'clipboardData', {
    value: { getData: (type: string) => data[type] ?? '', types: Object.keys(data) },
  });
  target.dispatchEvent(event);
}

/** The element holding a text, inside the editor. */
export function elementWithText(root: HTMLElement, selector: string, text: string): HTMLElement {
  const found = [...root.querySelectorAll<HTMLElement>(selector)].find((element) => element.textContent?.includes(text));
  if (!found) throw new Error(`no ${selector} holds ${text}`);
  return found;
}
