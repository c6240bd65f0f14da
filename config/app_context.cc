/*
 * Fills one zelvo::Context with the program's fixed settings and returns it by value. The window
 * comes from a local helper, the page and icon from the embedded asset functions, and the
 * manifests and capability from capability_data.cc, where both are built from the same command
 * table.
 */
#include "quorvel/app_context.h"

#include "quorvel/asset_table.h"
#include "quorvel/capability_data.h"
#include "zelvo/global_api.h"

namespace quorvel {

namespace {

zelvo::WindowConfig main_window() {
  zelvo::WindowConfig window;
  window.label = "main";
  window.create = true;
  window.url = zelvo::WindowUrl::app("index.html");
  window.title = "Quorvel";
  window.size = {1400, 900};
  window.min_size = zelvo::Size{800, 600};
  window.center = true;
  window.maximized = true;
  return window;
}

}  // namespace

zelvo::Context build_app_context() {
  zelvo::Context context;
  zelvo::Config& config = context.config;
  config.product_name = "Quorvel";
  config.version = "0.1.0";
  config.identifier = "dev.quorvel.desktop";
  config.windows = {main_window()};
  config.global_api = true;
  config.csp = "";  // pages are served without a policy header
  config.dev_url = "http://localhost:9000/";
  config.frontend_dist = "../dist/spa";
  config.shell_open = true;
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};
  config.minimum_macos = "10.13";

  // Name and version are also set in the config above, the version there as text. The two copies
  // are independent, so change them together; context_test.cc expects "0.1.0" from both.
  context.package.name = "Quorvel";
  context.package.version = zelvo::SemVer{0, 1, 0, "", ""};
  context.package.authors = "Quorvel";
  context.package.description = "Collaborative Development Environment";
  context.package.crate_name = "quorvel";

  context.assets = embedded_asset_table();
  context.default_icon = default_window_icon();
  context.manifests = permission_manifests();
  context.capability = resolved_capability();
  context.global_scripts = zelvo::global_api_scripts();
  return context;
}

}  // namespace quorvel
