// window.__ZELVO__.shell
window.__ZELVO__.shell = Object.freeze({
  open: (path, openWith) => window.__ZELVO__.core.invoke('plugin:shell|open', { path, with: openWith }),
});
