// Names of the advertising service's errors.

#include "platform/rewarded_ads.h"

namespace ff {

// Returns string literals, which callers must not free.
const char* adErrorName(AdError error) {
  switch (error) {
    case AdError::Unknown:
      return "Unknown";
    case AdError::NotInitialized:
      return "NotInitialized";
    case AdError::InternalError:
      return "InternalError";
    case AdError::NoFill:
      return "NoFill";
    case AdError::NotReady:
      return "NotReady";
    case AdError::AlreadyShowing:
      return "AlreadyShowing";
    case AdError::VideoPlayerError:
      return "VideoPlayerError";
  }
  // Reached only by a value outside the enumerators, such as a cast number, so the result is never
  // null.
  return "Unknown";
}

}  // namespace ff
