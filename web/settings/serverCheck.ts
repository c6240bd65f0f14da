// Whether the product's remote service answers, as the product account page shows it.
import { computed, ref } from 'vue';
import { checkProductServiceHealth, messageOf } from '../services';

export interface ServerStatus {
  text: string;
  icon: string;
  color: string;
}

export function useServerCheck() {
  const checking = ref(false);
  const error = ref<string | null>(null);
  const connected = ref(false);

  const status = computed<ServerStatus>(() => {
    if (checking.value) return { text: 'Checking...', icon: 'sync', color: 'grey' };
    if (error.value) return { text: 'Connection failed', icon: 'error', color: 'negative' };
    if (connected.value) return { text: 'Connected', icon: 'check_circle', color: 'positive' };
    return { text: 'Unknown', icon: 'help', color: 'grey' };
  });

  async function check(): Promise<void> {
    checking.value = true;
    error.value = null;
    try {
      await checkProductServiceHealth();
      connected.value = true;
    } catch (err) {
      connected.value = false;
      error.value = messageOf(err, 'Connection failed');
    } finally {
      checking.value = false;
    }
  }

  return { checking, error, connected, status, check };
}
