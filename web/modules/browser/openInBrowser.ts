import { setActiveModule } from '../host/moduleRegistry';
import { useBrowserStore } from './browserStore';

/** Opens the address in a new browser tab and brings the browser module forward. */
export function openInBrowser(url: string, title?: string): Promise<void> {
  useBrowserStore().openTab(url, title);
  return setActiveModule('browser');
}
