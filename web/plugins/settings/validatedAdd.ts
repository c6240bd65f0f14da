// Adding a plugin source on the Plugins page: validate it, show the result, and add what the user
// confirms.
import { ref } from 'vue';
import { messageOf } from '../../services/errors';
import { loadPlugin } from '../loader/load';
import type { PluginEntry } from '../types';
import type { ValidationResult } from './presentation';

/** A validation shown in a result card, and the add that its button confirms. */
export function useValidatedAdd() {
  const result = ref<ValidationResult | null>(null);
  const validating = ref(false);
  const adding = ref(false);

  async function validate(run: () => Promise<ValidationResult>): Promise<void> {
    result.value = null;
    validating.value = true;
    try {
      result.value = await run();
    } catch (error) {
      result.value = { valid: false, error: messageOf(error, 'Validation failed') };
    } finally {
      validating.value = false;
    }
  }

  /**
   * Adds the entry and loads it, the user having confirmed it; then `done` empties the inputs.
   * An add the store refuses (already added, or a taken id) leaves everything as it is; one that
   * fails shows its reason in place of the validation.
   */
  async function confirm(add: () => Promise<PluginEntry | null>, done: () => void): Promise<void> {
    adding.value = true;
    try {
      let entry: PluginEntry | null;
      try {
        entry = await add();
      } catch (error) {
        result.value = { valid: false, error: messageOf(error, 'Failed to add plugin') };
        return;
      }
      if (!entry) return;
      await loadPlugin(entry, { confirmed: true });
      result.value = null;
      done();
    } finally {
      adding.value = false;
    }
  }

  return { result, validating, adding, validate, confirm };
}
