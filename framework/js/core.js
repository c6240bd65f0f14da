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

// A synchronous request to the native side, for what a call must know before it returns. Answers
// { value } or null when the request fails.
function askNative(name, body) {
  try {
    const request = new XMLHttpRequest();
    request.open('POST', 'ipc://localhost/' + name, false);
    request.setRequestHeader('Zelvo-Invoke-Key', __ZELVO_KEY__);
    request.send(JSON.stringify(body));
    if (request.status === 200) return { value: JSON.parse(request.responseText) };
  } catch (_) {
    // the caller decides what a failure means
  }
  return null;
}

// Windows that a page opens share its injected scripts, so the label is asked for once, synchronously,
// from the native side, which knows the requesting view.
let cachedLabel = null;
function currentLabel() {
  if (cachedLabel !== null) return cachedLabel;
  const answer = askNative('__zelvo_window', {});
  cachedLabel = answer && typeof answer.value === 'string' ? answer.value : __ZELVO_WINDOW__;
  return cachedLabel;
}

// The fallback channel lives in a script world of its own that only our top frame has (bridge_world.js);
// the page reaches it through events on its own document.
const pendingMessages = new Map(); // message id -> { resolve, reject }
let nextMessageId = 1;
document.addEventListener('zelvo-bridge-reply', (event) => {
  let answer;
  try {
    answer = JSON.parse(event.detail);
  } catch (_) {
    return;
  }
  const pending = answer && pendingMessages.get(answer.id);
  if (!pending) return;
  pendingMessages.delete(answer.id);
  const reply = answer.reply;
  if (reply && reply.ok) pending.resolve(reply.payload);
  else pending.reject(reply ? reply.payload : 'the command bridge gave no answer');
});

function invokeByMessage(cmd, args) {
  return new Promise((resolve, reject) => {
    const id = nextMessageId++;
    pendingMessages.set(id, { resolve, reject });
    const message = { cmd, args, key: __ZELVO_KEY__, label: currentLabel() };
    const detail = JSON.stringify({ id, message });
    const taken = !document.dispatchEvent(new CustomEvent('zelvo-bridge-message', { detail, cancelable: true }));
    if (!taken) {
      pendingMessages.delete(id);
      reject('the command bridge is not available');
    }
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

// window.open of an address of our scheme makes a window only with a ticket that the native side hands
// to this page: the web view does not say which frame asked, and frames of other origins get none.
// Every other address goes to the web view as it is.
const openNatively = window.open;
function isOurAddress(url) {
  return url.protocol === 'zelvo:' && url.host === 'localhost';
}
window.open = function open(url, target, features) {
  let address = null;
  if (url !== undefined && url !== null && String(url) !== '') {
    try {
      address = new URL(String(url), document.baseURI);
    } catch (_) {
      address = null;
    }
  }
  if (!address || !isOurAddress(address)) return openNatively.call(window, url, target, features);
  askNative('__zelvo_open_window', { url: address.href, target: target === undefined ? '' : String(target) });
  return openNatively.call(window, address.href, target, features);
};

// A primary-button press on an element marked data-zelvo-drag-region moves the window, as its title bar
// would; a press on a control inside the region stays the control's.
const DRAG_REGION = '[data-zelvo-drag-region]';
const REGION_CONTROLS = 'button, a[href], input, select, textarea, [role="button"], [data-zelvo-no-drag]';
document.addEventListener('mousedown', (event) => {
  const target = event.target;
  if (event.button !== 0 || !(target instanceof Element)) return;
  const region = target.closest(DRAG_REGION);
  if (!region) return;
  const control = target.closest(REGION_CONTROLS);
  if (control && region.contains(control)) return;
  event.preventDefault(); // no text selection while the window moves
  fetch('ipc://localhost/__zelvo_drag_window', {
    method: 'POST',
    body: '{}',
    headers: { 'Content-Type': 'application/json', 'Zelvo-Invoke-Key': __ZELVO_KEY__ },
  }).catch(() => undefined);
});

// The web view's own clipboard access is off: it would be open to every frame of the page, those of
// other origins included. Our page reads and writes the clipboard through the native side instead.
function clipboardCall(name, body) {
  return fetch('ipc://localhost/' + name, {
    method: 'POST',
    body: JSON.stringify(body),
    headers: { 'Content-Type': 'application/json', 'Zelvo-Invoke-Key': __ZELVO_KEY__ },
  }).then(async (response) => {
    const value = await response.json().catch(() => null);
    if (response.ok) return value;
    throw new DOMException(errorText(value), 'NotAllowedError');
  });
}
if (window.navigator.clipboard) {
  Object.defineProperties(window.navigator.clipboard, {
    readText: { value: () => clipboardCall('__zelvo_clipboard_read', {}), configurable: true },
    writeText: {
      value: (text) => clipboardCall('__zelvo_clipboard_write', { text: String(text) }).then(() => undefined),
      configurable: true,
    },
  });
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

// The native chooser hands WebKit a chosen folder's files one by one, so that none is left out, and
// names first where each sits in the folder ("<folder>/<path>"). The file input that takes them next
// gives each file that webkitRelativePath, before the page's own listeners run.
let chosenFolder = null;
function placeChosenFiles(event) {
  const input = event.target;
  if (!chosenFolder || !input || input.tagName !== 'INPUT' || input.type !== 'file') return;
  const paths = chosenFolder;
  chosenFolder = null;
  const files = input.files;
  if (!files || files.length !== paths.length) return;
  for (let i = 0; i < files.length; i++) {
    Object.defineProperty(files[i], 'webkitRelativePath', { value: paths[i], configurable: true });
  }
}
document.addEventListener('input', placeChosenFiles, true);
document.addEventListener('change', placeChosenFiles, true);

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
    folderChosen: (paths) => {
      chosenFolder = Array.isArray(paths) ? paths.map(String) : null;
    },
    listen: listenNative,
    unlisten: unlistenNative,
    metadata: Object.freeze({ currentWindow: Object.freeze({ get label() { return currentLabel(); } }) }),
  }),
  writable: false,
  configurable: false,
});

const zelvo = { core: Object.freeze({ invoke, transformCallback, unregisterCallback }) };
Object.defineProperty(window, '__ZELVO__', { value: zelvo, writable: false, configurable: false });
