// The code editor alone on a page, its properties set and its events recorded from the test.
import { createApp, h, reactive, ref } from 'vue';
import { language, syntaxTreeAvailable } from '@codemirror/language';
import { EditorView } from '@codemirror/view';
import SourceCodeEditor from '../../../modules/code/SourceCodeEditor.vue';

type Props = InstanceType<typeof SourceCodeEditor>['$props'];
type Exposed = { getContent(): string; focus(): void; gotoLine(): void };

const props = reactive<Props>({ content: '', language: 'plaintext' });
const events: Array<[string, ...unknown[]]> = [];
const editor = ref<Exposed | null>(null);

createApp({
  render: () =>
    h(SourceCodeEditor, {
      ...props,
      ref: editor,
      onChange: (text: string) => events.push(['change', text]),
      onSave: () => events.push(['save']),
    }),
}).mount('#editor');

Object.assign(window, {
  editorHarness: {
    props,
    events,
    editor: () => editor.value,
    // Whether the editor's grammar, if it has one, has parsed the whole text: on a loaded machine the
    // parse of a change may run out of its time and go on later, colouring the text again when it ends.
    parsed: () => {
      const view = EditorView.findFromDOM(document.querySelector<HTMLElement>('.cm-editor')!);
      if (!view) return false;
      return !view.state.facet(language) || syntaxTreeAvailable(view.state, view.state.doc.length);
    },
  },
});
