// Reading, checking, storing and applying the sound settings.

#include "menu/sound_settings.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"

namespace ff {

namespace {

const eng::SystemRegistration<SoundSettings> registration(eng::SystemRank::GAME);

// Turns a percent into the 0 to 1 factor the audio groups take: 70 gives 0.7.
float share(int percent) { return static_cast<float>(percent) / static_cast<float>(MAX_VOLUME_PERCENT); }

}  // namespace

// Restoring here means the settings are usable as soon as the system exists; changed has no
// listeners at this point.
SoundSettings::SoundSettings(eng::World& world) : WorldSystem(world) { restore(); }

int SoundSettings::readInt(const char* key, int min, int max, int fallback) const {
  const eng::Settings& store = world().settings();
  if (!store.has(key)) return fallback;
  // A key holding a string reads as whichever fallback is asked for: two different ones tell.
  const std::int32_t a = store.getInt(key, 0), b = store.getInt(key, 1);
  const std::string expected = "expected an integer from " + std::to_string(min) + " to " + std::to_string(max) +
                               "; using " + std::to_string(fallback);
  // A stored 40 reads as 40 both times, while a string reads as 0 and then 1.
  if (a != b) {
    eng::log::warning(std::string("stored setting ") + key + ": holds a string; " + expected);
    return fallback;
  }
  // A value outside the range is replaced, not clamped: a stored music volume of 150 gives the
  // default of 70, not 100. The store itself is left as it was.
  if (a < min || a > max) {
    eng::log::warning(std::string("stored setting ") + key + ": " + std::to_string(a) + " is out of range; " +
                      expected);
    return fallback;
  }
  return a;
}

void SoundSettings::restore() {
  music_ = readInt(SOUND_MUSIC_VOLUME_KEY, 0, MAX_VOLUME_PERCENT, DEFAULT_MUSIC_PERCENT);
  effects_ = readInt(SOUND_EFFECTS_VOLUME_KEY, 0, MAX_VOLUME_PERCENT, DEFAULT_EFFECTS_PERCENT);
  mute_ = readInt(SOUND_MUTE_KEY, 0, 1, 0) != 0;
  // All three values are in place before they are applied and announced, so a listener never sees
  // a mix of old and new. Here changed is raised even if the values came back the same.
  apply();
  changed.invoke();
}

void SoundSettings::apply() {
  eng::AudioSystem* audio = world().findSystem<eng::AudioSystem>();
  // Without an audio system the values are still kept in the fields and the store, and a later
  // apply can pass them on.
  if (!audio) return;
  audio->setGroupVolume(eng::SoundGroup::Music, share(music_));
  audio->setGroupVolume(eng::SoundGroup::Effects, share(effects_));
  // Mute is separate from the group volumes, so lifting it brings back the volumes as they were
  // set.
  audio->setMuted(mute_);
}

void SoundSettings::setMusicVolume(int percent) {
  // Clamping comes before the comparison, so a press past the end of the range counts as no
  // change: no write and no event.
  percent = std::clamp(percent, 0, MAX_VOLUME_PERCENT);
  if (percent == music_) return;
  music_ = percent;
  (void)world().settings().setInt(SOUND_MUSIC_VOLUME_KEY, percent).ok;  // a failed write is logged by the store
  apply();
  changed.invoke();
}

void SoundSettings::setEffectsVolume(int percent) {
  percent = std::clamp(percent, 0, MAX_VOLUME_PERCENT);
  if (percent == effects_) return;
  // The field is set before changed is raised, because listeners read the volume back through the
  // getter.
  effects_ = percent;
  (void)world().settings().setInt(SOUND_EFFECTS_VOLUME_KEY, percent).ok;  // a failed write is logged by the store
  apply();
  changed.invoke();
}

void SoundSettings::setMute(bool mute) {
  // This early return also ends any echo from a switch that reports the state it was just given.
  if (mute == mute_) return;
  mute_ = mute;
  (void)world().settings().setInt(SOUND_MUTE_KEY, mute ? 1 : 0).ok;  // a failed write is logged by the store
  apply();
  changed.invoke();
}

}  // namespace ff
