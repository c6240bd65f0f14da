// A menu hands the keyboard back to where it was when it closes. The kit does that as the menu starts
// to close, except when the menu's opening animation had not ended yet (a quick choice): then it hands it
// back only once the closing animation has ended, by which time the choice may have put the keyboard
// somewhere else (a terminal it opened), and takes it from there. For a menu with `no-refocus`, these
// handlers give it back at once, as the menu starts to close, whenever the choice was made.
export interface MenuFocus {
  onBeforeShow: () => void;
  onBeforeHide: () => void;
}

export function useMenuFocus(): MenuFocus {
  let before: HTMLElement | null = null;
  return {
    onBeforeShow: () => {
      before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    },
    onBeforeHide: () => {
      const target = before;
      before = null;
      const active = document.activeElement;
      // A click outside the menu that put the keyboard into what it clicked keeps it there.
      const lost = active === null || active === document.body || active.closest('.q-menu') !== null;
      if (target?.isConnected && lost) target.focus({ preventScroll: true });
    },
  };
}
