// The web view of this page, with the desktop's file drops.
import { internals } from './core';
import { listen, type UnlistenFn } from './event';

export interface DragDropEvent {
  type: 'enter' | 'over' | 'drop' | 'leave';
  paths: string[];
  // Device pixels relative to the web view.
  position: { x: number; y: number };
}

interface DragPayload {
  paths?: string[];
  position?: { x: number; y: number };
}

const DRAG_EVENTS: Array<DragDropEvent['type']> = ['enter', 'over', 'drop', 'leave'];

export class ZelvoWebview {
  readonly label: string;

  constructor(label: string) {
    this.label = label;
  }

  async onDragDropEvent(handler: (event: { payload: DragDropEvent }) => void): Promise<UnlistenFn> {
    const stops: UnlistenFn[] = [];
    try {
      for (const type of DRAG_EVENTS) {
        stops.push(
          await listen<DragPayload>(`zelvo://drag-${type}`, (event) => {
            const payload = event.payload ?? {};
            handler({
              payload: {
                type,
                paths: Array.isArray(payload.paths) ? payload.paths : [],
                position: payload.position ?? { x: 0, y: 0 },
              },
            });
          }),
        );
      }
    } catch (error) {
      stops.forEach((stop) => stop());
      throw error;
    }
    return () => stops.forEach((stop) => stop());
  }
}

export function getCurrentWebview(): ZelvoWebview {
  return new ZelvoWebview(internals().metadata.currentWindow.label);
}
