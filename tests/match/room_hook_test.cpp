// The online match scene over the in-memory room service: the room hook spawns one player spawner per
// participant, each owner's spawner spawns its fighter at a spawn point, the camera and the match follow
// the participant's own fighter, a newcomer receives the fighters and the weapon choices, a participant
// that leaves disappears from the others' scenes, and a lost connection ends in the menu, which says why
// (its fighter held on the others' for a rejoin).

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "control/camera_follow.h"
#include "control/player_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "match/game_play.h"
#include "match/menu_link.h"
#include "match/player_manager.h"
#include "match/rigidbody_sync.h"
#include "match/room_manager.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "support/room.h"

namespace fftest {
namespace {

class RoomHook : public ::testing::Test {
 protected:
  explicit RoomHook(int participants = 3) : room(participants, {.delay = 0.05}) {
    room.everywhere([](eng::World& w, int) { ff::Multiplayer::of(w).automaticallySyncScene = true; });
  }

  /// The first `n` participants in one room, the host's load of the online match followed by all.
  void startMatch(int n) {
    for (int i = 0; i < n; ++i) room.mp(i).connect("1");
    ASSERT_TRUE(room.stepUntil([&] {
      for (int i = 0; i < n; ++i)
        if (!room.mp(i).isConnected()) return false;
      return true;
    }));
    room.mp(0).createRoom({8, true, true, true});
    ASSERT_TRUE(room.stepUntil([&] { return room.mp(0).inRoom(); }));
    room.mp(0).loadLevel("MainGame");
    for (int i = 1; i < n; ++i) join(i);
    ASSERT_TRUE(room.stepUntil([&] {
      for (int i = 0; i < n; ++i)
        if (fighters(i).size() != static_cast<std::size_t>(n)) return false;
      return true;
    })) << "not every fighter arrived everywhere";
  }
  void join(int i) {
    if (!room.mp(i).isConnected()) {
      room.mp(i).connect("1");
      ASSERT_TRUE(room.stepUntil([&] { return room.mp(i).isConnected(); }));
    }
    room.mp(i).joinRandomRoom();
    ASSERT_TRUE(room.stepUntil([&] { return room.mp(i).inRoom() && scene(i) == "MainGame"; }))
        << "participant " << i << " did not follow into the match";
  }

  std::string scene(int i) { return room.world(i).scenes().activeScene().name; }
  std::vector<ff::PlayerController*> fighters(int i) { return room.world(i).findAll<ff::PlayerController>(); }
  std::vector<ff::PlayerManager*> spawners(int i) { return room.world(i).findAll<ff::PlayerManager>(); }
  /// Owners of the fighters participant `i` holds.
  std::set<std::int32_t> fighterOwners(int i) {
    std::set<std::int32_t> owners;
    for (ff::PlayerController* f : fighters(i)) owners.insert(f->entity().get<ff::NetworkView>()->owner);
    return owners;
  }

  Room room;
};

TEST_F(RoomHook, EachParticipantSpawnsOneSpawnerAndOneFighterAndFollowsItsOwn) {
  startMatch(2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("participant " + std::to_string(i));
    EXPECT_EQ(spawners(i).size(), 2u);
    EXPECT_EQ(fighterOwners(i), (std::set<std::int32_t>{room.actor(0), room.actor(1)}));
    ff::GamePlay* match = ff::GamePlay::Instance(room.world(i));
    ASSERT_TRUE(match && match->localPlayer);
    ff::NetworkView* own = match->localPlayer->entity().get<ff::NetworkView>();
    EXPECT_TRUE(own->IsMine());
    EXPECT_EQ(room.world(i).findFirst<ff::CameraFollow>()->followTransform.get(), match->localPlayer->body.get());
    // The fighter carries its spawner's view id, the one datum of its spawn.
    ASSERT_EQ(own->instantiationData.size(), 1u);
    const std::int32_t* spawner = std::get_if<std::int32_t>(&own->instantiationData[0]);
    ASSERT_NE(spawner, nullptr);
    ff::NetworkView* spawnerView = room.mp(i).findView(*spawner);
    ASSERT_NE(spawnerView, nullptr);
    EXPECT_TRUE(spawnerView->IsMine());
    // It stands on one of the first eight spawn points.
    bool onPoint = false;
    const eng::Vec2 at = own->transform().position().xy();
    for (std::size_t p = 0; p < ff::ONLINE_SPAWN_POINTS; ++p)
      onPoint = onPoint || (match->spPoints[p]->transform().position().xy() - at).length() < 3.0f;
    EXPECT_TRUE(onPoint) << at.x << ", " << at.y;
  }
  // A menu scene loaded while the hook lives spawns nothing.
  ff::RoomManager::Instance(room.world(0))->OnSceneLoaded({ff::MENU_BUILD_INDEX, "StartScene"});
  room.step(0.3f);
  EXPECT_EQ(spawners(0).size(), 2u);
  EXPECT_EQ(spawners(1).size(), 2u);
}

TEST_F(RoomHook, ALaterJoinerGetsTheFightersAndTheirWeaponsAndALeaverIsRemovedEverywhere) {
  startMatch(2);
  // The match controllers have handed out their crates' weapons by now.
  room.step(1.0f);
  join(2);
  ASSERT_TRUE(room.stepUntil([&] { return fighters(2).size() == 3u && fighters(0).size() == 3u; }));
  room.step(1.0f);
  for (int whose = 0; whose < 2; ++whose) {
    SCOPED_TRACE("the fighter of participant " + std::to_string(whose));
    const ff::PlayerController* original = ff::GamePlay::Instance(room.world(whose))->localPlayer.get();
    const std::int32_t id = original->entity().get<ff::NetworkView>()->viewID;
    ff::NetworkView* copy = room.mp(2).findView(id);
    ASSERT_NE(copy, nullptr);
    const auto& mine = original->Weapons;
    const auto& theirs = copy->entity().get<ff::PlayerController>()->Weapons;
    ASSERT_EQ(mine.size(), theirs.size());
    int shown = 0;
    for (std::size_t s = 0; s < mine.size(); ++s) {
      EXPECT_EQ(theirs[s]->activeSelf(), mine[s]->activeSelf()) << "slot " << s;
      shown += mine[s]->activeSelf() ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
  }

  // The second participant leaves: its spawner and fighter go from the others' scenes; it is in the menu.
  const std::int32_t leaver = room.actor(1);
  room.mp(1).leaveRoom();
  room.step(1.0f);
  EXPECT_EQ(scene(1), "StartScene");
  for (int i : {0, 2}) {
    SCOPED_TRACE("participant " + std::to_string(i));
    EXPECT_EQ(fighters(i).size(), 2u);
    EXPECT_EQ(spawners(i).size(), 2u);
    EXPECT_EQ(fighterOwners(i).count(leaver), 0u);
  }
}

// The first participant walks its fighter right at 100 ms of delay and 5% loss until it meets the
// arena's wall: the second sees its copy walk along without jumps (no frame moves it much further than
// the owner's fastest frame), a moment behind, and stop where the owner stopped.
TEST_F(RoomHook, ARemoteCopyWalksWithItsOwnerWithoutJumps) {
  room.service.setDelay(0.1);
  room.service.setLoss(0.05);
  startMatch(2);
  room.step(1.0f);
  ff::GamePlay* match = ff::GamePlay::Instance(room.world(0));
  eng::Entity* torso = match->localPlayer->body.get();
  ff::NetworkView* copyView = room.mp(1).findView(torso->get<ff::NetworkView>()->viewID);
  ASSERT_NE(copyView, nullptr) << "the torso is a synced body";
  eng::Entity& copy = copyView->entity();
  const float startX = copy.transform().position().x;
  eng::Vec2 ownerLast = torso->transform().position().xy(), copyLast = copy.transform().position().xy();
  float ownerStep = 0.0f, copyStep = 0.0f;
  for (float t = 0.0f; t < 3.0f; t += room.frameTime) {
    match->MoveController->movementVector = {1.0f, 0.0f};
    room.frame();
    const eng::Vec2 ownerNow = torso->transform().position().xy(), copyNow = copy.transform().position().xy();
    ownerStep = std::max(ownerStep, (ownerNow - ownerLast).length());
    copyStep = std::max(copyStep, (copyNow - copyLast).length());
    ownerLast = ownerNow;
    copyLast = copyNow;
  }
  match->MoveController->movementVector = {0.0f, 0.0f};
  EXPECT_GT(copy.transform().position().x - startX, 3.0f) << "the copy walked";
  EXPECT_LT(copyStep, ownerStep * 1.25f) << "the copy jumped in one frame";
  room.step(2.0f);
  EXPECT_LT((torso->transform().position().xy() - copy.transform().position().xy()).length(), 0.3f);
}

TEST_F(RoomHook, ALostConnectionEndsInTheMenuWhichSaysWhy) {
  startMatch(2);
  const std::int32_t lost = room.actor(1);
  // Connections are numbered in the order opened: the second world's is 2.
  room.service.cutOff(2, ff::DisconnectCause::ConnectionLost);
  room.step(0.5f);
  EXPECT_EQ(scene(1), "StartScene");
  ff::MenuLink* menu = ff::MenuLink::Instance(room.world(1));
  ASSERT_NE(menu, nullptr);
  eng::Transform* notice = room.world(1).findByName("Canvas")->transform().find("NoticePanel");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->entity().activeSelf());
  EXPECT_EQ(scene(0), "MainGame");
  EXPECT_EQ(fighterOwners(0).count(lost), 1u) << "its fighter is held for a rejoin";
}

}  // namespace
}  // namespace fftest
