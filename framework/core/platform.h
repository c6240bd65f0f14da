// The one platform backend of this build.
#pragma once

#include <memory>

#include "backend.h"
#include "zelvo/result.h"

namespace zelvo::detail {

class AppCore;

// Initialises the toolkit and returns the backend; fails when no display can be opened.
Result<std::unique_ptr<Backend>> make_platform_backend(std::shared_ptr<AppCore> core);

}  // namespace zelvo::detail
