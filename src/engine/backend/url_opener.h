#pragma once
// Hands a link to the system's browser (or whatever the desktop opens it with). The one place above the
// SDL backend that may open something outside the program.

#include <string>

#include "engine/core/result.h"

namespace eng {

/// Asks the system to open `url`; returns at once. Fails, naming the link and the system's reason,
/// when the system refuses it. Does not check what kind of link it is: callers decide what they open.
Result openUrl(const std::string& url);

}  // namespace eng
