// The title a loaded frame gives its tab. A page of another origin cannot be read: reading its
// document throws (its contentDocument is merely null), and the tab is named by its host.
import { hostNameOf } from './addresses';

export function frameTitle(frame: HTMLIFrameElement, url: string): string | null {
  try {
    const title = frame.contentWindow?.document?.title;
    return title ? title : null;
  } catch {
    return hostNameOf(url);
  }
}
