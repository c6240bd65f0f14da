// The script that turns off auto-complete, auto-correction, auto-capitalisation and spell checking in "main".
#pragma once

namespace quorvel::shell {

extern const char* const DISABLE_AUTOCOMPLETE_SCRIPT;

}  // namespace quorvel::shell
