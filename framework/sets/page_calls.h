// Scripts the sets evaluate in a page to hand data back to it.
#pragma once

#include <string>

#include "../core/app_core.h"

namespace zelvo::detail {

// Calls the page callback registered with transformCallback(id) in the window. Any thread.
void call_page_callback(const std::shared_ptr<AppCore>& core, const std::string& label, long long id,
                        const Json& payload);

}  // namespace zelvo::detail
