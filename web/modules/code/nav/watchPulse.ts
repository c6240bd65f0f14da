// The explorer's file-watch marker pulses in two steps, flipping once a second. A continuous CSS
// animation makes the web view draw and composite the window on every frame while the marker shows, which
// is most of a core on a software-rendered display; a flip a second costs one frame.
import { onScopeDispose, ref, watch } from 'vue';

export const PULSE_STEP_MS = 1000;

/** True while the marker is dimmed; it flips every step while `on()` holds, and is false otherwise. */
export function useWatchPulse(on: () => boolean) {
  const dimmed = ref(false);
  let timer: ReturnType<typeof setInterval> | undefined;
  const stop = () => {
    clearInterval(timer);
    timer = undefined;
    dimmed.value = false;
  };
  watch(
    on,
    (active) => {
      stop();
      if (active) timer = setInterval(() => (dimmed.value = !dimmed.value), PULSE_STEP_MS);
    },
    { immediate: true },
  );
  onScopeDispose(stop);
  return dimmed;
}
