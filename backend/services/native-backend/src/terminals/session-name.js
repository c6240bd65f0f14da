// The shown name of a terminal session, kept with its tmux session so that every page finds it
// again. tmux holds it percent-encoded: no character of a name can then end a tmux command (an
// argument ending in ";") or read as a format ("#{...}").
const MAX_NAME_LENGTH = 200;
const CONTROL_CHARACTER = /\p{Cc}/u;

export function isSessionName(name) {
  return typeof name === 'string' && name.trim() !== '' && name.length <= MAX_NAME_LENGTH && !CONTROL_CHARACTER.test(name);
}

export const encodeSessionName = (name) => encodeURIComponent(name);

// "" for a value that is no encoded name.
export function decodeSessionName(stored) {
  try {
    const name = decodeURIComponent(stored);
    return isSessionName(name) ? name : '';
  } catch {
    return '';
  }
}
