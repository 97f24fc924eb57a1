/*
 * Turns the component's fields into requests to the world's AudioSystem, which is looked up on
 * each call, so a world without one simply stays silent. The source remembers a single play id,
 * that of its latest play() sound. One-shots are started without keeping their id, which is why
 * stop() and isPlaying() cannot reach them. Enabling and disabling go through the same play() and
 * stop() that data can call as operations.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace eng {

namespace {

const ComponentRegistration<AudioSource> registration("AudioSource", [](TypeBuilder<AudioSource>& type) {
  type.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume, Range::between(0.0, 1.0))
      .field("group", &AudioSource::group)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .op("Play", &AudioSource::play)
      .op("PlayOnce", &AudioSource::playOnce)
      .op("Stop", &AudioSource::stop);
});

}  // namespace

void AudioSource::play() {
  AudioSystem* audio = world().findSystem<AudioSystem>();
  if (!audio || !clip) return;
  // The remembered sound may have ended long ago; AudioSystem::stop ignores an id it no longer
  // holds.
  if (current_) audio->stop(current_);
  current_ = audio->play(clip, {volume, loop, false, entity().path(), group});
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& other, float volumeScale) {
  AudioSystem* audio = world().findSystem<AudioSystem>();
  if (!audio || !other) return;
  audio->play(other, {volume * volumeScale, false, true, entity().path(), group});
}

void AudioSource::stop() {
  AudioSystem* audio = world().findSystem<AudioSystem>();
  if (audio && current_) audio->stop(current_);
  current_ = 0;
}

bool AudioSource::isPlaying() const {
  AudioSystem* audio = world().findSystem<AudioSystem>();
  return audio && current_ && audio->isPlaying(current_);
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

}  // namespace eng
