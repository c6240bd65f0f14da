// The submodules page's actions over the code store, with a busy flag per submodule and action.
import { reactive, ref } from 'vue';
import { messageOf } from '../services';
import { useCodeModuleStore, type SubmoduleActionResult } from '../modules/code/codeStore';
import { notifyFailure } from '../workspace/notify';

const TAG = '[SubrepoSettings]';

export type SubmoduleAction = 'fetch' | 'pull' | 'push';
type Busy = Record<SubmoduleAction, boolean>;

const FALLBACK: Record<SubmoduleAction | 'init', string> = {
  fetch: 'Fetch failed',
  pull: 'Pull failed',
  push: 'Push failed',
  init: 'Failed to initialize submodules',
};

// An answer with `success` false is a refusal of git's: its stderr says why.
function showRefusal(result: SubmoduleActionResult, fallback: string): void {
  if (!result.success) notifyFailure(result.stderr?.trim() || result.error || fallback);
}

export function useSubmoduleActions() {
  const code = useCodeModuleStore();
  const busy = reactive<Record<string, Busy>>({});
  const fetchingAll = ref(false);
  const pullingAll = ref(false);
  const initializing = ref(false);

  const send = (action: SubmoduleAction, projectId: string, path: string): Promise<SubmoduleActionResult> => {
    if (action === 'fetch') return code.fetchSubmoduleRemote(projectId, path);
    if (action === 'pull') return code.pullSubmodule(projectId, path);
    return code.pushSubmodule(projectId, path);
  };

  function isBusy(path: string, action: SubmoduleAction): boolean {
    return busy[path]?.[action] ?? false;
  }

  function setBusy(path: string, action: SubmoduleAction, value: boolean): void {
    busy[path] ??= { fetch: false, pull: false, push: false };
    busy[path][action] = value;
  }

  async function run(action: SubmoduleAction, path: string): Promise<void> {
    const projectId = code.currentProjectId;
    if (action === 'fetch') console.log(`${TAG} fetchSubmodule called for:`, path, projectId);
    if (!projectId) {
      if (action === 'fetch') console.warn(`${TAG} No project ID, cannot fetch`);
      return;
    }
    setBusy(path, action, true);
    try {
      const result = await send(action, projectId, path);
      if (action === 'fetch') console.log(`${TAG} fetch result:`, result);
      showRefusal(result, FALLBACK[action]);
    } catch (err) {
      console.error(`${TAG} ${action} failed for ${path}:`, err);
      notifyFailure(messageOf(err, FALLBACK[action]));
    } finally {
      setBusy(path, action, false);
    }
  }

  // One submodule after another in list order; a failed request ends the round, a refusal does not.
  async function runAll(action: 'fetch' | 'pull'): Promise<void> {
    const projectId = code.currentProjectId;
    if (!projectId) return;
    const flag = action === 'fetch' ? fetchingAll : pullingAll;
    flag.value = true;
    try {
      for (const submodule of [...code.submodules]) {
        showRefusal(await send(action, projectId, submodule.path), FALLBACK[action]);
      }
    } catch (err) {
      console.error(`${TAG} ${action} of all submodules failed:`, err);
      notifyFailure(messageOf(err, FALLBACK[action]));
    } finally {
      flag.value = false;
    }
  }

  async function initializeAll(): Promise<void> {
    const projectId = code.currentProjectId;
    console.log(`${TAG} initializeSubmodules called, projectId:`, projectId);
    if (!projectId) {
      console.warn(`${TAG} No project ID, cannot initialize`);
      return;
    }
    initializing.value = true;
    try {
      const result = await code.initSubmodules(projectId);
      console.log(`${TAG} initSubmodules result:`, result);
      showRefusal(result, FALLBACK.init);
    } catch (err) {
      console.error(`${TAG} initSubmodules failed:`, err);
      notifyFailure(messageOf(err, FALLBACK.init));
    } finally {
      initializing.value = false;
    }
  }

  return { fetchingAll, pullingAll, initializing, isBusy, run, runAll, initializeAll };
}
