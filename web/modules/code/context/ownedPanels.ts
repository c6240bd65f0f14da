// The context panel's terminal drawer and chat history come from the modules that own them. The chat
// history is loaded when its tab is first shown.
import { defineAsyncComponent } from 'vue';

export const ChatHistoryPanel = defineAsyncComponent(() => import('../../../chat/ChatHistoryPanel.vue'));
export { default as TerminalsPanel } from '../../terminal/drawer/TerminalsPanel.vue';
