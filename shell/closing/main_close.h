// The close question wired to the application: the window manager's close of "main" and the menu's Quit
// ask the page first, and `answer_close_request` brings the page's later answer.
#pragma once

#include "zelvo/app.h"
#include "zelvo/window.h"

namespace quorvel::shell {

// Set-up: from now on Quit asks the page in "main" before the application ends.
void install_main_close_question(zelvo::AppHandle& app);

// Window events: a close request of "main" is held while the page is asked.
void hold_main_close_request(zelvo::Window& window, const zelvo::WindowEvent& event);

// The page's answer once the user chose: true lets the window (or the application) go.
void answer_main_close(bool close);

}  // namespace quorvel::shell
