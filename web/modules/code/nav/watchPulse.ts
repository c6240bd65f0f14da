// The explorer's file-watch marker pulses in two steps, flipping once a second, when the watch begins and
// for a few seconds after each batch of changes it reports; in between it stays lit. A continuous CSS
// animation makes the web view draw and composite the window on every frame while the marker shows, which
// is most of a core on a software-rendered display, and even a flip a second keeps both of the web view's
// processes waking: an idle window with a watched repository then costs more than the window itself.
import { onScopeDispose, ref, watch } from 'vue';

export const PULSE_STEP_MS = 1000;
/** Flips after the watch begins or a change arrives: three dim, three lit. */
export const PULSE_FLIPS = 6;

/**
 * True while the marker is dimmed. While `on()` holds it pulses for `PULSE_FLIPS` steps when `on()`
 * turns true and whenever `onChange` calls its listener (a change during a pulse lengthens it); it is
 * false otherwise. `onChange` subscribes a listener and returns its removal.
 */
export function useWatchPulse(on: () => boolean, onChange: (listener: () => void) => () => void) {
  const dimmed = ref(false);
  let timer: ReturnType<typeof setInterval> | undefined;
  let flipsLeft = 0;

  const stop = () => {
    clearInterval(timer);
    timer = undefined;
    flipsLeft = 0;
    dimmed.value = false;
  };
  const flip = () => {
    dimmed.value = !dimmed.value;
    // Ends lit: a pulse lengthened while dimmed takes one more step.
    if (--flipsLeft <= 0 && !dimmed.value) stop();
  };
  const pulse = () => {
    if (!on()) return;
    flipsLeft = PULSE_FLIPS;
    timer ??= setInterval(flip, PULSE_STEP_MS);
  };

  watch(
    on,
    (active) => {
      stop();
      if (active) pulse();
    },
    { immediate: true },
  );
  const removeListener = onChange(pulse);
  onScopeDispose(() => {
    removeListener();
    stop();
  });
  return dimmed;
}
