import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { nextTick } from 'vue';
import { installRecordingFetch } from '../../tests/unit/services/recordingFetch';
import {
  elementWithText,
  mountEditor,
  mouse,
  pasteHtml,
  pointAt,
  positionOf,
  pressKey,
  select,
  typeText,
} from './testing/mountEditor';

type Mounted = Awaited<ReturnType<typeof mountEditor>>;
let mounted: Mounted | null = null;

async function open(markdown: string, options?: Parameters<typeof mountEditor>[1]): Promise<Mounted> {
  mounted = await mountEditor(markdown, options);
  return mounted;
}

// The first import transforms the component kit; later ones reuse that work.
beforeAll(async () => {
  await import('./MarkdownRichEditor.vue');
}, 60_000);

afterEach(() => {
  mounted?.wrapper.unmount();
  mounted = null;
  vi.useRealTimers();
});

const wait = (ms = 0) => new Promise((done) => setTimeout(done, ms));

describe('MarkdownRichEditor', () => {
  it('raises nothing on opening, and the whole document once per typed character', async () => {
    const { editable, events, wrapper, view } = await open('# Notes\n\n- [ ] one');
    expect(events.changes).toEqual([]);
    expect(wrapper.find('.markdown-toolbar').exists()).toBe(true);
    typeText(view, 'X');
    expect(events.changes).toEqual(['# XNotes\n\n- [ ] one']);
    // The host hands the text back: nothing is rebuilt, so undo still has the typing.
    await flushPromises();
    pressKey(editable, 'z', { ctrlKey: true });
    expect(events.changes.at(-1)).toBe('# Notes\n\n- [ ] one');
  });

  it('rebuilds the document when its text changes from outside, with a fresh history', async () => {
    const { editable, events, content, editor, view } = await open('one');
    typeText(view, 'a');
    content.value = 'two\n\nthree';
    await flushPromises();
    expect(editable.textContent).toBe('twothree');
    expect((editor.vm as unknown as { getContent: () => string }).getContent()).toBe('two\n\nthree');
    const before = events.changes.length;
    pressKey(editable, 'z', { ctrlKey: true });
    expect(events.changes.length).toBe(before);
  });

  it('raises save on Ctrl+S and Cmd+S, with no change', async () => {
    const { editable, events } = await open('text');
    expect(pressKey(editable, 's', { ctrlKey: true }).defaultPrevented).toBe(true);
    pressKey(editable, 's', { metaKey: true });
    pressKey(editable, 'S', { ctrlKey: true, shiftKey: true });
    expect(events.saves).toBe(2);
    expect(events.changes).toEqual([]);
  });

  it('shows the counts, and follows edits', async () => {
    const { view, wrapper } = await open('one\n\ntwo');
    expect(wrapper.get('.markdown-status-bar').text()).toContain('2 words');
    expect(wrapper.get('.markdown-status-bar').text()).toContain('6 characters');
    typeText(view, 'a ');
    await nextTick();
    expect(wrapper.get('.markdown-status-bar').text()).toContain('3 words');
  });

  it('hides the toolbar and takes no change when read-only', async () => {
    const { editable, events, wrapper } = await open('- [ ] task', { props: { readonly: true } });
    expect(wrapper.find('.markdown-toolbar').exists()).toBe(false);
    expect(editable.getAttribute('contenteditable')).toBe('false');
    mouse(wrapper.get('.task-checkbox').element, 'click');
    expect(events.changes).toEqual([]);
  });

  it('marks the editable element for no auto-correction', async () => {
    const { editable } = await open('text');
    expect(['autocomplete', 'autocorrect', 'autocapitalize', 'spellcheck'].map((name) => editable.getAttribute(name))).toEqual([
      'off',
      'off',
      'off',
      'false',
    ]);
  });

  describe('tasks', () => {
    it('draws a checkbox over each glyph and toggles a task on a click of its checkbox', async () => {
      const { wrapper, events } = await open('- [ ] Buy milk\n\n- [x] Done');
      const boxes = wrapper.findAll('.task-checkbox');
      expect(boxes.map((box) => box.attributes('data-checked'))).toEqual(['false', 'true']);
      expect(boxes[1].classes()).toContain('checked');
      expect(wrapper.findAll('.checkbox-hidden').map((glyph) => glyph.text())).toEqual(['\u2610', '\u2611']);
      const click = mouse(boxes[0].element, 'click');
      expect(click.defaultPrevented).toBe(true);
      expect(events.changes).toEqual(['- [x] Buy milk\n\n- [x] Done']);
      await nextTick();
      expect(wrapper.findAll('.task-checkbox').map((box) => box.attributes('data-checked'))).toEqual(['true', 'true']);
    });

    it('toggles on a click on the glyph, not in the middle of the text', async () => {
      const { editable, events, view } = await open('- [ ] Buy milk');
      const paragraph = elementWithText(editable, 'p', 'Buy milk');
      pointAt(view, positionOf(view, 'milk'));
      mouse(paragraph, 'click');
      expect(events.changes).toEqual([]);
      pointAt(view, positionOf(view, '\u2610', 1));
      mouse(paragraph, 'click');
      expect(events.changes).toEqual(['- [x] Buy milk']);
    });
  });

  describe('links', () => {
    it.each<[string, string, string, string]>([
      ['a wikilink', '[[Notes]]', 'Notes.md', 'file'],
      ['an anchor', '[Setup](#setup)', '#setup', 'anchor'],
      ['a web link', '[site](https://example.org)', 'https://example.org', 'external'],
      ['a file with spaces, decoded', '[plan](<my notes.md>)', 'my notes.md', 'file'],
      ['a mail address', '[mail](mailto:someone)', 'mailto:someone', 'file'],
    ])('raise %s on click, never following it', async (_name, markdown, href, kind) => {
      const { editable, events } = await open(markdown);
      const anchor = editable.querySelector('a')!;
      const click = mouse(anchor.firstChild instanceof Element ? anchor.firstChild : anchor, 'click');
      expect(click.defaultPrevented).toBe(true);
      expect(events.links).toEqual([[href, kind]]);
      expect(events.changes).toEqual([]);
    });

    it('raises nothing on mouse-up', async () => {
      const { editable, events } = await open('[site](https://example.org)');
      mouse(editable.querySelector('a')!, 'mouseup');
      expect(events.links).toEqual([]);
    });
  });

  describe('raw editing of one block', () => {
    async function openRaw(markdown: string, text: string) {
      const opened = await open(markdown);
      pointAt(opened.view, positionOf(opened.view, text));
      const press = mouse(elementWithText(opened.editable, 'p', text), 'mousedown', { detail: 2 });
      await wait();
      const input = opened.editable.querySelector<HTMLElement>('.raw-edit-input');
      return { ...opened, press, input };
    }

    it('opens the whole top-level list as Markdown, hiding it', async () => {
      const { press, input, editable } = await openRaw('intro\n\n- a\n\n- b', 'b');
      expect(press.defaultPrevented).toBe(true);
      expect(input?.textContent).toBe('- a\n\n- b');
      expect(document.activeElement).toBe(input);
      expect(editable.querySelector('ul')!.classList.contains('raw-edit-hidden')).toBe(true);
    });

    it('leaves the document as it was on Escape', async () => {
      const { input, events, editable } = await openRaw('intro\n\nsome text', 'some text');
      input!.textContent = 'changed';
      input!.dispatchEvent(new Event('input'));
      pressKey(input!, 'Escape');
      await wait(150);
      expect(editable.querySelector('.raw-edit-input')).toBeNull();
      expect(events.changes).toEqual([]);
      expect(editable.textContent).toBe('introsome text');
    });

    it.each<[string, string]>([
      ['typed line breaks', '- a\n- b'],
      ['line break elements', '- a<br>- b<br>'],
    ])('commits on Enter, reading %s: one block may become several', async (_name, html) => {
      const { input, events, editable } = await openRaw('intro\n\nold', 'old');
      input!.innerHTML = html;
      input!.dispatchEvent(new Event('input'));
      pressKey(input!, 'Enter');
      expect(events.changes).toEqual(['intro\n\n- a\n\n- b']);
      expect(editable.querySelector('.raw-edit-input')).toBeNull();
    });

    it('commits 100 ms after the input loses the focus', async () => {
      const { input, events } = await openRaw('old', 'old');
      input!.textContent = '## new';
      input!.dispatchEvent(new Event('input'));
      input!.dispatchEvent(new FocusEvent('blur'));
      await wait(20);
      expect(events.changes).toEqual([]);
      await wait(150);
      expect(events.changes).toEqual(['## new']);
    });

    it('drops an open edit when the content is replaced from outside, so a late commit lands nowhere', async () => {
      const { input, events, content, editable } = await openRaw('old', 'old');
      input!.textContent = 'edited';
      input!.dispatchEvent(new Event('input'));
      input!.dispatchEvent(new FocusEvent('blur'));
      content.value = 'from disk';
      await wait(150);
      expect(events.changes).toEqual([]);
      expect(editable.textContent).toBe('from disk');
    });

    it('does nothing special on a double click on a link', async () => {
      const { editable, view } = await open('[site](https://example.org)');
      pointAt(view, positionOf(view, 'site', 1));
      mouse(editable.querySelector('a')!, 'mousedown', { detail: 2 });
      await wait();
      expect(editable.querySelector('.raw-edit-input')).toBeNull();
    });
  });

  describe('find and replace', () => {
    async function findIn(markdown: string, query: string) {
      const opened = await open(markdown);
      pressKey(document.body, 'f', { ctrlKey: true });
      await nextTick();
      const input = opened.wrapper.get('input[placeholder="Find..."]');
      await input.setValue(query);
      const count = () => opened.wrapper.get('.markdown-find-panel__count').text();
      return { ...opened, input, count };
    }

    it('counts and steps through the matches with Enter and Shift+Enter', async () => {
      const { input, count, editable } = await findIn('The theme', 'the');
      expect(count()).toBe('1/2');
      expect(editable.querySelectorAll('.search-highlight-current, .search-highlight')).toHaveLength(2);
      await input.trigger('keydown', { key: 'Enter' });
      expect(count()).toBe('2/2');
      await input.trigger('keydown', { key: 'Enter' });
      expect(count()).toBe('1/2');
      await input.trigger('keydown', { key: 'Enter', shiftKey: true });
      expect(count()).toBe('2/2');
    });

    it('shows "No results" only for a search that found nothing', async () => {
      const { input, count } = await findIn('The theme', 'xyz');
      expect(count()).toBe('No results');
      await input.setValue('');
      expect(count()).toBe('');
    });

    it('replaces all matches in one undo step', async () => {
      const { wrapper, editable, events, count } = await findIn('cat cat cat', 'cat');
      await wrapper.get('[title="Toggle Replace"]').trigger('click');
      await wrapper.get('input[placeholder="Replace with..."]').setValue('dog');
      await wrapper.get('[title="Replace All"]').trigger('click');
      expect(events.changes).toEqual(['dog dog dog']);
      expect(count()).toBe('No results');
      pressKey(editable, 'z', { ctrlKey: true });
      expect(events.changes).toEqual(['dog dog dog', 'cat cat cat']);
      await nextTick();
      expect(count()).toBe('1/3');
    });

    it('replaces the current match and moves to the next; an empty replacement deletes', async () => {
      const { wrapper, input, events, count } = await findIn('a cat, a cat, a cat', 'cat');
      await input.trigger('keydown', { key: 'Enter' });
      await wrapper.get('[title="Toggle Replace"]').trigger('click');
      const replaceInput = wrapper.get('input[placeholder="Replace with..."]');
      await replaceInput.trigger('keydown', { key: 'Enter' });
      expect(events.changes).toEqual(['a cat, a , a cat']);
      expect(count()).toBe('2/2');
      await replaceInput.setValue('cat');
      await replaceInput.trigger('keydown', { key: 'Enter' });
      expect(events.changes.at(-1)).toBe('a cat, a , a cat');
      expect(count()).toBe('1/2');
    });

    it('keeps the results on the text after an edit, so a replace hits the right place', async () => {
      const { wrapper, view, events, count } = await findIn('cat dog cat', 'cat');
      typeText(view, 'a cat ');
      await nextTick();
      // The current match is still the same text, now the second of three.
      expect(count()).toBe('2/3');
      await wrapper.get('[title="Toggle Replace"]').trigger('click');
      await wrapper.get('input[placeholder="Replace with..."]').setValue('CAT');
      await wrapper.get('[title="Replace All"]').trigger('click');
      expect(events.changes.at(-1)).toBe('a CAT CAT dog CAT');
    });

    it('closes on Escape in the replacement input, removing the highlights', async () => {
      const { wrapper, editable } = await findIn('cat cat', 'cat');
      await wrapper.get('[title="Toggle Replace"]').trigger('click');
      await wrapper.get('input[placeholder="Replace with..."]').trigger('keydown', { key: 'Escape' });
      expect(wrapper.find('.markdown-find-panel').exists()).toBe(false);
      expect(editable.querySelectorAll('.search-highlight, .search-highlight-current')).toHaveLength(0);
    });

    it('searches again after the content is replaced from outside', async () => {
      const { content, count } = await findIn('one cat', 'cat');
      expect(count()).toBe('1/1');
      content.value = 'cat cat cat';
      await nextTick();
      await wait();
      await nextTick();
      expect(count()).toBe('1/3');
    });
  });

  describe('table menu', () => {
    const TABLE = '| A | B |\n| --- | --- |\n| 1 | 2 |';

    async function menuOn(markdown: string, cellText: string) {
      const opened = await open(markdown);
      pointAt(opened.view, positionOf(opened.view, cellText));
      const menuEvent = mouse(elementWithText(opened.editable, 'td, th', cellText), 'contextmenu', { clientX: 30, clientY: 40 });
      await nextTick();
      return { ...opened, menuEvent };
    }

    it('opens on a cell with the six entries, deletes in the warning colour', async () => {
      const { wrapper, menuEvent } = await menuOn(TABLE, '1');
      expect(menuEvent.defaultPrevented).toBe(true);
      const entries = wrapper.findAll('.markdown-table-menu__entry');
      expect(entries.map((entry) => entry.text())).toEqual([
        'arrow_upwardAdd row above',
        'arrow_downwardAdd row below',
        'arrow_backAdd column left',
        'arrow_forwardAdd column right',
        'removeDelete row',
        'closeDelete column',
      ]);
      expect(entries.map((entry) => entry.classes().includes('markdown-table-menu__entry--warning'))).toEqual([
        false,
        false,
        false,
        false,
        true,
        true,
      ]);
      expect(wrapper.findAll('.markdown-table-menu__divider')).toHaveLength(2);
    });

    it('leaves the browser its own menu outside a table', async () => {
      const { wrapper, editable, view } = await open(`text\n\n${TABLE}`);
      pointAt(view, positionOf(view, 'text'));
      const event = mouse(elementWithText(editable, 'p', 'text'), 'contextmenu');
      await nextTick();
      expect(event.defaultPrevented).toBe(false);
      expect(wrapper.find('.markdown-table-menu').exists()).toBe(false);
    });

    it.each<[string, string, string]>([
      ['Add row below', '1', '| A   | B   |\n| --- | --- |\n| 1   | 2   |\n|     |     |'],
      ['Add column left', 'A', '|     | A   | B   |\n| --- | --- | --- |\n|     | 1   | 2   |'],
      ['Delete column', 'B', '| A   |\n| --- |\n| 1   |'],
    ])('"%s" changes the table in one step', async (label, cellText, expected) => {
      const { wrapper, events, editable } = await menuOn(TABLE, cellText);
      await wrapper
        .findAll('.markdown-table-menu__entry')
        .find((entry) => entry.text().endsWith(label))!
        .trigger('click');
      expect(events.changes).toEqual([expected]);
      expect(wrapper.find('.markdown-table-menu').exists()).toBe(false);
      pressKey(editable, 'z', { ctrlKey: true });
      expect(events.changes.at(-1)).toBe('| A   | B   |\n| --- | --- |\n| 1   | 2   |');
    });

    it('deletes nothing, raising no change, on the last row', async () => {
      const { wrapper, events } = await menuOn('| A | B |\n| --- | --- |', 'A');
      await wrapper
        .findAll('.markdown-table-menu__entry')
        .find((entry) => entry.text().endsWith('Delete row'))!
        .trigger('click');
      expect(events.changes).toEqual([]);
    });

    it('hides on the next click anywhere', async () => {
      const { wrapper } = await menuOn(TABLE, '1');
      await wait();
      document.body.click();
      await nextTick();
      expect(wrapper.find('.markdown-table-menu').exists()).toBe(false);
    });
  });

  describe('pasted HTML', () => {
    it.each<[string, string, string]>([
      [
        'a ragged table, kept whole',
        '<table><tr><th>h1</th><th>h2</th></tr><tr><td>a</td></tr><tr><td>b</td><td>c</td><td>d</td></tr></table>',
        'start\n\n| h1  | h2  |     |\n| --- | --- | --- |\n| a   |     |     |\n| b   | c   | d   |',
      ],
      ['checkboxes', '<p><input type="checkbox" checked> done <input type="checkbox"> open</p>', 'start[x] done [ ] open'],
      [
        'foreign links',
        '<p><a href="javascript:alert(1)">bad</a> <a href="https://x.org" data-wikilink="true">both</a> <a data-wikilink="true" href="Page.md">wiki</a></p>',
        'startbad [both](https://x.org) [wiki](Page.md)',
      ],
      // One pasted block joins the text it is pasted into, without its styles.
      ['styled code', '<pre><code><b>bold</b> <span style="color:red">red</span></code></pre>', 'startbold red'],
    ])('%s: nothing throws and later edits still save', async (_name, html, written) => {
      const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
      const { editable, events, view } = await open('start');
      select(view, positionOf(view, 'start', 5));
      pasteHtml(editable, html);
      expect(events.changes).toHaveLength(1);
      expect(events.changes[0]).toContain(written);
      typeText(view, 'Z');
      expect(events.changes).toHaveLength(2);
      expect(events.changes[1]).toContain('Z');
      expect(errors).not.toHaveBeenCalled();
      errors.mockRestore();
    });

    it('makes a row operation on a pasted ragged table work row by row', async () => {
      const { editable, events, wrapper, view } = await open('start');
      pasteHtml(editable, '<table><tr><th>h1</th><th>h2</th><th>h3</th></tr><tr><td>a</td></tr></table>');
      pointAt(view, positionOf(view, 'h3'));
      mouse(elementWithText(editable, 'th', 'h3'), 'contextmenu');
      await nextTick();
      await wrapper
        .findAll('.markdown-table-menu__entry')
        .find((entry) => entry.text().endsWith('Add column right'))!
        .trigger('click');
      expect(events.changes.at(-1)).toContain('| h1  | h2  | h3  |     |');
    });
  });

  describe('toolbar', () => {
    it('shows the buttons in order, "Show Changes" only when asked', async () => {
      const { wrapper } = await open('text', { props: { showChangesButton: true } });
      expect(wrapper.findAll('.markdown-toolbar__button').map((button) => button.attributes('title'))).toEqual([
        'Bold (Ctrl+B)',
        'Italic (Ctrl+I)',
        'Strikethrough',
        'Inline Code (Ctrl+`)',
        'Heading 1',
        'Heading 2',
        'Heading 3',
        'Bullet List',
        'Numbered List',
        'Task List',
        'Quote',
        'Horizontal Rule',
        'Link (Ctrl+K)',
        'Image',
        'Table',
        'Find (Cmd/Ctrl+F)',
        'Show Changes',
        'Raw Markdown',
      ]);
    });

    it('runs its commands on the document and forwards its events', async () => {
      const { wrapper, events, editor } = await open('text');
      await wrapper.get('[title="Heading 2"]').trigger('click');
      expect(events.changes).toEqual(['## text']);
      expect(wrapper.get('[title="Heading 2"]').classes()).toContain('markdown-toolbar__button--active');
      await wrapper.get('[title="Table"]').trigger('click');
      expect(events.changes.at(-1)).toContain(
        '| Header 1 | Header 2 | Header 3 |\n| -------- | -------- | -------- |\n| Cell     | Cell     | Cell     |',
      );
      await wrapper.get('[title="Raw Markdown"]').trigger('click');
      expect(editor.emitted('toggleRawMode')).toHaveLength(1);
      await wrapper.get('[title="Find (Cmd/Ctrl+F)"]').trigger('click');
      expect(wrapper.find('.markdown-find-panel').exists()).toBe(true);
    });

    it('opens the link dialog on a link to #setup as an edit of a document link', async () => {
      const { wrapper, events, view } = await open('# Setup\n\nsee [xy](#setup)');
      select(view, positionOf(view, 'xy', 1));
      await wrapper.get('[title="Link (Ctrl+K)"]').trigger('click');
      await flushPromises();
      const dialog = document.querySelector('.markdown-link-dialog') as HTMLElement;
      expect(dialog.textContent).toContain('Edit Link');
      expect(dialog.textContent).toContain('Selected: #setup');
      expect(dialog.querySelector('.q-tab--active')?.textContent).toContain('Document Link');
      const remove = [...dialog.querySelectorAll('button')].find((button) => button.textContent?.includes('Remove Link'))!;
      remove.click();
      await flushPromises();
      expect(events.changes.at(-1)).toBe('# Setup\n\nsee xy');
    });
  });

  describe('file drops', () => {
    function dragSource(path: string | null) {
      let item = path === null ? null : { path, name: path.split('/').pop()!, type: 'file' };
      const endDrag = vi.fn(() => (item = null));
      return { source: { draggingItem: () => item, endDrag }, endDrag };
    }

    it.each<[string, string, string, string]>([
      [
        'an image of a project',
        'diagram.PNG',
        'env-1',
        '![diagram.PNG](http://localhost:4446/files/env-1/raw?path=docs%2Fdiagram.PNG)ab',
      ],
      ['an image without a project', 'diagram.PNG', '', '![diagram.PNG](diagram.PNG)ab'],
      ['a file with spaces', 'shopping list.md', 'env-1', '[shopping list.md](<shopping list.md>)ab'],
    ])('inserts %s where the pointer is released over the document', async (_name, name, projectId, expected) => {
      const { source, endDrag } = dragSource(`./docs/${name}`);
      const { wrapper, events, editable } = await open('ab', {
        dragSource: source,
        props: { filePath: 'docs/plan.md', projectId },
      });
      const area = wrapper.get('.markdown-editing-area').element;
      // Over the paragraph, whose start the view finds from the element under the pointer.
      const paragraph = editable.querySelector('p')!;
      area.dispatchEvent(new PointerEvent('pointerenter'));
      paragraph.dispatchEvent(new PointerEvent('pointermove', { bubbles: true }));
      await nextTick();
      expect(area.classList.contains('drop-target')).toBe(true);
      expect((document.querySelector('.markdown-drop-indicator') as HTMLElement).style.display).toBe('block');
      paragraph.dispatchEvent(new PointerEvent('pointerup', { bubbles: true }));
      expect(events.changes).toEqual([expected]);
      expect(endDrag).toHaveBeenCalledOnce();
      await nextTick();
      expect(area.classList.contains('drop-target')).toBe(false);
      expect((document.querySelector('.markdown-drop-indicator') as HTMLElement).style.display).toBe('none');
    });

    it('inserts nothing when the pointer left the area before the release, or without a file path', async () => {
      for (const filePath of ['', 'docs/plan.md']) {
        const { source, endDrag } = dragSource('./b.md');
        const { wrapper, events, editable } = await open('ab', { dragSource: source, props: { filePath } });
        const area = wrapper.get('.markdown-editing-area').element;
        const paragraph = editable.querySelector('p')!;
        paragraph.dispatchEvent(new PointerEvent('pointermove', { bubbles: true }));
        if (filePath) area.dispatchEvent(new PointerEvent('pointerleave'));
        paragraph.dispatchEvent(new PointerEvent('pointerup', { bubbles: true }));
        expect(events.changes).toEqual([]);
        expect(endDrag).not.toHaveBeenCalled();
        wrapper.unmount();
        mounted = null;
      }
    });
  });

  describe('embeds', () => {
    const EMBED = 'text\n\n```json-table\npath: data/users.json\ncolumns: name\n```';

    it('draws a live table with the application context, and leaves its changes alone', async () => {
      const fetch = installRecordingFetch(() => ({ body: { data: [{ name: 'Alice' }] } }));
      const { editable, events, view } = await open(EMBED, { props: { projectId: 'env-1' } });
      await flushPromises();
      await wait();
      const box = editable.querySelector('.json-table-embed-wrapper')!;
      expect(box.getAttribute('contenteditable')).toBe('false');
      // The kit's components render, so the embed has the application's kit.
      expect(box.querySelector('.q-btn[aria-label="Refresh"]')).not.toBeNull();
      expect(box.querySelector('tbody td')?.textContent).toBe('Alice');
      expect(fetch.requests.map((r) => r.url)).toEqual(['http://localhost:4446/files/env-1/json?path=data%2Fusers.json']);
      expect(events.changes).toEqual([]);
      // Typing elsewhere keeps the same embed; changing its node makes a new one; deleting it unmounts it.
      typeText(view, 'a');
      await flushPromises();
      expect(fetch.requests).toHaveLength(1);
      const embedPos = view.state.doc.child(0).nodeSize;
      view.dispatch(view.state.tr.setNodeMarkup(embedPos, null, { path: 'data/other.json', columns: null, search: false }));
      await flushPromises();
      expect(fetch.requests.map((r) => r.url.split('path=')[1])).toEqual(['data%2Fusers.json', 'data%2Fother.json']);
      view.dispatch(view.state.tr.delete(embedPos, embedPos + 1));
      await flushPromises();
      expect(editable.querySelector('.json-table-embed')).toBeNull();
      expect(document.querySelector('.json-table-embed')).toBeNull();
      vi.unstubAllGlobals();
    });
  });
});

describe('MarkdownRichEditor keeps what it cannot show', () => {
  const page = [
    '---',
    'title: Hello',
    'tags: [a, b]',
    '---',
    '',
    '# Page',
    '',
    'Read [see [[Notes]]](https://x.org) and the [site][site], 2 * 3 = 6, snake_case and array[0].',
    '',
    'Last line.',
    '',
    '[site]: https://example.com/ "Site"',
    '[^1]: https://example.com/note',
  ].join('\n');

  it('writes the whole file back as it was, but for the typed character', async () => {
    const { events, view, editable } = await open(page);
    expect(editable.querySelector('pre.front-matter')?.textContent).toBe('title: Hello\ntags: [a, b]');
    select(view, positionOf(view, 'Last', 4));
    typeText(view, '!');
    expect(events.changes).toEqual([page.replace('Last line.', 'Last! line.')]);
  });

  it('lets front matter be edited as plain text', async () => {
    const { events, view } = await open(page);
    select(view, positionOf(view, 'Hello', 5));
    typeText(view, ' World');
    expect(events.changes.at(-1)).toBe(page.replace('title: Hello', 'title: Hello World'));
  });
});
