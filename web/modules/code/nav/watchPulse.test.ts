import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import { PULSE_FLIPS, PULSE_STEP_MS, useWatchPulse } from './watchPulse';

// A watched flag, a change source, and the dimmed state seen after every step.
function setup(watching = false) {
  const on = ref(watching);
  const listeners = new Set<() => void>();
  const scope = effectScope();
  const dimmed = scope.run(() =>
    useWatchPulse(
      () => on.value,
      (listener) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    ),
  )!;
  const change = () => listeners.forEach((listener) => listener());
  const steps = (count: number) => {
    const seen: boolean[] = [];
    for (let i = 0; i < count; i++) {
      vi.advanceTimersByTime(PULSE_STEP_MS);
      seen.push(dimmed.value);
    }
    return seen;
  };
  return { on, dimmed, change, steps, scope, listeners };
}

const pulse = (flips: number) => Array.from({ length: flips }, (_, i) => i % 2 === 0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('file-watch marker pulse', () => {
  it('pulses when the watch begins, then stays lit with no timer left', async () => {
    const { on, steps } = setup();
    expect(steps(3)).toEqual([false, false, false]);
    on.value = true;
    await nextTick();
    expect(steps(PULSE_FLIPS + 4)).toEqual([...pulse(PULSE_FLIPS), false, false, false, false]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('pulses again after a change, lengthened by changes during a pulse and ending lit', () => {
    const { change, steps } = setup(true);
    steps(PULSE_FLIPS);
    change();
    expect(steps(PULSE_FLIPS)).toEqual(pulse(PULSE_FLIPS));
    change();
    expect(steps(3)).toEqual([true, false, true]);
    // Dimmed when the change comes: the pulse runs its full length from here and one step more.
    change();
    expect(steps(PULSE_FLIPS + 2)).toEqual([false, ...pulse(PULSE_FLIPS), false]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('holds still while nothing is watched, and stops lit when the watch ends mid-pulse', async () => {
    const { on, dimmed, change, steps } = setup(true);
    steps(1);
    expect(dimmed.value).toBe(true);
    on.value = false;
    await nextTick();
    expect(dimmed.value).toBe(false);
    change();
    expect(steps(PULSE_FLIPS)).toEqual(Array(PULSE_FLIPS).fill(false));
    expect(vi.getTimerCount()).toBe(0);
  });

  it('lets go of its timer and its listener when its component goes', () => {
    const { scope, listeners, dimmed } = setup(true);
    scope.stop();
    expect([listeners.size, vi.getTimerCount(), dimmed.value]).toEqual([0, 0, false]);
  });
});
