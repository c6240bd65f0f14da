// The context panel's terminal drawer and chat history come with the terminal and chat-history
// modules; until then their tabs show these named stand-ins.
import { placeholderView } from '../../placeholderView';

export const TerminalsPanel = placeholderView('TerminalsPanel', 'Terminals');
export const ChatHistoryPanel = placeholderView('ChatHistoryPanel', 'Chat History');
