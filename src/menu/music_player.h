#pragma once
// Background music: plays its clip in a loop in the music group while it is enabled. The music is the
// world's, not the scene's: when the next scene's player asks for the same clip, the theme plays on
// without a break; another clip replaces it; with no player left the music stops at the next frame.

#include <cstdint>
#include <memory>

#include "engine/core/component.h"

namespace eng {
class AudioClip;
}  // namespace eng

namespace ff {

class MusicPlayer final : public eng::Component {
 public:
  /// The theme (a clip under sounds/, "Music/MenuTheme").
  std::shared_ptr<eng::AudioClip> clip;
  /// 0 to 1, under the music volume of the sound settings.
  float volume = 1.0f;

  /// Whether the world's music is this player's and is sounding.
  bool isPlaying() const;
  /// The play id of the world's music (0: none), for tests and tools.
  static std::uint64_t currentPlay(eng::World& world);

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace ff
