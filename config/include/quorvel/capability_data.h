// The resolved capability and the permission manifests it was resolved from.
#pragma once

#include <vector>

#include "zelvo/capability.h"
#include "zelvo/context.h"

namespace quorvel {

zelvo::Capability resolved_capability();
std::vector<zelvo::PermissionManifest> permission_manifests();

}  // namespace quorvel
