/*
 * Hands a payload to a numbered page callback by posting a script to the core.
 */
#include "page_calls.h"

namespace zelvo::detail {

void call_page_callback(const std::shared_ptr<AppCore>& core, const std::string& label, long long id,
                        const Json& payload) {
  // The leading test makes the call a no-op in documents without the internals object.
  std::string script = "window.__ZELVO_INTERNALS__ && window.__ZELVO_INTERNALS__.runCallback(" +
                       std::to_string(id) + ", " + script_literal(payload) + ");";
  core->post([core, label, script] { (void)core->backend().eval(label, script); });
}

}  // namespace zelvo::detail
