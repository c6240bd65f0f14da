// The code editor alone on a page, its properties set and its events recorded from the test.
import { createApp, h, reactive, ref } from 'vue';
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
  },
});
