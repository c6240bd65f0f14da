// The HTTP set. Its scope lists no address, so every request is refused before anything is sent.
#include "zelvo/sets.h"

namespace zelvo::sets {

CommandSet http() {
  CommandSet set;
  set.name = "http";
  set.handle = [](AppHandle&, const std::string& command, Invoke& invoke) {
    if (command == "fetch") {
      std::string url;
      if (invoke.args().contains("clientConfig") && invoke.args()["clientConfig"].is_object()) {
        url = invoke.args()["clientConfig"].value("url", "");
      }
      return invoke.reject("url not allowed on the configured scope: " + url);
    }
    if (command == "fetch_cancel" || command == "fetch_send" || command == "fetch_read_body") {
      return invoke.reject("no such request");
    }
    invoke.reject("Command " + invoke.command() + " not found");
  };
  return set;
}

}  // namespace zelvo::sets
