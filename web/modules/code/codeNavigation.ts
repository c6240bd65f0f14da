// The navigator's place in the layout. Until the explorer is built it shows a placeholder, and it sets
// the store up for the current repository's environment: init with its id, reset without one.
import { defineComponent, h, watch } from 'vue';
import { useGlobalStore } from '../../app/stores/global';
import { placeholderView } from '../placeholderView';
import { useCodeModuleStore } from './codeStore';

const Explorer = placeholderView('CodeNav', 'Explorer');

export const CodeNav = defineComponent({
  name: 'CodeNav',
  setup() {
    const global = useGlobalStore();
    const store = useCodeModuleStore();
    watch(
      () => global.currentRepository?.environmentId,
      (environmentId) => {
        if (environmentId) void store.init(environmentId);
        else store.reset();
      },
      { immediate: true },
    );
    return () => h(Explorer);
  },
});
