// The world's one music track and the players that ask for it.

#include "menu/music_player.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/core/world_system.h"

namespace ff {

namespace {

const eng::ComponentRegistration<MusicPlayer> registration("MusicPlayer", [](eng::TypeBuilder<MusicPlayer>& type) {
  type.field("clip", &MusicPlayer::clip).field("volume", &MusicPlayer::volume, eng::Range::between(0.0, 1.0));
});

/// The music that plays now and the player it belongs to. A player that goes leaves the music running
/// until the next frame begins, so that a scene switch can hand it to the next scene's player.
class MusicDeck : public eng::WorldSystem {
 public:
  explicit MusicDeck(eng::World& world) : WorldSystem(world) {}

  void claim(MusicPlayer& player) {
    eng::AudioSystem& audio = world().audio();
    owner_.reset(&player);
    if (play_ && clip_ == player.clip && audio.isPlaying(play_)) return;
    stop();
    if (!player.clip) return;
    clip_ = player.clip;
    play_ = audio.play(clip_, {player.volume, true, false, player.entity().path(), eng::SoundGroup::Music});
  }
  void release(const MusicPlayer& player) {
    if (owner_.get() == &player) owner_.reset();
  }
  bool playsFor(const MusicPlayer& player) const {
    return owner_.get() == &player && play_ && world().audio().isPlaying(play_);
  }
  std::uint64_t play() const { return play_; }

  void beginFrame(float /*unscaledDt*/) override {
    if (play_ && !owner_) stop();
  }

 private:
  void stop() {
    if (play_) world().audio().stop(play_);
    play_ = 0;
    clip_.reset();
  }

  eng::Ref<MusicPlayer> owner_;
  std::shared_ptr<eng::AudioClip> clip_;
  std::uint64_t play_ = 0;
};

}  // namespace

void MusicPlayer::onEnable() { world().ensureSystem<MusicDeck>().claim(*this); }

void MusicPlayer::onDisable() {
  if (MusicDeck* deck = world().findSystem<MusicDeck>()) deck->release(*this);
}

bool MusicPlayer::isPlaying() const {
  const MusicDeck* deck = world().findSystem<MusicDeck>();
  return deck && deck->playsFor(*this);
}

std::uint64_t MusicPlayer::currentPlay(eng::World& world) {
  const MusicDeck* deck = world.findSystem<MusicDeck>();
  return deck ? deck->play() : 0;
}

}  // namespace ff
