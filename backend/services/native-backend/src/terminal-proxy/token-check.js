// Asks the service, over the IPC channel to it, whether a terminal token is valid.
const ANSWER_TIMEOUT_MS = 5000;

export function createTokenCheck(channel = process) {
  let nextId = 1;
  const pending = new Map(); // id -> resolve
  channel.on('message', (msg) => {
    if (!msg || msg.type !== 'token-result') return;
    const resolve = pending.get(msg.id);
    pending.delete(msg.id);
    resolve?.(msg.valid === true);
  });
  return function isValidToken(token) {
    if (typeof token !== 'string' || token === '' || !channel.connected) return Promise.resolve(false);
    const id = nextId++;
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        pending.delete(id);
        resolve(false);
      }, ANSWER_TIMEOUT_MS);
      pending.set(id, (valid) => {
        clearTimeout(timer);
        resolve(valid);
      });
      channel.send({ type: 'token-check', id, token });
    });
  };
}
