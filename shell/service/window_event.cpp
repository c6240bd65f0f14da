/*
 * Filters window events by kind and label: just the destruction of "main" goes on to
 * stop_backend_child, which blocks the caller until the child is reaped.
 */
#include "service/window_event.h"

#include "service/backend_process.h"

namespace quorvel::service {

void handle_window_event(zelvo::Window& window, const zelvo::WindowEvent& event) {
  if (event.kind != zelvo::WindowEventKind::Destroyed || window.label() != "main") return;
  stop_backend_child();
}

}  // namespace quorvel::service
