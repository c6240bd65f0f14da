/*
 * Holds a page script that marks the document element, the body and the editable elements with
 * attributes that switch off text assistance. Elements already present are handled once, then a
 * MutationObserver treats nodes added later, including editable descendants of an added subtree.
 */
#include "disable_autocomplete_script.h"

namespace quorvel::shell {

// Setup waits for DOMContentLoaded while the document is loading, because the observer needs
// document.body to exist. Added text nodes are skipped by the nodeType test, since only elements
// (type 1) carry attributes.
const char* const DISABLE_AUTOCOMPLETE_SCRIPT = R"JS((function() {
  function disableAutocomplete(el) {
    if (el && el.setAttribute) {
      el.setAttribute('autocomplete', 'off');
      el.setAttribute('autocorrect', 'off');
      el.setAttribute('autocapitalize', 'off');
      el.setAttribute('spellcheck', 'false');
    }
  }

  var EDITABLE = 'input, textarea, [contenteditable="true"]';

  function isEditable(el) {
    return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' ||
      (el.getAttribute && el.getAttribute('contenteditable') === 'true');
  }

  function setup() {
    disableAutocomplete(document.documentElement);
    disableAutocomplete(document.body);
    document.querySelectorAll(EDITABLE).forEach(disableAutocomplete);

    var observer = new MutationObserver(function(mutations) {
      mutations.forEach(function(mutation) {
        mutation.addedNodes.forEach(function(node) {
          if (node.nodeType !== 1) return;
          if (isEditable(node)) disableAutocomplete(node);
          if (node.querySelectorAll) node.querySelectorAll(EDITABLE).forEach(disableAutocomplete);
        });
      });
    });
    observer.observe(document.body, { childList: true, subtree: true });
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setup);
  } else {
    setup();
  }
})();
)JS";

}  // namespace quorvel::shell
