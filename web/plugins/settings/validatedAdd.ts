// Adding a plugin source on the Plugins page: validate it, show the result, and add what the user
// confirms. The result belongs to what was validated (an address and branch, or a folder): an edit
// of the inputs drops it, and its button adds what was validated, not what the inputs hold then.
import { computed, ref, shallowRef } from 'vue';
import { messageOf } from '../../services/errors';
import { loadPlugin } from '../loader/load';
import { usePluginsStore } from '../stores/plugins';
import type { PluginEntry } from '../types';
import type { ValidationResult } from './presentation';

/** A validation of `Subject` shown in a result card, and the add that its button confirms. */
export function useValidatedAdd<Subject>() {
  const checked = shallowRef<{ subject: Subject; result: ValidationResult } | null>(null);
  const result = computed(() => checked.value?.result ?? null);
  const validating = ref(false);
  const adding = ref(false);
  // Counts validations and edits: an answer for inputs edited since it was asked for is dropped.
  let turn = 0;

  async function validate(subject: Subject, run: () => Promise<ValidationResult>): Promise<void> {
    const mine = ++turn;
    checked.value = null;
    validating.value = true;
    let answer: ValidationResult;
    try {
      answer = await run();
    } catch (error) {
      answer = { valid: false, error: messageOf(error, 'Validation failed') };
    }
    if (mine !== turn) return;
    validating.value = false;
    checked.value = { subject, result: answer };
  }

  /** The inputs changed: what was validated is no longer what they hold. */
  function clear(): void {
    turn++;
    validating.value = false;
    checked.value = null;
  }

  /**
   * Adds what was validated and loads it, the user having confirmed it; then `done` empties the
   * inputs. Only the bundle the validation read is recorded as confirmed, so a bundle changed since
   * (or one that could not be read then) does not run until the plugin is reloaded. An add the
   * store refuses (already added, or a taken id) leaves everything as it is; one that fails shows
   * its reason in place of the validation.
   */
  async function confirm(add: (subject: Subject) => Promise<PluginEntry | null>, done: () => void): Promise<void> {
    const current = checked.value;
    if (!current?.result.valid || adding.value) return;
    adding.value = true;
    try {
      let entry: PluginEntry | null;
      try {
        entry = await add(current.subject);
      } catch (error) {
        if (checked.value === current) {
          checked.value = { subject: current.subject, result: { valid: false, error: messageOf(error, 'Failed to add plugin') } };
        }
        return;
      }
      if (!entry) return;
      if (current.result.bundleHash) void usePluginsStore().setBundleHash(entry.id, current.result.bundleHash);
      await loadPlugin(entry);
      if (checked.value === current) clear();
      done();
    } finally {
      adding.value = false;
    }
  }

  return { result, validating, adding, validate, clear, confirm };
}
