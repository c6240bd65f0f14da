/*
 * Formats version numbers as text and tests whether an address may be opened through the shell.
 */
#include "zelvo/context.h"

#include <regex>

namespace zelvo {

std::string SemVer::to_string() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) text += "-" + pre;
  if (!build.empty()) text += "+" + build;
  return text;
}

bool shell_open_allowed(std::string_view url) {
  // The closing .+ needs one more character: "tel:1" fails, "tel:12" passes.
  static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  return std::regex_search(url.begin(), url.end(), pattern);
}

}  // namespace zelvo
