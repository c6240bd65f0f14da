// window.__ZELVO__.http: the HTTP set has no URL scope, so every fetch through it is refused.
window.__ZELVO__.http = Object.freeze({
  fetch: (input, init = {}) =>
    window.__ZELVO__.core.invoke('plugin:http|fetch', { clientConfig: { url: String(input), method: init.method || 'GET' } }),
});
