// What of a terminal's input goes to the connection.

// Mouse-motion reports without a button (SGR form, button code 35): the widget sends them for
// every move while a program tracks the mouse, and the shell would echo them.
const MOUSE_MOTION_REPORT = /\x1b\[<35;\d+;\d+[Mm]/g;

export function withoutMouseMotion(data: string): string {
  return data.replace(MOUSE_MOTION_REPORT, '');
}
