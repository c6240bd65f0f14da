// Page events across the application's windows.
import { internals, invoke } from './core';

export interface Event<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: Event<T>) => void;
export type UnlistenFn = () => void;

// Listens for an event raised in any window (emit) or in this one (emitTo).
export async function listen<T>(name: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const page = internals();
  const callbackId = page.listen(name, handler as (event: unknown) => void);
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', { event: name, handler: callbackId });
  } catch (error) {
    page.unlisten(name, callbackId);
    throw error;
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    page.unlisten(name, callbackId);
    invoke('plugin:event|unlisten', { event: name, eventId }).catch(() => undefined);
  };
}

export async function once<T>(name: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const unlisten = await listen<T>(name, (event) => {
    unlisten();
    handler(event);
  });
  return unlisten;
}

// Raises the event in every window that listens to it.
export async function emit(name: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit', { event: name, payload: payload ?? null });
}

// Raises the event in the window with this label only.
export async function emitTo(label: string, name: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit_to', { target: label, event: name, payload: payload ?? null });
}
