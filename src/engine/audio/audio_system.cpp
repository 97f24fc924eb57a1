/*
 * Tracks each requested sound as a voice under its own id and, when this system owns the device,
 * plays it on an SDL_mixer channel. Starting a sound, changing a volume and ending a frame all
 * lead to applyVolumes, which weighs the voices against the full scale of the mix and sets the
 * channel levels. Channels are reused, so channelOwner_ records which play id last started on each
 * one, and a voice touches its channel only while that id is still its own. Without a device the
 * same voices run on the world's clock and the clip lengths. endFrame must run each frame to drop
 * the voices that ended.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/assets/resources.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"

namespace eng {

namespace {

constexpr int FIRST_CHANNELS = 32;

// NaN has to be replaced before the clamp: it compares false with both bounds, so std::clamp would
// hand it through.
float unitVolume(float volume) { return std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f); }

// Rounded down: a mix kept within full scale must not be pushed over it by rounding.
int mixerVolume(float volume) { return static_cast<int>(unitVolume(volume) * MIX_MAX_VOLUME + 1e-3f); }
constexpr int MAX_CHANNELS = 256;
// How far the mixer may be behind the clock in a sound: it starts mixing at its next buffer (1024
// frames, 23 ms) and the clock is read at the frame's start. A voice counts as this much younger.
constexpr double MIX_LAG_SECONDS = 0.06;

// SDL_mixer drives one device per process; this is the system that holds it.
AudioSystem* deviceOwner = nullptr;

const SystemRegistration<AudioSystem> registration(SystemRank::AUDIO);
const std::vector<std::string> CLIP_EXTENSIONS = {".wav", ".ogg"};

}  // namespace

// With music at 0.6 and effects at 0.8, the music keeps gain 1 and leaves 0.4, so the effects get
// 0.4 / 0.8 = 0.5. Music at 1.25 gets 1 / 1.25 = 0.8, fills the mix alone and leaves the effects
// 0.
std::array<float, SOUND_GROUP_COUNT> limitMix(const std::array<float, SOUND_GROUP_COUNT>& levels) {
  auto share = [](float level, float room) { return level > room ? std::max(room, 0.0f) / level : 1.0f; };
  const float music = std::max(levels[static_cast<std::size_t>(SoundGroup::Music)], 0.0f);
  const float musicGain = share(music, MIX_HEADROOM);
  const float left = MIX_HEADROOM - music * musicGain;
  std::array<float, SOUND_GROUP_COUNT> gains{};
  gains[static_cast<std::size_t>(SoundGroup::Music)] = musicGain;
  gains[static_cast<std::size_t>(SoundGroup::Effects)] =
      share(std::max(levels[static_cast<std::size_t>(SoundGroup::Effects)], 0.0f), left);
  return gains;
}

// Requires the world to hold an AudioSystem; a caller that may run without one uses findSystem and
// checks for null.
AudioSystem& World::audio() { return *findSystem<AudioSystem>(); }

AudioSystem::AudioSystem(World& world) : WorldSystem(world) {
  if (!world.config().headless) openDevice();
}

AudioSystem::~AudioSystem() { closeDevice(); }

std::shared_ptr<AudioClip> AudioSystem::loadAudio(std::string_view path) {
  std::string key(path);
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;
  auto file = world().resources().findFile("sounds", path, CLIP_EXTENSIONS);
  if (!file) return nullptr;
  auto clip = AudioClip::load(*file, key);
  // Only successful loads are kept, so a path that failed is searched for and read again on the
  // next call.
  if (clip) clips_[key] = clip;
  return clip;
}

std::vector<std::shared_ptr<AudioClip>> AudioSystem::loadAudioFolder(std::string_view folder) {
  std::vector<std::shared_ptr<AudioClip>> out;
  for (const std::string& name : world().resources().listFolder("sounds", folder, CLIP_EXTENSIONS))
    if (auto clip = loadAudio(std::string(folder) + "/" + name)) out.push_back(clip);
  return out;
}

void AudioSystem::openDevice() {
  if (deviceOwner) {
    log::info("the sound device is in use by another world; this world plays silently");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::warning(std::string("no sound device (") + SDL_GetError() + "); playing on silently");
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log::warning(std::string("the sound device cannot be opened (") + Mix_GetError() + "); playing on silently");
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  channelOwner_.assign(static_cast<std::size_t>(Mix_AllocateChannels(FIRST_CHANNELS)), 0);
  // A channel keeps its last volume: a sound started on it plays silent until its own is set.
  Mix_Volume(-1, 0);
  deviceOpen_ = true;
  deviceOwner = this;
}

void AudioSystem::closeDevice() {
  // A silent system stops here, so destroying it leaves alone the device that another world's
  // system may own.
  if (!deviceOpen_) return;
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  deviceOpen_ = false;
  deviceOwner = nullptr;
}

// Returns the channel the clip started on, or -1 when it cannot be decoded or no channel is free;
// play() then keeps the voice as a silent one. The channel's volume is still 0 on return, so the
// caller must run applyVolumes for the sound to be heard.
int AudioSystem::startOnDevice(const AudioClip& clip, std::uint64_t id, bool loop) {
  Mix_Chunk* chunk = clip.chunk();
  if (!chunk) return -1;
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0) {
    // Every channel is busy: grow the pool rather than drop the sound.
    int count = Mix_AllocateChannels(-1);
    if (count >= MAX_CHANNELS) return -1;
    // Doubling takes the pool from 32 to 64, 128 and then 256 channels, where it stops.
    int grown = Mix_AllocateChannels(std::min(count * 2, MAX_CHANNELS));
    for (int c = count; c < grown; ++c) Mix_Volume(c, 0);
    channelOwner_.resize(static_cast<std::size_t>(grown), 0);
    channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) return -1;
  }
  if (static_cast<std::size_t>(channel) >= channelOwner_.size())
    channelOwner_.resize(static_cast<std::size_t>(channel) + 1, 0);
  // Overwriting the entry also cuts off the voice that had this channel before: ownsChannel is
  // false for it from now on.
  channelOwner_[static_cast<std::size_t>(channel)] = id;
  return channel;
}

std::uint64_t AudioSystem::play(const std::shared_ptr<AudioClip>& clip, const PlayOptions& options) {
  if (!clip) return 0;
  std::uint64_t id = nextId_++;
  const float volume = effectiveVolume(options.group, options.volume);
  float now = world().clock().unscaledTime();

  Voice voice;
  voice.clip = clip;
  voice.start = world().clock().preciseUnscaledTime();
  voice.loop = options.loop;
  voice.volume = unitVolume(options.volume);
  voice.group = options.group;
  if (deviceOpen_) voice.channel = startOnDevice(*clip, id, options.loop);
  const bool onDevice = voice.channel >= 0;
  // The voice must be in the map before applyVolumes runs, since that walks voices_ both to add up
  // the mix and to set each channel.
  voices_.emplace(id, std::move(voice));
  if (onDevice) applyVolumes();

  ++playCount_;
  // Dropping the oldest quarter at once (1024 of 4096 records) spares a full shift of the vector
  // on every later play.
  if (history_.size() >= HISTORY_LIMIT) history_.erase(history_.begin(), history_.begin() + HISTORY_LIMIT / 4);
  history_.push_back({id, clip->name(), volume, options.loop, options.oneShot, now, options.source, options.group});
  return id;
}

bool AudioSystem::isPlaying(std::uint64_t id) const {
  auto it = voices_.find(id);
  if (it == voices_.end() || it->second.stopped) return false;
  const Voice& v = it->second;
  // Mix_Playing alone would also be true for a newer sound that has taken over the channel.
  if (v.channel >= 0) return ownsChannel(v, id) && Mix_Playing(v.channel) != 0;
  // Silent: by the clip's length. A clip of unknown length counts as playing for the frame it started.
  if (v.loop) return true;
  auto elapsed = static_cast<float>(world().clock().preciseUnscaledTime() - v.start);
  return elapsed < std::max(v.clip->length(), 1e-6f);
}

void AudioSystem::stop(std::uint64_t id) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  Voice& v = it->second;
  // Without the ownership check, stopping a sound that already ended would cut off whichever one
  // now uses its channel. The voice itself stays in the map, marked as stopped, until endFrame
  // removes it.
  if (v.channel >= 0 && deviceOpen_ && ownsChannel(v, id)) Mix_HaltChannel(v.channel);
  v.stopped = true;
}

void AudioSystem::stopAll() {
  if (deviceOpen_) Mix_HaltChannel(-1);
  for (auto& [id, v] : voices_) v.stopped = true;
}

float AudioSystem::peakAhead(const Voice& v) const {
  // A loop comes round to its loudest sample again, so its whole peak counts for as long as it
  // plays.
  if (v.loop) return v.clip->peak();
  // A voice started 0.5 s ago is treated as 0.44 s in, so a peak the mixer may not have reached
  // yet is still counted.
  const double played = world().clock().preciseUnscaledTime() - v.start - MIX_LAG_SECONDS;
  return v.clip->peakFrom(static_cast<float>(played));
}

bool AudioSystem::ownsChannel(const Voice& v, std::uint64_t id) const {
  auto ch = static_cast<std::size_t>(v.channel);
  return v.channel >= 0 && ch < channelOwner_.size() && channelOwner_[ch] == id;
}

void AudioSystem::setMasterVolume(float volume) {
  masterVolume_ = unitVolume(volume);
  applyVolumes();
}

void AudioSystem::setGroupVolume(SoundGroup group, float volume) {
  groupVolume_[static_cast<std::size_t>(group)] = unitVolume(volume);
  applyVolumes();
}

void AudioSystem::setMuted(bool muted) {
  muted_ = muted;
  applyVolumes();
}

// Leaves out the mix gain, so this value and the volume stored in a PlayRecord can be higher than
// what the device plays.
float AudioSystem::effectiveVolume(SoundGroup group, float volume) const {
  if (muted_) return 0.0f;
  return unitVolume(volume) * masterVolume_ * groupVolume(group);
}

float AudioSystem::currentVolume(std::uint64_t id) const {
  auto it = voices_.find(id);
  if (it == voices_.end() || !isPlaying(id)) return 0.0f;
  return effectiveVolume(it->second.group, it->second.volume);
}

// Works in two passes because the gain of a group depends on the sum of all its voices. Two
// effects at 0.8 with a peak of 1 add up to 1.6, which gives a gain of 1 / 1.6 = 0.625; each then
// plays at 0.5, or 64 of the mixer's 128 steps.
void AudioSystem::applyVolumes() {
  if (!deviceOpen_) return;
  std::array<float, SOUND_GROUP_COUNT> levels{};
  for (const auto& [id, v] : voices_)
    if (!v.stopped && ownsChannel(v, id))
      levels[static_cast<std::size_t>(v.group)] += effectiveVolume(v.group, v.volume) * peakAhead(v);
  mixGain_ = limitMix(levels);
  for (const auto& [id, v] : voices_)
    if (!v.stopped && ownsChannel(v, id))
      Mix_Volume(v.channel, mixerVolume(effectiveVolume(v.group, v.volume) * mixGain(v.group)));
}

int AudioSystem::countPlayed(std::string_view clipName) const {
  return static_cast<int>(
      std::count_if(history_.begin(), history_.end(), [&](const PlayRecord& r) { return r.clip == clipName; }));
}

void AudioSystem::clearPlayed() {
  history_.clear();
  playCount_ = 0;
}

void AudioSystem::endFrame() {
  // Erasing a voice also gives up its share of the clip and makes its id unknown to isPlaying,
  // stop and currentVolume.
  std::erase_if(voices_, [&](const auto& entry) {
    if (isPlaying(entry.first)) return false;
    // Its channel goes quiet, so the next sound started on it does not sound at this one's level.
    if (deviceOpen_ && ownsChannel(entry.second, entry.first)) Mix_Volume(entry.second.channel, 0);
    return true;
  });
  // The voices left, and those that rang down, give room back.
  if (!voices_.empty()) applyVolumes();
}

}  // namespace eng
