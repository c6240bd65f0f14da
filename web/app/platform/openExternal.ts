import { isZelvo } from './shellDetection';

// Opens a URL in the system's default application inside the shell, else in a new tab.
export async function openExternal(url: string): Promise<void> {
  if (isZelvo()) {
    try {
      const shell = await import('@zelvo/api/shell/index');
      await shell.open(url);
      return;
    } catch (error) {
      console.error('Failed to open URL via Zelvo:', error);
    }
  }
  window.open(url, '_blank');
}
