// Auto-save in its four modes, with fake timers and a save that is recorded instead of sent.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AutoSaveMode } from '../types';
import { createAutoSave, type AutoSaveSources } from './autoSave';

interface Setup {
  mode: AutoSaveMode;
  modified?: boolean;
  environmentId?: string | null;
  saveMs?: number;
  fail?: boolean;
}

function setup({ mode, modified = true, environmentId = 'env', saveMs = 0, fail = false }: Setup) {
  const saves: number[] = [];
  const state = { mode, modified, environmentId };
  const sources: AutoSaveSources = {
    mode: () => state.mode,
    delay: () => 1000,
    environmentId: () => state.environmentId,
    hasModifiedFile: () => state.modified,
    saveAll: async () => {
      saves.push(Date.now());
      await new Promise((resolve) => setTimeout(resolve, saveMs));
      if (fail) throw new Error('disk full');
    },
  };
  return { autoSave: createAutoSave(sources), saves, state };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('auto-save after a delay', () => {
  it('a key every 500 ms for 5 s saves once, 1000 ms after the last', async () => {
    const { autoSave, saves } = setup({ mode: 'afterDelay' });
    for (let at = 0; at <= 5000; at += 500) {
      autoSave.contentChanged();
      await vi.advanceTimersByTimeAsync(at === 5000 ? 0 : 500);
    }
    await vi.advanceTimersByTimeAsync(999);
    expect(saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves).toEqual([6000]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves).toEqual([6000]);
  });

  it('a cancelled timer saves nothing, and changes in another mode start none', async () => {
    const { autoSave, saves, state } = setup({ mode: 'afterDelay' });
    autoSave.contentChanged();
    autoSave.cancel();
    state.mode = 'onFocusChange';
    autoSave.contentChanged();
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves).toEqual([]);
  });
});

describe('auto-save when the focus leaves', () => {
  it.each([
    ['the window loses the focus', (a: ReturnType<typeof createAutoSave>) => a.focusLost()],
    [
      'the document becomes hidden',
      (a: ReturnType<typeof createAutoSave>) => {
        vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
        a.visibilityChanged();
      },
    ],
  ])('saves when %s, and sends nothing without a modified file', async (_label, trigger) => {
    const { autoSave, saves, state } = setup({ mode: 'onFocusChange' });
    trigger(autoSave);
    await vi.advanceTimersByTimeAsync(0);
    expect(saves).toHaveLength(1);
    state.modified = false;
    trigger(autoSave);
    await vi.advanceTimersByTimeAsync(0);
    expect(saves).toHaveLength(1);
  });

  it('a document that becomes visible saves nothing; nor does a focus loss in another mode', async () => {
    const { autoSave, saves, state } = setup({ mode: 'onFocusChange' });
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('visible');
    autoSave.visibilityChanged();
    state.mode = 'afterDelay';
    autoSave.focusLost();
    await vi.advanceTimersByTimeAsync(0);
    expect(saves).toEqual([]);
  });
});

describe('one run at a time', () => {
  it('triggers during a run make one more run after it while a file is still modified, none once all is saved', async () => {
    const { autoSave, saves, state } = setup({ mode: 'onFocusChange', saveMs: 300 });
    autoSave.focusLost();
    await vi.advanceTimersByTimeAsync(100);
    // Text typed while the save is on its way: two triggers, one more run.
    autoSave.focusLost();
    autoSave.focusLost();
    await vi.advanceTimersByTimeAsync(500);
    expect(saves).toEqual([0, 300]);
    // A trigger during a run whose save leaves nothing modified adds no run.
    autoSave.focusLost();
    await vi.advanceTimersByTimeAsync(100);
    autoSave.focusLost();
    state.modified = false;
    await vi.advanceTimersByTimeAsync(500);
    expect(saves).toEqual([0, 300, 600]);
  });

  it('after a delay, keys typed while the save was on its way are saved too', async () => {
    const { autoSave, saves } = setup({ mode: 'afterDelay', saveMs: 3000 });
    autoSave.contentChanged();
    await vi.advanceTimersByTimeAsync(1500);
    autoSave.contentChanged();
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves).toEqual([1000, 4000]);
  });

  it('a failed run is logged and the next trigger tries again', async () => {
    const { autoSave, saves } = setup({ mode: 'onFocusChange', fail: true });
    autoSave.focusLost();
    await vi.advanceTimersByTimeAsync(0);
    expect(console.error).toHaveBeenCalledWith('[CodeMain] Auto-save error:', new Error('disk full'));
    autoSave.focusLost();
    await vi.advanceTimersByTimeAsync(0);
    expect(saves).toHaveLength(2);
  });

  it('does nothing without an environment', async () => {
    const { autoSave, saves } = setup({ mode: 'onFocusChange', environmentId: null });
    autoSave.focusLost();
    await vi.advanceTimersByTimeAsync(0);
    expect(saves).toEqual([]);
  });
});

describe('auto-save when the page unloads', () => {
  it.each<[AutoSaveMode, boolean, number]>([
    ['onWindowChange', true, 1],
    ['onWindowChange', false, 0],
    ['onFocusChange', true, 0],
    ['off', true, 0],
  ])('in the %s mode, with a modified file %s, starts %d save(s)', async (mode, modified, count) => {
    const { autoSave, saves } = setup({ mode, modified });
    autoSave.pageUnloading();
    await vi.advanceTimersByTimeAsync(0);
    expect(saves).toHaveLength(count);
  });
});
