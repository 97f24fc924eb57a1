#pragma once
// A world's sound: plays clips on the sound device through SDL_mixer, or silently. Either way it keeps
// a record of what was played, so headless runs and tests can see every sound the game asked for.
//
// The device is one per process: the first audio system of a non-headless world opens it and owns it
// until it is destroyed; other worlds play silently. When the device cannot be opened the system logs
// one line and plays on silently.
//
// A sound's loudness is the volume it was started with times the master volume times the volume of its
// group (music or effects), and nothing while muted. Changing any of the three reaches the sounds that
// are already playing, so a looping theme follows a volume control at once.
//
// The mixer adds its voices and clips what passes full scale, so the system keeps the sum of the voices'
// peaks (loudness times the loudest sample the clip has still to play) within full scale: the music keeps
// its level, and when the effects would pass what it leaves, every effect plays at the same lower share
// until voices ring down or end. A crowded fight gets quieter instead of clipping; a lone sound plays as
// asked.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/sound_group.h"
#include "engine/core/world_system.h"

namespace eng {

class AudioClip;

struct PlayOptions {
  /// 0 to 1, multiplied by the master volume.
  float volume = 1.0f;
  /// Repeat until stopped.
  bool loop = false;
  /// A fire-and-forget sound (recorded as such).
  bool oneShot = false;
  /// Who asked, for the record (an entity path).
  std::string source;
  /// Whose volume control it follows.
  SoundGroup group = SoundGroup::Effects;
};

/// One sound the world asked for.
struct PlayRecord {
  std::uint64_t id = 0;
  std::string clip;     ///< the clip's name
  float volume = 1.0f;  ///< the loudness it started at (master, group and mute applied)
  bool loop = false;
  bool oneShot = false;
  float time = 0.0f;  ///< the world's unscaled time when it started
  std::string source;
  SoundGroup group = SoundGroup::Effects;
};

/// What the voices of each group may add to the mix: full scale.
inline constexpr float MIX_HEADROOM = 1.0f;

/// The share of its asked loudness each group plays at so that the mix stays within MIX_HEADROOM.
/// `levels` holds, per group, the sum over its playing voices of loudness times clip peak. The music is
/// served first (it is steady, and a ducking theme is heard at once); the effects share what it leaves.
/// A group whose voices fit plays unchanged (1).
std::array<float, SOUND_GROUP_COUNT> limitMix(const std::array<float, SOUND_GROUP_COUNT>& levels);

class AudioSystem : public WorldSystem {
 public:
  /// Opens the sound device unless the world is headless.
  explicit AudioSystem(World& world);
  ~AudioSystem() override;

  /// assets/sounds/<path> with .wav or .ogg; cached, so later calls share the clip. nullptr after logging.
  std::shared_ptr<AudioClip> loadAudio(std::string_view path);
  /// Every .wav and .ogg clip of assets/sounds/<folder>, sorted by file name.
  std::vector<std::shared_ptr<AudioClip>> loadAudioFolder(std::string_view folder);

  /// True while this system owns an open sound device (false: silent).
  bool deviceOpen() const { return deviceOpen_; }

  /// Starts `clip`. Returns a play id (never 0) for isPlaying/stop, or 0 for a null clip. Silent systems
  /// track the play by the clip's length.
  std::uint64_t play(const std::shared_ptr<AudioClip>& clip, const PlayOptions& options = {});
  bool isPlaying(std::uint64_t id) const;
  void stop(std::uint64_t id);
  void stopAll();
  /// 0 to 1 (NaN counts as 0); applies to playing sounds too.
  void setMasterVolume(float volume);
  float masterVolume() const { return masterVolume_; }
  /// 0 to 1 (NaN counts as 0) for the sounds of `group`; applies to playing sounds too.
  void setGroupVolume(SoundGroup group, float volume);
  float groupVolume(SoundGroup group) const { return groupVolume_[static_cast<std::size_t>(group)]; }
  /// Silences every sound, playing ones included, without forgetting the volumes.
  void setMuted(bool muted);
  bool muted() const { return muted_; }
  /// The loudness a sound of `group` started at `volume` has now, 0 to 1.
  float effectiveVolume(SoundGroup group, float volume) const;
  /// The loudness of a playing sound now; 0 once it has ended or for an unknown id.
  float currentVolume(std::uint64_t id) const;

  /// The share of its loudness a sound of `group` plays at now on the device (1 while the mix has room).
  float mixGain(SoundGroup group) const { return mixGain_[static_cast<std::size_t>(group)]; }

  /// The sounds played so far, oldest first (the last HISTORY_LIMIT of them).
  const std::vector<PlayRecord>& played() const { return history_; }
  /// Every sound played since the start (or the last clearPlayed).
  std::uint64_t playCount() const { return playCount_; }
  /// How many of the kept records are of the clip with this name.
  int countPlayed(std::string_view clipName) const;
  void clearPlayed();

  static constexpr std::size_t HISTORY_LIMIT = 4096;

  void endFrame() override;

 private:
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    int channel = -1;  // device channel, -1 when silent
    double start = 0.0;
    bool loop = false;
    bool stopped = false;
    float volume = 1.0f;  // as asked, 0 to 1
    SoundGroup group = SoundGroup::Effects;
  };

  void openDevice();
  void closeDevice();
  int startOnDevice(const AudioClip& clip, std::uint64_t id, bool loop);
  /// Sets the device channel of every playing sound to its loudness now, within the mix's budget.
  void applyVolumes();
  /// The loudest sample the voice may still play, 0 to 1.
  float peakAhead(const Voice& v) const;
  bool ownsChannel(const Voice& v, std::uint64_t id) const;

  bool deviceOpen_ = false;
  float masterVolume_ = 1.0f;
  float groupVolume_[SOUND_GROUP_COUNT] = {1.0f, 1.0f};
  bool muted_ = false;
  std::array<float, SOUND_GROUP_COUNT> mixGain_ = {1.0f, 1.0f};
  std::uint64_t nextId_ = 1;
  std::uint64_t playCount_ = 0;
  std::unordered_map<std::uint64_t, Voice> voices_;
  std::vector<std::uint64_t> channelOwner_;  // play id last started on each device channel
  std::vector<PlayRecord> history_;
  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
};

}  // namespace eng
