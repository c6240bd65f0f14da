/*
 * Returns the page scripts as strings of their own, with the core script first in the list.
 */
#include "zelvo/global_api.h"

#include "embedded_scripts.h"

namespace zelvo {

std::vector<std::string> global_api_scripts() {
  return {std::string(scripts::kCore), std::string(scripts::kDialog),  std::string(scripts::kFs),
          std::string(scripts::kHttp), std::string(scripts::kProcess), std::string(scripts::kShell)};
}

}  // namespace zelvo
