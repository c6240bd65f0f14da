// What the editing pane shares with its parts: the environment, the editor options, the Markdown
// files switched to raw text, the view of each JSON file, and the answers to the editors' events.
import { inject, provide, reactive, watch, type ComputedRef, type InjectionKey } from 'vue';
import { messageOf } from '../../../services';
import type { CodeModuleStore } from '../codeStore';
import { useEditorSettingsStore, type EditorSettings } from '../editor/editorSettings';
import { notifySaveFailure } from '../unsaved/dialogPrompt';
import type { TerminalTab } from '../types';
import type { AutoSave } from './autoSave';
import type { JsonView } from './jsonView';
import { followMarkdownLink, type LinkKind } from './markdownLinks';

export { FONT_SIZE_MAX, FONT_SIZE_MIN } from '../editor/editorSettings';

export interface EditorOptions {
  wordWrap: boolean;
  showMinimap: boolean;
  fontSize: number;
  tabSize: number;
  lineNumbers: boolean;
}

export interface PaneContext {
  environmentId: ComputedRef<string | null>;
  /**
   * Shared by all files. They start from the Editor settings page with each pane, follow a change made
   * there, and the pane's own buttons change them for as long as the pane is shown.
   */
  editorOptions: EditorOptions;
  rawMarkdownPaths: Set<string>;
  /** The view each open JSON file shows, fixed when it is first shown and switched by the user. */
  jsonViews: Map<string, JsonView>;
  onChange: (text: string) => void;
  onSave: () => Promise<void>;
  toggleChanges: () => Promise<void>;
  onLinkClick: (href: string, kind: LinkKind) => void;
  popOut: (tab: TerminalTab) => void;
}

const PANE_CONTEXT: InjectionKey<PaneContext> = Symbol('code-pane');

export function usePaneContext(): PaneContext {
  const context = inject(PANE_CONTEXT);
  if (!context) throw new Error('The parts of the editing pane need the pane around them');
  return context;
}

interface PaneSources {
  store: CodeModuleStore;
  environmentId: ComputedRef<string | null>;
  autoSave: AutoSave;
  popOut: (tab: TerminalTab) => void;
}

const OPTION_OF: Record<keyof EditorSettings, keyof EditorOptions> = {
  fontSize: 'fontSize',
  tabSize: 'tabSize',
  wordWrap: 'wordWrap',
  lineNumbers: 'lineNumbers',
  minimap: 'showMinimap',
};

// The editor options as the settings stand, read afresh; each later change of a setting replaces its option.
function editorOptionsFromSettings(): EditorOptions {
  const editor = useEditorSettingsStore();
  const { fontSize, tabSize, wordWrap, lineNumbers, minimap } = editor.settings;
  const options = reactive<EditorOptions>({ fontSize, tabSize, wordWrap, lineNumbers, showMinimap: minimap });
  for (const key of Object.keys(OPTION_OF) as (keyof EditorSettings)[]) {
    watch(
      () => editor.settings[key],
      (value) => Object.assign(options, { [OPTION_OF[key]]: value }),
    );
  }
  void editor.load();
  return options;
}

/** Makes the pane's shared state and event answers, and hands them to its parts. */
export function providePaneContext({ store, environmentId, autoSave, popOut }: PaneSources): PaneContext {
  const activeFileContext = () => {
    const activePath = store.activeFilePath;
    return environmentId.value && activePath !== null ? { environmentId: environmentId.value, activePath } : null;
  };

  // The changes view shows the active file's diff: another active file brings its own diff.
  watch(
    () => store.activeFilePath,
    () => {
      const target = activeFileContext();
      if (store.showChangesView && target) void store.fetchFileDiff(target.environmentId, target.activePath);
    },
  );

  const context: PaneContext = {
    environmentId,
    editorOptions: editorOptionsFromSettings(),
    rawMarkdownPaths: reactive(new Set<string>()),
    jsonViews: reactive(new Map<string, JsonView>()),

    onChange(text) {
      if (store.activeFilePath !== null) store.updateFileContent(store.activeFilePath, text);
      autoSave.contentChanged();
    },

    // A failed save leaves the file modified, its text in the store's error and in a notification.
    async onSave() {
      const target = activeFileContext();
      if (!target) return;
      autoSave.cancel();
      try {
        await store.saveFile(target.environmentId, target.activePath);
      } catch (error) {
        notifySaveFailure(target.activePath, messageOf(error, 'Failed to save file'));
      }
    },

    async toggleChanges() {
      const target = activeFileContext();
      if (!store.showChangesView && target) await store.fetchFileDiff(target.environmentId, target.activePath);
      store.toggleChangesView();
    },

    onLinkClick(href, kind) {
      followMarkdownLink(href, kind, {
        fileContext: activeFileContext,
        openFile: (id, path) => store.openFile(id, path),
      }).catch((error: unknown) => console.warn('[CodeMain] Could not open the link:', href, error));
    },

    popOut,
  };
  provide(PANE_CONTEXT, context);
  return context;
}
