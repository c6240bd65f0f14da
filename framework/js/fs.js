// window.__ZELVO__.fs
(function () {
  const invoke = (cmd, args) => window.__ZELVO__.core.invoke('plugin:fs|' + cmd, args);
  window.__ZELVO__.fs = Object.freeze({
    exists: (path) => invoke('exists', { path }),
    mkdir: (path, options = {}) => invoke('mkdir', { path, options }),
    readDir: (path) => invoke('read_dir', { path }),
    readFile: (path) => invoke('read_file', { path }).then((bytes) => new Uint8Array(bytes)),
    readTextFile: (path) => invoke('read_text_file', { path }),
  });
})();
