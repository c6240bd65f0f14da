// The context panel's terminal drawer comes with the terminal module's drawer; until then its tab
// shows this named stand-in. The chat history is the chat panel itself.
import { placeholderView } from '../../placeholderView';

export { default as ChatHistoryPanel } from '../../../chat/ChatHistoryPanel.vue';
export const TerminalsPanel = placeholderView('TerminalsPanel', 'Terminals');
