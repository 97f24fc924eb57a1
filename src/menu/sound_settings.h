#pragma once
// The player's sound settings: music volume, effects volume and mute, kept in the stored settings and
// applied to the world's audio. They are read back when the world starts. Stored values are outside
// input: one that is not an integer in its range is refused with one line and the default is used.

#include <cstdint>

#include "engine/core/event.h"
#include "engine/core/world_system.h"

namespace ff {

/// Integer 0 to 100: the music volume in percent.
inline constexpr const char* SOUND_MUSIC_VOLUME_KEY = "SoundMusicVolume";
/// Integer 0 to 100: the effects volume in percent.
inline constexpr const char* SOUND_EFFECTS_VOLUME_KEY = "SoundEffectsVolume";
/// Integer 0 or 1: every sound is silenced.
inline constexpr const char* SOUND_MUTE_KEY = "SoundMute";

/// Volumes are whole percent, 0 to MAX_VOLUME_PERCENT.
inline constexpr int MAX_VOLUME_PERCENT = 100;
/// Before the player changes them: the music sits under the effects.
inline constexpr int DEFAULT_MUSIC_PERCENT = 70;
inline constexpr int DEFAULT_EFFECTS_PERCENT = 100;

/// The world's sound settings. Reached with world.ensureSystem<SoundSettings>().
class SoundSettings : public eng::WorldSystem {
 public:
  /// Restores the stored values and applies them.
  explicit SoundSettings(eng::World& world);

  int musicVolume() const { return music_; }
  int effectsVolume() const { return effects_; }
  bool mute() const { return mute_; }

  /// Each setter holds its value to its range, stores it (the store logs a failed write; the value still
  /// holds for this run), applies it and raises `changed`. Setting the current value does nothing.
  void setMusicVolume(int percent);
  void setEffectsVolume(int percent);
  void setMute(bool mute);

  /// Reads the stored values again and applies them (a world that was handed another store).
  void restore();

  /// Raised after any value changed.
  eng::Event<> changed;

 private:
  void apply();
  /// The stored percent under `key`, or `fallback` (with one line) when it is absent or not valid.
  int readInt(const char* key, int min, int max, int fallback) const;

  int music_ = DEFAULT_MUSIC_PERCENT;
  int effects_ = DEFAULT_EFFECTS_PERCENT;
  bool mute_ = false;
};

}  // namespace ff
