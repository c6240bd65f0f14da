// Stops the service child when the window "main" is destroyed.
#pragma once

#include "zelvo/window.h"

namespace quorvel::service {

void handle_window_event(zelvo::Window& window, const zelvo::WindowEvent& event);

}  // namespace quorvel::service
