// The core interface of window.__ZELVO__: the command bridge and the page side of page events.
// Runs inside a closure that defines __ZELVO_KEY__ (the per-launch invoke key) and __ZELVO_WINDOW__.
const handlers = new Map(); // callback id -> function
const eventHandlers = new Map(); // event name -> Set of callback ids
let nextCallbackId = 1;

function transformCallback(callback, once = false) {
  const id = nextCallbackId++;
  handlers.set(id, (payload) => {
    if (once) handlers.delete(id);
    return callback(payload);
  });
  return id;
}

function unregisterCallback(id) {
  handlers.delete(id);
}

function errorText(value) {
  if (typeof value === 'string') return value;
  if (value && typeof value.message === 'string') return value.message;
  return String(value);
}

// Windows that a page opens share its injected scripts, so the label is asked for once, synchronously,
// from the native side, which knows the requesting view.
let cachedLabel = null;
function currentLabel() {
  if (cachedLabel !== null) return cachedLabel;
  try {
    const request = new XMLHttpRequest();
    request.open('POST', 'ipc://localhost/__zelvo_window', false);
    request.setRequestHeader('Zelvo-Invoke-Key', __ZELVO_KEY__);
    request.send('{}');
    if (request.status === 200) cachedLabel = JSON.parse(request.responseText);
  } catch (_) {
    // fall through to the label the script was made for
  }
  if (cachedLabel === null) cachedLabel = __ZELVO_WINDOW__;
  return cachedLabel;
}

function invokeByMessage(cmd, args) {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zelvoIpc;
  if (!channel) return Promise.reject('the command bridge is not available');
  return channel.postMessage({ cmd, args, key: __ZELVO_KEY__, label: currentLabel() }).then((reply) => {
    if (reply && reply.ok) return reply.payload;
    throw reply ? reply.payload : 'the command bridge gave no answer';
  });
}

async function invoke(cmd, args = {}) {
  if (typeof cmd !== 'string' || cmd.length === 0) throw 'invalid command name';
  const body = JSON.stringify(args === undefined || args === null ? {} : args);
  let response;
  try {
    response = await fetch('ipc://localhost/' + encodeURIComponent(cmd), {
      method: 'POST',
      body,
      headers: { 'Content-Type': 'application/json', 'Zelvo-Invoke-Key': __ZELVO_KEY__ },
    });
  } catch (_) {
    // The scheme request itself failed: send the same request as a message to the native side.
    return invokeByMessage(cmd, JSON.parse(body));
  }
  const text = await response.text();
  let value = null;
  if (text.length > 0) {
    try {
      value = JSON.parse(text);
    } catch (_) {
      value = text;
    }
  }
  if (response.ok) return value;
  throw errorText(value);
}

function listenNative(event, handler) {
  let ids = eventHandlers.get(event);
  if (!ids) eventHandlers.set(event, (ids = new Set()));
  const id = transformCallback(handler);
  ids.add(id);
  return id;
}

function unlistenNative(event, id) {
  const ids = eventHandlers.get(event);
  if (ids) ids.delete(id);
  unregisterCallback(id);
}

function runCallback(id, payload) {
  const handler = handlers.get(id);
  if (!handler) return;
  try {
    handler(payload);
  } catch (e) {
    console.error('[Zelvo] callback failed:', e);
  }
}

// The native file chooser cannot tell whether the input asks for a folder; remember the last file input
// that was clicked (directly or through element.click()).
let folderChooser = false;
document.addEventListener(
  'click',
  (event) => {
    const input = event.target;
    if (input && input.tagName === 'INPUT' && input.type === 'file') {
      folderChooser = !!input.webkitdirectory || input.hasAttribute('webkitdirectory');
    }
  },
  true,
);

function dispatchEvent(event, payload) {
  const ids = eventHandlers.get(event);
  if (!ids) return;
  for (const id of Array.from(ids)) {
    const handler = handlers.get(id);
    if (!handler) continue;
    try {
      handler({ event, id, payload });
    } catch (e) {
      console.error('[Zelvo] event handler failed:', e);
    }
  }
}

Object.defineProperty(window, '__ZELVO_INTERNALS__', {
  value: Object.freeze({
    dispatchEvent,
    runCallback,
    fileChooserWantsFolder: () => folderChooser,
    listen: listenNative,
    unlisten: unlistenNative,
    metadata: Object.freeze({ currentWindow: Object.freeze({ get label() { return currentLabel(); } }) }),
  }),
  writable: false,
  configurable: false,
});

const zelvo = { core: Object.freeze({ invoke, transformCallback, unregisterCallback }) };
Object.defineProperty(window, '__ZELVO__', { value: zelvo, writable: false, configurable: false });
