// window.__ZELVO__.dialog
window.__ZELVO__.dialog = Object.freeze({
  message: (message, options = {}) =>
    window.__ZELVO__.core.invoke('plugin:dialog|message', { message: String(message), ...options }),
  ask: (message, options = {}) =>
    window.__ZELVO__.core.invoke('plugin:dialog|ask', { message: String(message), ...options }),
  confirm: (message, options = {}) =>
    window.__ZELVO__.core.invoke('plugin:dialog|confirm', { message: String(message), ...options }),
  open: (options = {}) => window.__ZELVO__.core.invoke('plugin:dialog|open', { options }),
  save: (options = {}) => window.__ZELVO__.core.invoke('plugin:dialog|save', { options }),
});
