import { ref, shallowRef } from 'vue';
import { messageOf } from '../../services/errors';

/**
 * One embed's data with its loading flag and error text. Each load runs when asked and only then:
 * a failure stays shown until the next load. An answer that a newer load has overtaken is dropped.
 * An embed loads as soon as it is mounted, so it counts as loading from the start.
 */
export function useEmbedLoad<T>(fetchData: () => Promise<T>, options: { keepDataOnError: boolean }) {
  const data = shallowRef<T | null>(null);
  const loading = ref(true);
  const error = ref<string | null>(null);
  let latest = 0;

  async function load(): Promise<void> {
    const mine = ++latest;
    loading.value = true;
    error.value = null;
    try {
      const result = await fetchData();
      if (mine === latest) data.value = result;
    } catch (failure) {
      if (mine !== latest) return;
      error.value = messageOf(failure, 'Failed to load');
      if (!options.keepDataOnError) data.value = null;
    } finally {
      if (mine === latest) loading.value = false;
    }
  }

  return { data, loading, error, load };
}
