#pragma once
// The groups a sound plays in: each has its own volume in the audio system, so that a player can turn
// the music down without losing the effects, or the other way round.

#include <cstddef>
#include <cstdint>

#include "engine/core/field_codec.h"

namespace eng {

enum class SoundGroup : std::uint8_t {
  Effects,  ///< everything that is not music (the default)
  Music,
};

/// How many groups there are (the size of a table indexed by group).
inline constexpr std::size_t SOUND_GROUP_COUNT = 2;

template <>
struct EnumNames<SoundGroup> {
  static constexpr std::pair<const char*, SoundGroup> values[] = {
      {"Effects", SoundGroup::Effects},
      {"Music", SoundGroup::Music},
  };
};

}  // namespace eng
