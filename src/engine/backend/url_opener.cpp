// Opening links through SDL.

#include "engine/backend/url_opener.h"

#include <SDL.h>

namespace eng {

Result openUrl(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) return Result::failure("link " + url + " cannot be opened: " + SDL_GetError());
  return Result::success();
}

}  // namespace eng
