// True inside the desktop shell: its framework puts the global object __ZELVO__ on the window.
export function isZelvo(): boolean {
  return typeof window !== 'undefined' && '__ZELVO__' in window;
}
