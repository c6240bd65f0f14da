// The application context: everything the framework needs that the build put into the program.
#pragma once

#include <string>
#include <vector>

#include "zelvo/assets.h"
#include "zelvo/capability.h"
#include "zelvo/window.h"

namespace zelvo {

struct SemVer {
  int major = 0;
  int minor = 0;
  int patch = 0;
  std::string pre;
  std::string build;
  std::string to_string() const;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;  // short package name
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  bool global_api = true;
  std::string csp;  // empty: no policy header
  std::string dev_url;
  std::string frontend_dist;
  bool shell_open = false;  // the shell set's "open" setting
  std::vector<std::string> bundle_icons;
  std::string minimum_macos;
};

struct PermissionManifest {
  std::string set;                       // "core:window", "dialog", ...
  std::vector<std::string> permissions;  // identifiers
};

struct Context {
  Config config;
  PackageInfo package;
  AssetTable assets;
  Icon default_icon;
  std::vector<PermissionManifest> manifests;
  Capability capability;
  // Global API scripts, injected in order into every page of our scheme (core first).
  std::vector<std::string> global_scripts;
};

// The shell-open pattern of the "open" setting: mailto:, tel:, http:// or https://, a word character,
// then at least one more character.
bool shell_open_allowed(std::string_view url);

}  // namespace zelvo
