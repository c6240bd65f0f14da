// A terminal view that connects takes the keyboard, unless the user is typing somewhere else: a field
// of a dialog, an editor, a search box. Another terminal's input does not count: a new terminal opened
// from one takes the keys.
export function typingElsewhere(own: Element | null, active: Element | null = document.activeElement): boolean {
  if (!active || active === document.body || own?.contains(active)) return false;
  if (active.classList.contains('xterm-helper-textarea')) return false;
  if (active.closest('[role="dialog"]')) return true;
  return (active as HTMLElement).isContentEditable || active.matches('input, textarea, select');
}
