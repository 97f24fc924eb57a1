// Worlds meeting in the in-memory room service: connecting, matchmaking by version and player limit,
// leaving, the host's hand-over, participant data, and what a later joiner and a leaver's objects become.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "net/net_probe.h"
#include "platform/multiplayer.h"
#include "support/room.h"

namespace fftest {
namespace {

/// Records the room events of one participant as text, in order.
struct EventLog {
  // Each listener captures this and appends to lines, so a log must stay where it was built: a
  // copy would stay empty while the original kept filling. What a log holds depends on when it is
  // created, because events raised before that are missed.
  explicit EventLog(ff::Multiplayer& mp) {
    mp.connectedToMaster.addListener([this] { lines.push_back("connected"); });
    mp.joinRandomFailed.addListener(
        [this](std::int16_t code, const std::string&) { lines.push_back("joinRandomFailed " + std::to_string(code)); });
    mp.createRoomFailed.addListener(
        [this](std::int16_t code, const std::string&) { lines.push_back("createRoomFailed " + std::to_string(code)); });
    mp.joinedRoom.addListener([this] { lines.push_back("joined"); });
    mp.leftRoom.addListener([this] { lines.push_back("left"); });
    mp.playerEntered.addListener(
        [this](const ff::Participant& p) { lines.push_back("entered " + std::to_string(p.actor)); });
    mp.playerLeft.addListener([this](const ff::Participant& p) { lines.push_back("gone " + std::to_string(p.actor)); });
    mp.hostChanged.addListener(
        [this](const ff::Participant& p) { lines.push_back("host " + std::to_string(p.actor)); });
    mp.propertiesChanged.addListener(
        [this](const ff::Participant& p) { lines.push_back("data " + std::to_string(p.actor) + " " + p.nickname); });
    mp.disconnected.addListener(
        [this](ff::DisconnectCause c) { lines.push_back(std::string("disconnected ") + ff::disconnectCauseName(c)); });
  }
  std::vector<std::string> lines;
};

// The listeners receive the code as an int16 and write it as decimal text, so the constant has the
// same type and goes through the same to_string in the expected lines.
constexpr auto NO_MATCH = static_cast<std::int16_t>(ff::RoomError::NoMatchFound);

TEST(NetRooms, AJoinWithNoOpenRoomFailsAndCreatingOneMakesTheCreatorItsHost) {
  Room room(1);
  EventLog log(room.mp(0));
  room.mp(0).connect("1");
  // The tests step after a request so that its answer has arrived before the next request, or a
  // check, relies on it.
  room.step(0.04f);
  room.mp(0).joinRandomRoom();
  room.step(0.04f);
  // The options are, in order, the player limit, visible, open, and whether a leaver's objects are
  // cleaned up. The limit of 8 is read back from the room below.
  room.mp(0).createRoom({8, true, true, true});
  room.step(0.04f);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"connected", "joinRandomFailed " + std::to_string(NO_MATCH), "joined"}));
  ASSERT_TRUE(room.mp(0).inRoom());
  EXPECT_EQ(room.mp(0).playerCount(), 1);
  EXPECT_TRUE(room.mp(0).isMasterClient());
  EXPECT_EQ(room.mp(0).localActor(), 1);
  EXPECT_EQ(room.mp(0).room()->maxPlayers, 8);
}

TEST(NetRooms, JoinRandomFindsOnlyOpenVisibleRoomsOfTheSameVersionWithAFreePlace) {
  struct Case {
    const char* name;
    const char* version;
    ff::RoomOptions options;
    bool joins;
  };
  // Each refused case differs from the first in a single value, so a wrong join points at the rule
  // that failed. The full room has a limit of 1, which its creator already uses up.
  const Case cases[] = {
      {"an open room of the same version", "1", {8, true, true, true}, true},
      {"another version", "2", {8, true, true, true}, false},
      {"a full room", "1", {1, true, true, true}, false},
      {"a closed room", "1", {8, true, false, true}, false},
      {"a hidden room", "1", {8, false, true, true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Room room(2);
    room.mp(0).connect("1");
    room.mp(1).connect(c.version);
    room.step(0.04f);
    room.mp(0).createRoom(c.options);
    room.step(0.04f);
    // Without this check, a room that was never created would make the four refusals pass for the
    // wrong reason.
    ASSERT_TRUE(room.mp(0).inRoom());
    // Created after connecting, so the only line it can hold is the answer to the join.
    EventLog log(room.mp(1));
    room.mp(1).joinRandomRoom();
    room.step(0.04f);
    EXPECT_EQ(room.mp(1).inRoom(), c.joins);
    EXPECT_EQ(room.mp(0).playerCount(), c.joins ? 2 : 1);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{c.joins ? "joined" : "joinRandomFailed " + std::to_string(NO_MATCH)}));
  }
}

TEST(NetRooms, TheHostsLeavingHandsTheRoleToTheLongestPresentAndEveryoneSeesTheLeaver) {
  Room room(3);
  room.joinAll();
  // The logs start after everyone has joined, so they hold only what the leaving causes. Their
  // numbers are actors, one above the index: mp(0) is actor 1, so "gone 1" is the leaver and "host
  // 2" is mp(1).
  EventLog first(room.mp(0)), second(room.mp(1)), third(room.mp(2));
  room.mp(0).leaveRoom();
  room.step(0.04f);
  EXPECT_EQ(first.lines, (std::vector<std::string>{"left"}));
  // The order matters here: the others hear of the departure before they hear of the new host.
  EXPECT_EQ(second.lines, (std::vector<std::string>{"gone 1", "host 2"}));
  EXPECT_EQ(third.lines, (std::vector<std::string>{"gone 1", "host 2"}));
  EXPECT_FALSE(room.mp(0).inRoom());
  // Leaving a room keeps the connection to the service. The join at the end of this test relies on
  // that, as mp(0) does not connect again.
  EXPECT_TRUE(room.mp(0).isConnected());
  EXPECT_TRUE(room.mp(1).isMasterClient());
  EXPECT_FALSE(room.mp(2).isMasterClient());
  EXPECT_EQ(room.mp(2).playerCount(), 2);

  // A participant that is not the host leaving changes no host.
  room.mp(2).leaveRoom();
  room.step(0.04f);
  // The log keeps growing through the test, so the whole list is compared. A needless hand-over
  // would show up as another "host" line after "gone 3".
  EXPECT_EQ(second.lines, (std::vector<std::string>{"gone 1", "host 2", "gone 3"}));
  EXPECT_EQ(room.mp(1).playerCount(), 1);

  // The empty room goes away: a join after the last one left finds nothing.
  room.mp(1).leaveRoom();
  room.step(0.04f);
  room.mp(0).joinRandomRoom();
  room.step(0.04f);
  // Only the last line is compared, because this log still holds "left" from the first part.
  EXPECT_EQ(first.lines.back(), "joinRandomFailed " + std::to_string(NO_MATCH));
}

TEST(NetRooms, NicknamesAndPropertiesReachTheOthersAndLaterJoiners) {
  Room room(2);
  // The name and the data are set before the participant has connected, so they have to be kept
  // locally and travel with the join.
  room.mp(0).setNickname("Bolt");
  room.mp(0).setLocalProperties({{"pwf", 3}});
  room.joinAll();
  // participant() takes an actor number, not an index, so 1 is mp(0) as seen from the other world.
  const ff::Participant* host = room.mp(1).participant(1);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->nickname, "Bolt");
  EXPECT_EQ(host->properties, (ff::PlayerProperties{{"pwf", 3}}));
  EXPECT_TRUE(host->isHost);
  EXPECT_TRUE(room.mp(1).participant(2)->isLocal);

  EventLog log(room.mp(1));
  room.mp(0).clearLocalProperties();
  room.mp(0).setLocalProperties({{"pwe_1", 5}, {"pwe_2", 6}});
  room.mp(0).setNickname("Rivet");
  room.step(0.04f);
  // Three changes give three events, neither merged nor reordered. Each event shows the nickname
  // as it was at that point, so the first two still say Bolt although Rivet was set before the
  // step.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"data 1 Bolt", "data 1 Bolt", "data 1 Rivet"}));
  // The whole map is compared, so a "pwf" that survived the clear would fail here just as a
  // missing new key would.
  EXPECT_EQ(room.mp(1).participant(1)->properties, (ff::PlayerProperties{{"pwe_1", 5}, {"pwe_2", 6}}));
}

TEST(NetRooms, ALostConnectionEndsTheRoomForItAndTheOthersSeeItLeave) {
  Room room(2);
  room.joinAll();
  EventLog lost(room.mp(0)), other(room.mp(1));
  // The 1 passed here hits mp(0), the participant whose log reports the loss; it is not an index
  // as mp() takes.
  room.service.cutOff(1);
  room.step(0.04f);
  // The disconnect is the single event: no "left" comes with it, although the participant was in a
  // room. Code that tidies up after a room has to listen for both.
  EXPECT_EQ(lost.lines, (std::vector<std::string>{"disconnected ConnectionLost"}));
  EXPECT_EQ(other.lines, (std::vector<std::string>{"gone 1", "host 2"}));
  EXPECT_FALSE(room.mp(0).inRoom());
  EXPECT_FALSE(room.mp(0).isConnected());

  // Its requests go nowhere now.
  room.mp(0).connect("1");
  room.step(0.04f);
  // The size is still 1, so the attempt to connect brought neither a "connected" nor a second
  // "disconnected".
  EXPECT_EQ(lost.lines.size(), 1u);
}

TEST(NetRooms, DisconnectingOnPurposeIsReported) {
  Room room(2);
  room.joinAll();
  EventLog log(room.mp(1));
  room.mp(1).disconnect();
  room.step(0.04f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"disconnected ClientDisconnect"}));
  EXPECT_EQ(room.mp(0).playerCount(), 1);
}

// --- Networked objects ------------------------------------------------------------------------------------

class NetSpawns : public ::testing::Test {
 protected:
  // Held by the fixture, so the assets outlive the Room that each test builds from their config.
  NetAssets assets;
};

TEST_F(NetSpawns, ACallThatArrivesAfterItsObjectsDestroyIsDroppedNotRun) {
  Room room(3, {}, assets.config());
  room.joinAll();
  eng::Entity* mine = room.mp(1).instantiate("Net/Probe", {});
  ASSERT_NE(mine, nullptr);
  room.step(0.04f);
  eng::Entity* seen = room.world(0).findByName("Probe");
  ASSERT_NE(seen, nullptr);
  // The owner destroys it as another participant touches it: the third gets both in one frame, destroy first.
  room.mp(1).destroy(*mine);
  seen->get<ff::NetworkView>()->sendRpc("RPC_Touch", {});
  // The reference is taken while the object still exists and is read for the last time before the
  // final step, after which the object is gone.
  auto& third = *room.world(2).findByName("Probe")->get<NetProbe>();
  // The service is advanced and participant 2 polled by hand, instead of calling room.step, so
  // that the test can look between the arrival of the two messages and the next full step.
  room.service.advance(room.frameTime);
  room.mp(2).poll();
  EXPECT_TRUE(third.runs.empty());
  // The late call is counted under malformed, so that counter also rises for well-formed calls
  // whose object has gone.
  EXPECT_EQ(room.mp(2).dropped().malformed, 1);
  room.step(0.04f);
  EXPECT_EQ(room.world(2).findByName("Probe"), nullptr);
}

TEST_F(NetSpawns, ASpawnReachesEveryoneWithTheOwnersIdsAndDataAndALaterJoinerGetsItToo) {
  Room room(3, {}, assets.config());
  // Participants 0 and 1 are in the room; 2 comes later.
  room.mp(0).connect("1");
  room.mp(1).connect("1");
  room.mp(2).connect("1");
  room.step(0.04f);
  room.mp(0).createRoom({8, true, true, true});
  room.step(0.04f);
  room.mp(1).joinRandomRoom();
  room.step(0.04f);

  eng::Entity* mine = room.mp(1).instantiate("Net/Probe", {2.0f, 3.0f}, {std::int32_t{77}});
  ASSERT_NE(mine, nullptr);
  auto* view = mine->get<ff::NetworkView>();
  // View ids come from the owner's range and are given at once, before any step. Actor 2's range
  // starts its views at 2001; the root takes that one and its child Arm takes 2002.
  EXPECT_EQ(view->viewID, 2001);
  EXPECT_EQ(mine->find("Arm")->get<ff::NetworkView>()->viewID, 2002);
  EXPECT_TRUE(view->IsMine());
  room.step(0.04f);

  room.mp(2).joinRandomRoom();
  room.step(0.06f);
  // Participant 0 was present at the spawn and participant 2 joined afterwards, yet both must end
  // up with the same ids, owner, data and position. The owner is actor 2, which is index 1.
  for (int i : {0, 2}) {
    SCOPED_TRACE("participant " + std::to_string(i));
    eng::Entity* copy = room.world(i).findByName("Probe");
    ASSERT_NE(copy, nullptr);
    auto* v = copy->get<ff::NetworkView>();
    EXPECT_EQ(v->viewID, 2001);
    EXPECT_EQ(v->owner, 2);
    EXPECT_FALSE(v->IsMine());
    EXPECT_EQ(v->instantiationData, (ff::RpcArgs{std::int32_t{77}}));
    EXPECT_EQ(copy->find("Arm")->get<ff::NetworkView>()->viewID, 2002);
    EXPECT_EQ(copy->transform().position().xy(), (eng::Vec2{2.0f, 3.0f}));
  }

  // The next spawn takes the next ids of the range.
  eng::Entity* second = room.mp(1).instantiate("Net/Probe", {});
  ASSERT_NE(second, nullptr);
  // The first probe used two ids, 2001 and 2002, one for each of its views, so the next root gets
  // 2003.
  EXPECT_EQ(second->get<ff::NetworkView>()->viewID, 2003);
}

TEST_F(NetSpawns, SpawnsThatCannotBeNetworkedAreRefusedWithOneLine) {
  Room room(1, {}, assets.config());
  room.joinAll();
  struct Case {
    const char* path;
    const char* says;
  };
  // The first path fails because the object has no network view, the second because nothing is
  // found under it. The second text is a part of each expected log line.
  const Case cases[] = {{"Net/Plain", "0 network views"}, {"Net/Missing", "Net/Missing"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh capture for each case keeps lineCount to the lines of that one refusal.
    eng::log::Capture log;
    EXPECT_EQ(room.mp(0).instantiate(c.path, {}), nullptr);
    EXPECT_EQ(log.lineCount(), 1u);
    EXPECT_TRUE(log.contains(c.says)) << log.text();
  }
  room.step(0.04f);
  // A refused spawn must leave nothing behind in the caller's own world either.
  EXPECT_EQ(room.world(0).findByName("Plain"), nullptr);
}

TEST_F(NetSpawns, TheOwnersDestroyRemovesEveryCopyAndAnotherParticipantsIsRefused) {
  Room room(2, {}, assets.config());
  room.joinAll();
  eng::Entity* mine = room.mp(0).instantiate("Net/Probe", {});
  ASSERT_NE(mine, nullptr);
  room.step(0.04f);
  eng::Entity* copy = room.world(1).findByName("Probe");
  ASSERT_NE(copy, nullptr);

  eng::log::Capture log;
  room.mp(1).destroy(*copy);
  EXPECT_TRUE(log.contains("only its owner may"));
  // The step gives a wrongly sent destroy time to take effect, so finding the copy afterwards
  // shows that the refusal held.
  room.step(0.04f);
  ASSERT_NE(room.world(1).findByName("Probe"), nullptr);

  room.mp(0).destroy(*mine);
  room.step(0.04f);
  EXPECT_EQ(room.world(0).findByName("Probe"), nullptr);
  EXPECT_EQ(room.world(1).findByName("Probe"), nullptr);
}

TEST_F(NetSpawns, AnOwnerLeavingTakesItsObjectsAlongWhateverTheRoomsCreatorAsked) {
  // The server decides: objects kept for a leaver would be nobody's to stream or destroy.
  for (bool cleanup : {true, false}) {
    SCOPED_TRACE(cleanup ? "cleanup on leave asked" : "keeping objects asked");
    Room room(3, {}, assets.config());
    room.joinAll({8, true, true, cleanup});
    ASSERT_NE(room.mp(1).instantiate("Net/Probe", {}), nullptr);
    ASSERT_NE(room.mp(0).instantiate("Net/Probe", {}), nullptr);
    room.step(0.04f);
    // Both probes have the same name, so they are counted by component. Two here, one from each
    // spawner, makes the later count of one meaningful.
    ASSERT_EQ(room.world(2).findAll<NetProbe>().size(), 2u);
    room.mp(1).leaveRoom();
    room.step(0.04f);
    EXPECT_EQ(room.world(0).findAll<NetProbe>().size(), 1u) << "the leaver's went, the stayer's own stayed";
    EXPECT_EQ(room.world(2).findAll<NetProbe>().size(), 1u);
    // The leaver's own world keeps no copies of the room's objects.
    EXPECT_EQ(room.world(1).findByName("Probe"), nullptr);

    // A newcomer is given what the room still holds: the stayer's object alone.
    room.mp(1).joinRandomRoom();
    // The leaver is still connected, so it can join again without a new connect, and its world was
    // just shown to be empty of probes. The one it now finds must therefore have come from the
    // room.
    room.step(0.06f);
    EXPECT_EQ(room.world(1).findAll<NetProbe>().size(), 1u);
  }
}

}  // namespace
}  // namespace fftest
