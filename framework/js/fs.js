// window.__ZELVO__.fs
(function () {
  const invoke = (cmd, args) => window.__ZELVO__.core.invoke('plugin:fs|' + cmd, args);
  // read_file answers with the file's bytes in base64.
  const bytesOf = (base64) => {
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };
  window.__ZELVO__.fs = Object.freeze({
    exists: (path) => invoke('exists', { path }),
    mkdir: (path, options = {}) => invoke('mkdir', { path, options }),
    readDir: (path) => invoke('read_dir', { path }),
    readFile: (path) => invoke('read_file', { path }).then(bytesOf),
    readTextFile: (path) => invoke('read_text_file', { path }),
  });
})();
