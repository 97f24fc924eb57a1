// Sound: what silent (headless) worlds record, the one line a missing device costs, clips from files
// and data, group volumes and mute over playing sounds, and the sound device through SDL's dummy driver.

#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

using eng::AudioClip;
using eng::AudioSource;
using eng::AudioSystem;

/// Writes a mono 16-bit WAV of `seconds` of a square wave: quiet, unless a larger `level` is asked for
/// its first `loudSeconds` (all of it by default).
std::string writeWav(const TempDir& dir, const std::string& relative, float seconds, int rate = 22050,
                     std::int16_t level = 2000, float loudSeconds = 1e9f) {
  // The count is truncated: 0.25 s at 22050 Hz gives 5512 samples, not 5512.5, so a clip's length
  // can fall short by less than one sample. Length checks need a small tolerance for that.
  auto samples = static_cast<std::uint32_t>(seconds * static_cast<float>(rate));
  // Taking the smaller value first keeps the product in range. The default of 1e9 s times the rate
  // would not fit in 32 bits, and converting it would be undefined.
  const auto loud = static_cast<std::uint32_t>(std::min(seconds, loudSeconds) * static_cast<float>(rate));
  std::string data;
  for (std::uint32_t i = 0; i < samples; ++i) {
    const std::int16_t height = i < loud ? level : std::int16_t{2000};
    // The sign flips every 50 samples, so one full wave takes 100 samples, about 220 Hz at the
    // default rate. A level of 32767 negates to -32767, which still fits in 16 bits.
    std::int16_t s = (i / 50) % 2 ? height : static_cast<std::int16_t>(-height);
    data.append(reinterpret_cast<const char*>(&s), 2);
  }
  // Both helpers copy the value's bytes in host order, which gives the little-endian fields WAV
  // expects on a little-endian machine.
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
  // and 8 for the data header make the 36. One mono 16-bit sample is 2 bytes, hence the byte rate
  // of twice the sample rate and the block size of 2.
  std::string wav = "RIFF" + u32(36 + static_cast<std::uint32_t>(data.size())) + "WAVE" + "fmt " + u32(16) + u16(1) +
                    u16(1) + u32(static_cast<std::uint32_t>(rate)) + u32(static_cast<std::uint32_t>(rate) * 2) +
                    u16(2) + u16(16) + "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
  return dir.write(relative, wav);
}

/// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // not survive the change. Declare the object before the world that should see the variable: it
  // is then set when the audio system starts and restored only after that world is gone.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name_;
  // Empty means the variable did not exist, which is not the same as existing with an empty value.
  // The destructor uses this to choose between unsetting and restoring.
  std::optional<std::string> old_;
};

// Looks for an installed system first, so calling it again for the same world does not install a
// second one.
AudioSystem& audioOf(eng::World& world) {
  if (!world.findSystem<AudioSystem>()) world.installSystem<AudioSystem>();
  return world.audio();
}

// Counts newline characters, so a last line without one would not be counted.
int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Gives each test a fresh silent world with an audio system and a loaded quarter-second clip. The
// audio pointer is borrowed from the world and is valid only while the world lives.
class SilentAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    hit = AudioClip::load(writeWav(dir, "Hit1.wav", 0.25f));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the clip
    // without checking it.
    ASSERT_NE(hit, nullptr);
    audio = &audioOf(world);
  }
  // The entity's name is what a play record reports as its source, so tests with several sources
  // give each its own.
  AudioSource& source(const char* name = "speaker") { return world.create(name).add<AudioSource>(); }

  TempDir dir;
  eng::World world;  // headless by default
  AudioSystem* audio = nullptr;
  std::shared_ptr<AudioClip> hit;
};

TEST_F(SilentAudio, RecordsPlaysAndTracksThemByTheClipLength) {
  EXPECT_FALSE(audio->deviceOpen());
  EXPECT_NEAR(hit->length(), 0.25f, 1e-3f);
  EXPECT_EQ(hit->name(), "Hit1");

  AudioSource& s = source();
  s.clip = hit;
  s.volume = 0.5f;
  s.play();
  EXPECT_TRUE(s.isPlaying());
  ASSERT_EQ(audio->played().size(), 1u);
  const eng::PlayRecord& r = audio->played().back();
  EXPECT_EQ(r.clip, "Hit1");
  EXPECT_FLOAT_EQ(r.volume, 0.5f);
  EXPECT_FALSE(r.oneShot);
  EXPECT_EQ(r.source, "speaker");

  // With no device to report the end of a sound, frame time decides it: after 0.2 s about 0.05 s
  // of the clip is left, and the next 0.1 s passes its end.
  world.frame(0.2f);
  EXPECT_TRUE(s.isPlaying());
  world.frame(0.1f);
  EXPECT_FALSE(s.isPlaying()) << "0.3 s is past the 0.25 s clip";
}

TEST_F(SilentAudio, OneShotsStopAndDisabling) {
  AudioSource& s = source();
  s.clip = hit;
  s.loop = true;
  s.play();
  s.playOneShot(hit, 0.5f);
  s.playOneShot(nullptr);  // nothing
  // The looping play and the one-shot count; the null clip adds no record, so the last record is
  // still the one-shot.
  EXPECT_EQ(audio->playCount(), 2u);
  EXPECT_TRUE(audio->played().back().oneShot);
  EXPECT_EQ(audio->countPlayed("Hit1"), 2);

  // Five seconds is about twenty times the clip's length, so only the loop flag can keep it
  // playing.
  world.frame(5.0f);
  EXPECT_TRUE(s.isPlaying()) << "a looping play sounds until stopped";
  s.stop();
  EXPECT_FALSE(s.isPlaying());

  // Played afresh after the stop, so that the deactivation below has a live sound to end.
  s.play();
  s.entity().setActive(false);
  EXPECT_FALSE(s.isPlaying()) << "deactivating ends the sound";
}

TEST_F(SilentAudio, PlayOnAwakePlaysAtEachEnableAndNoClipPlaysNothing) {
  eng::Entity& e = world.create("ambient");
  // The entity stays inactive while the source is added and configured, so its first enable
  // already finds the clip and the flag. The zero count below shows that setting them up plays
  // nothing.
  e.setActive(false);
  auto& s = e.add<AudioSource>();
  s.clip = hit;
  s.playOnAwake = true;
  EXPECT_EQ(audio->playCount(), 0u);
  e.setActive(true);
  e.setActive(false);
  e.setActive(true);
  // Two activations give two plays; the deactivation between them adds none.
  EXPECT_EQ(audio->playCount(), 2u);

  AudioSource& empty = source("empty");
  empty.play();
  EXPECT_FALSE(empty.isPlaying());
  EXPECT_EQ(audio->playCount(), 2u);
}

TEST(AudioDevice, AMissingDeviceLogsOneLineAndPlaysOnSilently) {
  TempDir dir;
  // Loaded before the driver is changed and the capture begins, so the log holds only what the
  // world and its plays write.
  auto clip = AudioClip::load(writeWav(dir, "Beep.wav", 0.1f));
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  eng::log::Capture capture;
  // Built after both the driver setting and the capture. Unlike the fixture's default world it
  // tries for a device, and the attempt fails on the driver name.
  eng::World world(eng::WorldConfig{"", "", 1, false});
  AudioSystem& audio = audioOf(world);
  EXPECT_FALSE(audio.deviceOpen());

  auto& s = world.create("s").add<AudioSource>();
  s.clip = clip;
  // The 0.1 s clip is still sounding when it is played again 0.02 s later, yet each play is
  // recorded. Several plays are needed to show that the message is not repeated for each one.
  for (int i = 0; i < 3; ++i) {
    s.play();
    world.frame(0.02f);
  }
  EXPECT_EQ(audio.playCount(), 3u);
  // The world may log other things as it starts; the device costs exactly one line, and playing none.
  const std::string& text = capture.text();
  std::size_t first = text.find("playing on silently");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("playing on silently", first + 1), std::string::npos) << text;
  // The first newline after the message must be the last character of the log, which also rules
  // out any different message from the three plays.
  EXPECT_EQ(text.find('\n', first), text.size() - 1) << "nothing logged after it:\n" << text;
}

TEST(AudioDevice, PlaysThroughTheMixerOnTheDummyDriver) {
  TempDir dir;
  auto clip = AudioClip::load(writeWav(dir, "Long.wav", 2.0f));
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  eng::World world(eng::WorldConfig{"", "", 1, false});
  AudioSystem& audio = audioOf(world);
  ASSERT_TRUE(audio.deviceOpen());

  {
    // The device is the process's: a second live world plays silently.
    eng::World other(eng::WorldConfig{"", "", 1, false});
    // This world ends with the enclosing block, so the plays that follow also show that its end
    // leaves the first world's sound working.
    EXPECT_FALSE(audioOf(other).deviceOpen());
  }

  std::uint64_t id = audio.play(clip, {1.0f, false, false, "test"});
  EXPECT_TRUE(audio.isPlaying(id));
  std::uint64_t second = audio.play(clip);
  EXPECT_TRUE(audio.isPlaying(second));
  // Two sounds of the same clip have separate ids, so stopping one must leave the other running.
  audio.stop(id);
  EXPECT_FALSE(audio.isPlaying(id));
  EXPECT_TRUE(audio.isPlaying(second));
  audio.stopAll();
  EXPECT_FALSE(audio.isPlaying(second));
}

TEST(AudioClips, UnreadableFilesAreRefusedWithOneLine) {
  TempDir dir;
  struct Case {
    const char* file;
    const char* contents;  // nullptr: not written
    const char* message;
  };
  // Each case fails for a different reason: the file is absent, its content cannot be decoded, or
  // its extension is not accepted.
  const Case cases[] = {
      {"missing.wav", nullptr, "no such file"},
      {"broken.wav", "not a wav at all", "not a readable WAV"},
      {"notes.txt", "hello", "neither .wav nor .ogg"},
  };
  for (const Case& c : cases) {
    // A null content only builds the path and leaves the file unwritten, which is what makes the
    // first case a missing file.
    std::string file = c.contents ? dir.write(c.file, c.contents) : dir.file(c.file);
    // A new capture for each case keeps the count of one line from including earlier refusals.
    eng::log::Capture capture;
    EXPECT_EQ(AudioClip::load(file), nullptr) << c.file;
    EXPECT_EQ(lines(capture.text()), 1) << capture.text();
    EXPECT_TRUE(capture.contains(c.message)) << capture.text();
    EXPECT_TRUE(capture.contains(c.file)) << capture.text();
  }
}

TEST(AudioClips, DataNamesClipsByResourcePath) {
  TempDir dir;
  // Data names this file without the "sounds/" folder and the ".wav" ending. The loaded clip's own
  // name is just the last part, "Crack".
  writeWav(dir, "sounds/Music/BoneBreak/Crack.wav", 0.1f);
  dir.write("scenes/S.json", R"({"entities": [{"name": "Popup", "components": [
      {"type": "AudioSource", "clip": "Music/BoneBreak/Crack", "volume": 0.25, "loop": true, "playOnAwake": false}]}]})");
  dir.write("scenes/Bad.json",
            R"({"entities": [{"name": "P", "components": [{"type": "AudioSource", "clip": "Nope/Gone"}]}]})");
  // The temporary folder is the resource root, so scene "S" is found at scenes/S.json beneath it.
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  audioOf(world);
  ASSERT_TRUE(world.scenes().loadSceneNow("S"));
  auto* s = world.findFirst<AudioSource>();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->clip, nullptr);
  EXPECT_EQ(s->clip->name(), "Crack");
  EXPECT_FLOAT_EQ(s->volume, 0.25f);
  EXPECT_TRUE(s->loop);
  EXPECT_EQ(world.audio().loadAudioFolder("Music/BoneBreak").size(), 1u);

  eng::log::Capture capture;
  EXPECT_FALSE(world.scenes().loadSceneNow("Bad"));
  // The refusal points at the exact JSON field: first entity, first component, its clip. A clip
  // that cannot be found fails the whole scene load.
  EXPECT_TRUE(capture.contains("/entities/0/components/0/clip")) << capture.text();
}

}  // namespace
}  // namespace fftest

namespace fftest {
namespace {

TEST_F(SilentAudio, GroupVolumesAndMuteReachSoundsAlreadyPlaying) {
  AudioSource& music = source("music");
  music.clip = hit;
  music.loop = true;
  music.volume = 0.5f;
  music.group = eng::SoundGroup::Music;
  AudioSource& effect = source("effect");
  effect.clip = hit;
  effect.loop = true;
  // The order of these two plays fixes the record indexes used below: music first, effect second.
  music.play();
  effect.play();
  // The ids are copied out because a later play adds another record, while the ids keep naming
  // these two sounds.
  const std::uint64_t musicId = audio->played()[0].id, effectId = audio->played()[1].id;
  EXPECT_EQ(audio->played()[0].group, eng::SoundGroup::Music);
  // The effect source never sets a group, so this also pins the default.
  EXPECT_EQ(audio->played()[1].group, eng::SoundGroup::Effects);

  // Steps build on each other: each starts from the volumes the one before left, so reordering
  // them changes the expected numbers.
  struct Step {
    const char* name;
    void (*change)(AudioSystem&);
    float music, effect;  // loudness of each sound afterwards
  };
  const Step steps[] = {
      {"music at a quarter", [](AudioSystem& a) { a.setGroupVolume(eng::SoundGroup::Music, 0.25f); }, 0.125f, 1.0f},
      {"effects at a half", [](AudioSystem& a) { a.setGroupVolume(eng::SoundGroup::Effects, 0.5f); }, 0.125f, 0.5f},
      {"master at a half", [](AudioSystem& a) { a.setMasterVolume(0.5f); }, 0.0625f, 0.25f},
      {"muted", [](AudioSystem& a) { a.setMuted(true); }, 0.0f, 0.0f},
      {"unmuted", [](AudioSystem& a) { a.setMuted(false); }, 0.0625f, 0.25f},
      {"out of range and NaN are held",
       [](AudioSystem& a) {
         a.setGroupVolume(eng::SoundGroup::Music, 7.0f);
         a.setGroupVolume(eng::SoundGroup::Effects, std::nanf(""));
       },
       0.25f, 0.0f},
  };
  // Loudness is source volume times group volume times master. Music at 0.5 × 0.25 is 0.125, and a
  // master of 0.5 halves it to 0.0625; unmuting brings back that same value. In the last step 7.0
  // is held at 1, giving 0.5 × 1 × 0.5 = 0.25, and NaN counts as 0.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change(*audio);
    EXPECT_FLOAT_EQ(audio->currentVolume(musicId), s.music);
    EXPECT_FLOAT_EQ(audio->currentVolume(effectId), s.effect);
  }
  // Lifts the effects group out of the zero the NaN left. The master is still 0.5, so the new
  // one-shot starts at 1 × 1 × 0.5.
  audio->setGroupVolume(eng::SoundGroup::Effects, 1.0f);
  effect.playOneShot(hit);
  EXPECT_FLOAT_EQ(audio->played().back().volume, 0.5f) << "a new sound starts at its group's loudness";
  effect.stop();
  EXPECT_FLOAT_EQ(audio->currentVolume(effectId), 0.0f) << "an ended sound has none";
}

TEST_F(SilentAudio, APlayOnceClickOutlivesThePanelItCloses) {
  AudioSource& s = source("panel");
  s.clip = hit;
  // The operation is called by name and starts a one-shot. A sound started with play() ends when
  // its entity is deactivated; this one must not.
  ASSERT_TRUE(s.callOperation("PlayOnce"));
  const std::uint64_t id = audio->played().back().id;
  EXPECT_TRUE(audio->played().back().oneShot);
  s.entity().setActive(false);
  EXPECT_TRUE(audio->isPlaying(id));
}

TEST(AudioDevice, GroupVolumesReachTheMixer) {
  TempDir dir;
  auto clip = AudioClip::load(writeWav(dir, "Long.wav", 2.0f));
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  eng::World world(eng::WorldConfig{"", "", 1, false});
  AudioSystem& audio = audioOf(world);
  ASSERT_TRUE(audio.deviceOpen());
  std::uint64_t id = audio.play(clip, {1.0f, true, false, "test", eng::SoundGroup::Music});
  audio.setGroupVolume(eng::SoundGroup::Music, 0.5f);
  EXPECT_FLOAT_EQ(audio.currentVolume(id), 0.5f);
  // Passing -1 reads a channel's volume without changing it. The clip's peak is only about 0.06 of
  // full scale, so the limiter has no reason to act and the halving comes from the group alone.
  EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2) << "the sound's channel (the first) follows the group";
  audio.stopAll();
}

// Music is served first and effects share what is left. With music at 0.4 and effects at 18, music
// keeps a gain of 1 and effects get 0.6 / 18, so the sum is 0.4 + 0.6 = 1. Music at 1.5 is itself
// cut to fit, which leaves effects a gain of 0.
TEST(AudioMix, TheLimiterKeepsTheMixWithinFullScaleAndLeavesARoomyMixAlone) {
  struct Case {
    const char* name;
    float music, effects;  // summed voice peaks per group
    float musicGain, effectsGain;
  };
  const Case cases[] = {
      {"nothing playing", 0.0f, 0.0f, 1.0f, 1.0f},
      {"one quiet effect", 0.0f, 0.2f, 1.0f, 1.0f},
      {"the theme and a few effects that fit exactly", 0.4f, 0.6f, 1.0f, 1.0f},
      {"twenty loud effects over the theme", 0.4f, 18.0f, 1.0f, 0.6f / 18.0f},
      {"effects alone at three times full scale", 0.0f, 3.0f, 1.0f, 1.0f / 3.0f},
      {"two themes past full scale leave the effects nothing", 1.5f, 0.5f, 1.0f / 1.5f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The braces zero every group, so one that a case does not set adds nothing to the mix.
    std::array<float, eng::SOUND_GROUP_COUNT> levels{};
    levels[static_cast<std::size_t>(eng::SoundGroup::Music)] = c.music;
    levels[static_cast<std::size_t>(eng::SoundGroup::Effects)] = c.effects;
    const auto gains = eng::limitMix(levels);
    const float music = gains[static_cast<std::size_t>(eng::SoundGroup::Music)];
    const float effects = gains[static_cast<std::size_t>(eng::SoundGroup::Effects)];
    EXPECT_NEAR(music, c.musicGain, 1e-6f);
    EXPECT_NEAR(effects, c.effectsGain, 1e-6f);
    EXPECT_LE(c.music * music + c.effects * effects, eng::MIX_HEADROOM + 1e-6f);
  }
}

TEST(AudioDevice, ManyLoudVoicesShareFullScaleAndALoneQuietOnePlaysAsAsked) {
  TempDir dir;
  auto quiet = AudioClip::load(writeWav(dir, "Quiet.wav", 2.0f));
  auto loud = AudioClip::load(writeWav(dir, "Loud.wav", 2.0f, 22050, 32767));
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  eng::World world(eng::WorldConfig{"", "", 1, false});
  AudioSystem& audio = audioOf(world);
  ASSERT_TRUE(audio.deviceOpen());

  eng::PlayOptions half;
  half.volume = 0.5f;
  audio.play(quiet, half);
  EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2) << "a lone quiet sound plays at the volume asked";
  EXPECT_FLOAT_EQ(audio.mixGain(eng::SoundGroup::Effects), 1.0f);
  audio.stopAll();
  world.frame(0.02f);

  // Forty sounds at the loudest sample the format holds: their channels add up to no more than full scale.
  for (int i = 0; i < 40; ++i) audio.play(loud);
  EXPECT_NEAR(loud->peak(), 1.0f, 1e-3f);
  int sum = 0, playing = 0;
  // Asking for -1 channels returns the current number without changing it, so the loop visits
  // every channel the mixer has.
  for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
    if (Mix_Playing(c)) {
      sum += Mix_Volume(c, -1);
      ++playing;
    }
  EXPECT_EQ(playing, 40);
  EXPECT_LE(sum, MIX_MAX_VOLUME);
  // Channel volumes are whole numbers. An even share of 128 among 40 voices is 3.2, which becomes
  // 3, for a sum of 120. Rounding down costs each voice less than one step, so the sum stays above
  // 128 - 40 = 88.
  EXPECT_GT(sum, MIX_MAX_VOLUME - 40) << "the budget is shared, not thrown away";
  // As they end the ones left get their room back.
  audio.stopAll();
  world.frame(0.02f);
  audio.play(loud);
  world.frame(0.02f);
  EXPECT_FLOAT_EQ(audio.mixGain(eng::SoundGroup::Effects), 1.0f);
  audio.stopAll();
  world.frame(0.02f);

  // Struck sounds: loud for a tenth of a second, then quiet. Four at once share the room while they
  // ring, and play as asked once they have rung down, though they still sound.
  auto struck = AudioClip::load(writeWav(dir, "Struck.wav", 2.0f, 22050, 32767, 0.1f));
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(audio.play(struck));
  // Four voices near full scale add up to about 4, so each gets about a quarter.
  EXPECT_NEAR(audio.mixGain(eng::SoundGroup::Effects), 0.25f, 0.01f);
  // Fifteen frames make 0.3 s, past the loud 0.1 s but well inside the 2 s clip. Four tails of
  // 2000 / 32768 add up to about 0.24, which fits, so the gain returns to 1 with all four still
  // playing.
  for (int i = 0; i < 15; ++i) world.frame(0.02f);
  for (std::uint64_t id : ids) EXPECT_TRUE(audio.isPlaying(id));
  EXPECT_FLOAT_EQ(audio.mixGain(eng::SoundGroup::Effects), 1.0f);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(Mix_Volume(c, -1), MIX_MAX_VOLUME);
  audio.stopAll();
}

}  // namespace
}  // namespace fftest
