// The window this page lives in.
import { internals, invoke } from './core';
import { listen, type EventCallback, type UnlistenFn } from './event';

export class ZelvoWindow {
  readonly label: string;

  constructor(label: string) {
    this.label = label;
  }

  close(): Promise<void> {
    return invoke<void>('plugin:window|close', { label: this.label });
  }

  title(): Promise<string> {
    return invoke<string>('plugin:window|title', { label: this.label });
  }

  isMaximized(): Promise<boolean> {
    return invoke<boolean>('plugin:window|is_maximized', { label: this.label });
  }

  listen<T>(name: string, handler: EventCallback<T>): Promise<UnlistenFn> {
    return listen<T>(name, handler);
  }
}

export function getCurrentWindow(): ZelvoWindow {
  return new ZelvoWindow(internals().metadata.currentWindow.label);
}

export async function getAllWindows(): Promise<ZelvoWindow[]> {
  const labels = await invoke<string[]>('plugin:window|get_all_windows');
  return labels.map((label) => new ZelvoWindow(label));
}
