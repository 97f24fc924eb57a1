// What a hostile participant can make the honest participants' games do through the room: spawn
// templates that are not networked or do not match (nothing is built, no part of it runs), load scenes
// that are not the room's (nobody follows, a joiner stays where it is), and keep objects of a scene
// that was left (a level load ends them, so later joiners see only the new scene's).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/scenes.h"
#include "engine/core/world.h"
#include "net/net_probe.h"
#include "platform/multiplayer.h"
#include "support/room.h"

namespace fftest {
namespace {

/// Counts the lifecycle calls of every copy: a copy that is built and run shows in them.
class LifeCount : public eng::Component {
 public:
  static inline int awakes = 0;
  static inline int starts = 0;

 protected:
  void awake() override { ++awakes; }
  void start() override { ++starts; }
};
const eng::ComponentRegistration<LifeCount> lifeCountRegistration("TestLifeCount", nullptr);

// "Net/Counted" may be spawned by others; "Net/Loud", with the same parts, may not.
const ff::NetworkedTemplateDeclaration countedTemplate("Net/Counted");

class NetHostile : public ::testing::Test {
 protected:
  NetHostile() : room(2, {0.05, 0.0, 1}, withTemplates(assets).config()) {}

  static NetAssets& withTemplates(NetAssets& a) {
    const char* parts = R"("components": [{"type": "NetworkView"}, {"type": "TestLifeCount"}],
        "children": [{"name": "Arm", "components": [{"type": "NetworkView"}]}]})";
    a.dir.write("templates/Net/Counted.json", std::string(R"({"name": "Counted", )") + parts);
    a.dir.write("templates/Net/Loud.json", std::string(R"({"name": "Loud", )") + parts);
    // A scene the game has, but not one the room may load.
    a.dir.write("scenes/Trap.json", R"({"name": "Trap", "entities": [{"name": "TrapDoor"}]})");
    a.dir.write("scenes/build.json", R"({"scenes": ["Lobby", "Arena", "Trap"]})");
    return a;
  }
  std::string scene(int i) { return room.world(i).scenes().activeScene().name; }
  int probes(int i) { return static_cast<int>(room.world(i).findAll<NetProbe>().size()); }

  NetAssets assets;
  Room room;
};

TEST_F(NetHostile, ASpawnOfAnotherTemplateOrViewCountBuildsAndRunsNothing) {
  room.joinAll();
  RawParticipant hostile(room);
  ASSERT_NE(hostile.actor, 0);
  struct Case {
    const char* name;
    const char* path;
    std::int32_t views;
    bool built;
  };
  const Case cases[] = {
      {"a template that is not networked", "Net/Loud", 2, false},
      {"fewer views than the template has", "Net/Counted", 1, false},
      {"more views than the template has", "Net/Counted", 3, false},
      {"a template that does not exist", "Net/Nothing", 1, false},
      {"a networked template as it is", "Net/Counted", 2, true},
  };
  std::int32_t slot = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LifeCount::awakes = LifeCount::starts = 0;
    std::int64_t refused[2] = {room.mp(0).dropped().malformed, room.mp(1).dropped().malformed};
    hostile.send(ff::request::Spawn{c.path, {0.0f, 0.0f}, {}, hostile.actor * ff::VIEW_IDS_PER_ACTOR + slot, c.views});
    slot += 4;
    room.step(0.3f);
    EXPECT_EQ(LifeCount::awakes, c.built ? 2 : 0);
    EXPECT_EQ(LifeCount::starts, c.built ? 2 : 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(room.mp(i).dropped().malformed - refused[i], c.built ? 0 : 1);
  }
}

TEST_F(NetHostile, AHostsLoadOfASceneThatIsNotTheRoomsIsNotFollowedNorLoadedByAJoiner) {
  RawParticipant hostile(room, true);  // the room's host
  for (int i = 0; i < 2; ++i) {
    room.mp(i).automaticallySyncScene = true;
    room.mp(i).connect("1");
  }
  room.step(0.2f);
  room.mp(0).joinRandomRoom();
  room.step(0.2f);
  ASSERT_TRUE(room.mp(0).inRoom());
  hostile.send(ff::request::LoadLevel{"Arena"});
  room.step(0.5f);
  ASSERT_EQ(scene(0), "Arena");

  hostile.send(ff::request::LoadLevel{"Trap"});
  room.step(0.5f);
  EXPECT_EQ(scene(0), "Arena");
  EXPECT_EQ(room.mp(0).dropped().malformed, 1);

  // The room's level is now one no game follows: a joiner stays where it is.
  room.mp(1).joinRandomRoom();
  room.step(0.5f);
  ASSERT_TRUE(room.mp(1).inRoom());
  EXPECT_EQ(scene(1), "");
  EXPECT_EQ(room.mp(1).dropped().malformed, 1);
}

TEST_F(NetHostile, ForcedReloadsLeaveALaterJoinerOnlyTheNewScenesObjects) {
  RawParticipant hostile(room, true);
  room.mp(0).automaticallySyncScene = true;
  room.mp(0).connect("1");
  room.step(0.2f);
  room.mp(0).joinRandomRoom();
  room.step(0.2f);
  ASSERT_TRUE(room.mp(0).inRoom());
  // The honest participant spawns one in every scene the host loads, as the game's room hook does.
  room.world(0).scenes().sceneLoaded.addListener(
      [&](const eng::SceneInfo&) { ASSERT_NE(room.mp(0).instantiate("Net/Probe", {}), nullptr); });
  for (int reload = 0; reload < 12; ++reload) {
    hostile.send(ff::request::LoadLevel{reload % 2 ? "Lobby" : "Arena"});
    // Spawned in the scene being left, after the host's load reached the service: it goes with that
    // scene here, and so at the service too.
    ASSERT_NE(room.mp(0).instantiate("Net/Probe", {}), nullptr);
    room.step(0.3f);
  }
  ASSERT_EQ(probes(0), 1);

  room.mp(1).automaticallySyncScene = true;
  room.mp(1).connect("1");
  room.step(0.2f);
  room.mp(1).joinRandomRoom();
  room.step(0.5f);
  ASSERT_EQ(scene(1), "Lobby");
  EXPECT_EQ(probes(1), 1);
}

TEST_F(NetHostile, AnObjectItsOwnerRemovedHereIsNotKeptForALaterJoiner) {
  room.joinAll();
  eng::Entity* kept = room.mp(0).instantiate("Net/Probe", {});
  eng::Entity* removed = room.mp(0).instantiate("Net/Probe", {1.0f, 0.0f});
  ASSERT_TRUE(kept && removed);
  room.step(0.3f);
  ASSERT_EQ(probes(1), 2);
  // Removed on every participant by a call of its own (as a dead fighter is), not through the service.
  room.everywhere([&](eng::World& w, int) {
    for (NetProbe* p : w.findAll<NetProbe>())
      if (p->transform().position().x > 0.5f) w.destroy(p->entity());
  });
  room.step(0.3f);
  RawParticipant joiner(room);
  room.step(0.3f);
  int spawns = 0;
  for (const auto& d : joiner.receive()) spawns += std::holds_alternative<ff::delivery::Spawn>(d) ? 1 : 0;
  EXPECT_EQ(spawns, 1);
}

}  // namespace
}  // namespace fftest
