// The native message channel of the command bridge. This script runs in a script world of its own and
// only in the top frame of our pages, so no frame of another origin, and no script of the page's own
// world, can post to the channel directly. The page's core interface reaches it through events on the
// document, which other frames cannot dispatch.
(function () {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zelvoIpc;
  if (!channel) return;
  document.addEventListener('zelvo-bridge-message', (event) => {
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    if (!request || typeof request.id !== 'number') return;
    event.preventDefault(); // tells the sender that the channel took it
    const answer = (reply) => {
      const detail = JSON.stringify({ id: request.id, reply });
      document.dispatchEvent(new CustomEvent('zelvo-bridge-reply', { detail }));
    };
    Promise.resolve()
      .then(() => channel.postMessage(request.message))
      .then(answer, (error) => answer({ ok: false, payload: String(error) }));
  });
})();
