#pragma once

#include <nlohmann/json.hpp>

namespace zelvo {
using Json = nlohmann::json;
}
