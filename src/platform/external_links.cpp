// Opening links through whatever the platform installed.

#include "platform/external_links.h"

#include "engine/core/log.h"

namespace ff {

void ExternalLinks::open(const std::string& url) {
  if (!opener_) {
    eng::log::info("link: " + url);
    return;
  }
  if (eng::Result opened = opener_->open(url); !opened) eng::log::error(opened.error);
}

}  // namespace ff
