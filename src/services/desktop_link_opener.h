#pragma once
// The desktop's link opener: web links go to the system's browser when the game runs in a window on a
// display, and only to the log otherwise (nobody would see the browser). Anything but a plain http or
// https address is refused, since the links come from stored settings and data.

#include <string>
#include <vector>

#include "platform/external_links.h"

namespace ff {

/// Longest link opened, characters: far above any real web address, short enough for one log line.
inline constexpr std::size_t MAX_LINK_LENGTH = 2048;

class DesktopLinkOpener : public LinkOpener {
 public:
  /// `headless`: write links to the log instead of opening them.
  explicit DesktopLinkOpener(bool headless) : headless_(headless) {}

  eng::Result open(const std::string& url) override;

  /// The links handed on so far (opened, or logged headless), oldest first.
  const std::vector<std::string>& handled() const { return handled_; }

 private:
  bool headless_;
  std::vector<std::string> handled_;
};

/// What is wrong with `url` as a web link to open ("expected an http or https address"), or empty.
std::string linkProblem(const std::string& url);

}  // namespace ff
