// The application context built into the program: configuration, package information, assets,
// permission manifests and the resolved capability.
#pragma once

#include "zelvo/context.h"

namespace quorvel {

// Built once per process, on the configuration thread.
zelvo::Context build_app_context();

}  // namespace quorvel
