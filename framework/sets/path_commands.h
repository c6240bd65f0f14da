// The path set: text operations on POSIX paths and the well-known folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zelvo/app.h"

namespace zelvo::detail {

CommandSet path_set();

std::string path_basename(const std::string& path, const std::string& ext = "");
std::string path_dirname(const std::string& path);
std::string path_extname(const std::string& path);
std::string path_join(const std::vector<std::string>& parts);
std::string path_normalize(const std::string& path);
// The well-known folder by name ("home", "cache", "config", "data", "localData", "temp", "document",
// "download", "desktop", "picture", "audio", "video", "public", "template", "runtime", "appData", ...).
std::optional<std::string> well_known_directory(const std::string& name, const std::string& identifier);

}  // namespace zelvo::detail
