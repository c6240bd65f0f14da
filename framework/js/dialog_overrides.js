// alert and confirm as native dialogs; confirm answers with a promise of the choice.
window.alert = function (message) {
  window.__ZELVO__.core.invoke('plugin:dialog|message', { message: String(message) }).catch(() => {});
};
window.confirm = function (message) {
  return window.__ZELVO__.core.invoke('plugin:dialog|confirm', { message: String(message) });
};
