#pragma once
// A sound source on an entity: plays its clip (one at a time), and one-shot clips on top of it.

#include <cstdint>
#include <memory>

#include "engine/audio/sound_group.h"
#include "engine/core/component.h"

namespace eng {

class AudioClip;

class AudioSource final : public Component {
 public:
  /// What play() plays.
  std::shared_ptr<AudioClip> clip;
  /// 0 to 1; read when a sound starts.
  float volume = 1.0f;
  /// play() repeats the clip until stopped.
  bool loop = false;
  /// Play the clip whenever the component is enabled.
  bool playOnAwake = false;
  /// Whose volume control its sounds follow (music or effects).
  SoundGroup group = SoundGroup::Effects;

  /// Plays `clip` from its start, ending this source's previous play() sound. Nothing without a clip.
  void play();
  /// Plays `other` once on top of whatever this source plays; stop() does not end it.
  void playOneShot(const std::shared_ptr<AudioClip>& other, float volumeScale = 1.0f);
  /// Plays `clip` once as a one-shot: a button's click that outlives the panel it closes.
  void playOnce() { playOneShot(clip); }
  /// Ends the play() sound.
  void stop();
  /// The play() sound is still sounding.
  bool isPlaying() const;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  std::uint64_t current_ = 0;
};

}  // namespace eng
