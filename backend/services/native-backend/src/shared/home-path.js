// A leading "~" in a path from the page is the service's own $HOME ("~user" is not expanded).
import path from 'node:path';

export function expandHome(home, p) {
  if (p === '~') return home;
  return p.startsWith('~/') ? path.join(home, p.slice(2)) : p;
}
