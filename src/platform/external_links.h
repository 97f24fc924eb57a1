#pragma once
// Opening a web link outside the game (the menu's social buttons). What opens it (the system browser in
// a window, the log headless, a test double) is installed in the world's ExternalLinks; with nothing
// installed the link is only logged.

#include <memory>
#include <string>

#include "engine/core/result.h"
#include "engine/core/world_system.h"

namespace ff {

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  /// Opens `url`; a failure names the link and why.
  virtual eng::Result open(const std::string& url) = 0;
};

/// The world's link opener. Reached with world.ensureSystem<ExternalLinks>().
class ExternalLinks : public eng::WorldSystem {
 public:
  explicit ExternalLinks(eng::World& world) : WorldSystem(world) {}

  void install(std::unique_ptr<LinkOpener> opener) { opener_ = std::move(opener); }
  LinkOpener* opener() const { return opener_.get(); }

  /// Opens `url` through the installed opener (logged when none is installed or it fails).
  void open(const std::string& url);

 private:
  std::unique_ptr<LinkOpener> opener_;
};

}  // namespace ff
