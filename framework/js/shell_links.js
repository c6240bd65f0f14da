// Links with target "_blank" to web, mail and phone addresses open through the shell set.
function openExternalLinks(event) {
  let element = event.target;
  while (element && element.tagName !== 'A') element = element.parentElement;
  if (!element) return;
  const href = element.href;
  if (!href) return;
  const external = ['http://', 'https://', 'mailto:', 'tel:'].some((prefix) => href.startsWith(prefix));
  if (!external || element.target !== '_blank') return;
  event.preventDefault();
  window.__ZELVO__.core.invoke('plugin:shell|open', { path: href }).catch((e) => console.error(e));
}

function installLinkListener() {
  document.body.addEventListener('click', openExternalLinks);
}

if (document.readyState === 'complete' || document.readyState === 'interactive') {
  installLinkListener();
} else {
  window.addEventListener('DOMContentLoaded', installLinkListener, true);
}
