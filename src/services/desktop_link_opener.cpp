// Opening web links on the desktop.

#include "services/desktop_link_opener.h"

#include <memory>

#include "engine/backend/backend.h"
#include "engine/backend/url_opener.h"
#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"

namespace ff {

namespace {

/// Puts the desktop opener into every world that has none yet (tests install doubles over it).
class DesktopLinksInstaller : public eng::WorldSystem {
 public:
  explicit DesktopLinksInstaller(eng::World& world) : WorldSystem(world) {
    ExternalLinks& slot = world.ensureSystem<ExternalLinks>();
    if (!slot.opener()) slot.install(std::make_unique<DesktopLinkOpener>(world.config().headless));
  }
};

const eng::SystemRegistration<DesktopLinksInstaller> registration(eng::SystemRank::GAME);

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

/// The link as a message may quote it: a refused one can be arbitrarily long.
std::string quoted(const std::string& url) {
  constexpr std::size_t SHOWN = 120;
  return "\"" + (url.size() > SHOWN ? url.substr(0, SHOWN) + "..." : url) + "\"";
}

}  // namespace

std::string linkProblem(const std::string& url) {
  if (url.size() > MAX_LINK_LENGTH)
    return "is " + std::to_string(url.size()) + " characters long; expected at most " + std::to_string(MAX_LINK_LENGTH);
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return "holds a space or control character; expected a web address";
  const bool http = startsWith(url, "http://"), https = startsWith(url, "https://");
  if (!http && !https) return "expected an http or https address";
  if (url.size() == (https ? 8u : 7u)) return "names no host; expected an http or https address";
  return {};
}

eng::Result DesktopLinkOpener::open(const std::string& url) {
  if (std::string problem = linkProblem(url); !problem.empty())
    return eng::Result::failure("link " + quoted(url) + " refused: " + problem);
  handled_.push_back(url);
  // A world with a window but no display behind it (a dummy video driver, as tests run) has no browser
  // to show either.
  if (headless_ || !eng::displayAvailable()) {
    eng::log::info("link (no display, not opened): " + url);
    return eng::Result::success();
  }
  eng::Result opened = eng::openUrl(url);
  if (opened) eng::log::info("link opened: " + url);
  return opened;
}

}  // namespace ff
