// What the explorer shows: expanded folders, hidden files, and the auto-save preferences.
import { toRaw } from 'vue';
import { SETTINGS_KEYS } from '../../services';
import { directoriesBelow } from './fileTree';
import { writeSetting } from './settingsWrites';
import type { CodeState } from './state';
import type { AutoSaveMode } from './types';

export function createExplorerState(state: CodeState, persist: (which: 'expanded-dirs') => void) {
  const { expandedDirs } = state;

  function toggleDirectory(path: string): void {
    expandedDirs.value[path] = !expandedDirs.value[path];
    persist('expanded-dirs');
  }

  function expandAll(): void {
    if (!state.fileTree.value) return;
    // The plain tree is walked: going through its reactive view would make a proxy for every node.
    const expanded = { ...expandedDirs.value };
    for (const path of directoriesBelow(toRaw(state.fileTree.value))) expanded[path] = true;
    expandedDirs.value = expanded;
    persist('expanded-dirs');
  }

  function collapseAll(): void {
    expandedDirs.value = {};
    persist('expanded-dirs');
  }

  const isExpanded = (path: string): boolean => expandedDirs.value[path] === true;

  // The explorer's toolbar button: for this session only.
  function toggleShowHiddenFiles(): void {
    state.showHiddenFiles.value = !state.showHiddenFiles.value;
  }

  function setShowHiddenFiles(value: boolean): void {
    state.showHiddenFiles.value = value;
    writeSetting(SETTINGS_KEYS.CODE_SHOW_HIDDEN_FILES, value);
  }

  function setAutoSaveMode(mode: AutoSaveMode): void {
    state.autoSaveMode.value = mode;
    writeSetting(SETTINGS_KEYS.CODE_AUTO_SAVE, mode);
  }

  function setAutoSaveDelay(ms: number): void {
    state.autoSaveDelay.value = ms;
    writeSetting(SETTINGS_KEYS.CODE_AUTO_SAVE_DELAY, ms);
  }

  return {
    toggleDirectory,
    expandAll,
    collapseAll,
    isExpanded,
    toggleShowHiddenFiles,
    setShowHiddenFiles,
    setAutoSaveMode,
    setAutoSaveDelay,
  };
}
