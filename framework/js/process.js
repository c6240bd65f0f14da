// window.__ZELVO__.process
window.__ZELVO__.process = Object.freeze({
  exit: (code = 0) => window.__ZELVO__.core.invoke('plugin:process|exit', { code }),
  relaunch: () => window.__ZELVO__.core.invoke('plugin:process|restart'),
});
