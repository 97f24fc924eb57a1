// The match controller's requests to the room: the way back leaves the room (the menu waits for the
// room to be left), and the loadout is published as the participant's properties.

#include <variant>

#include "engine/assets/scenes.h"
#include "match_fixture.h"
#include "platform/multiplayer.h"
#include "platform/room_transport.h"

namespace fftest {
namespace {

/// A room of one participant that keeps every request this world sends.
class RecordingRoom : public ff::RoomTransport {
 public:
  // The list is held by reference so that the fixture can still read the requests after the
  // transport has been moved into Multiplayer.
  explicit RecordingRoom(std::vector<ff::RoomRequest>& out) : out_(out) {}
  // Accepts every request but queues no answer to it, so a test must bring about the room's
  // reaction itself.
  bool send(ff::RoomRequest request) override {
    out_.push_back(std::move(request));
    return true;
  }
  void receive(std::vector<ff::RoomDelivery>& out) override {
    // Each delivery is handed over once: the queue is emptied, and a later poll finds nothing left
    // from the set-up.
    for (auto& d : pending) out.push_back(std::move(d));
    pending.clear();
  }
  std::vector<ff::RoomDelivery> pending;

 private:
  std::vector<ff::RoomRequest>& out_;
};

class MatchRoom : public MatchTest {
 protected:
  void SetUp() override {
    world.scenes().setBuildList({"MainGame_off", "FighterSandbox"});
    make("Room").add<ff::RoomManager>();
    auto transport = std::make_unique<RecordingRoom>(requests);
    ff::Participant self;
    self.actor = 1;
    // Both deliveries are queued before the transport is moved away below, since the local pointer
    // is empty afterwards. The connection comes ahead of the joined room.
    transport->pending.push_back(ff::delivery::Connected{});
    transport->pending.push_back(ff::delivery::JoinedRoom{{"room", 8, 1, ""}, 1, {self}});
    ff::Multiplayer& mp = ff::Multiplayer::of(world);
    mp.setNickname("Kettle-Walrus-7");
    mp.useTransport(std::move(transport));
    mp.poll();
    // Drops whatever joining sent, so the tests count only requests of their own.
    requests.clear();
  }
  // Picks the requests of one kind in the order they were sent. The pointers lead into the list
  // itself, so clearing it or sending again can invalidate them.
  template <class R>
  std::vector<const R*> sentOf() const {
    std::vector<const R*> out;
    for (const auto& r : requests)
      if (const R* x = std::get_if<R>(&r)) out.push_back(x);
    return out;
  }
  std::vector<ff::RoomRequest> requests;
};

TEST_F(MatchRoom, TheWayBackLeavesTheRoomAndTheMenuWaitsForIt) {
  ff::GamePlay& gp = match();
  step();
  gp.BackToMenu();
  step();
  EXPECT_EQ(sentOf<ff::request::LeaveRoom>().size(), 1u);
  EXPECT_EQ(world.scenes().activeScene().name, "");
  // Stands in for the room's answer, which the recording transport never gives. Until then the
  // match stays where it is, with no scene loaded.
  gp.PlayerLeftRoomEvent();
  step();
  EXPECT_EQ(world.scenes().activeScene().name, "FighterSandbox");
}

TEST_F(MatchRoom, TheLoadoutIsPublishedAfterTheOldPropertiesAreCleared) {
  struct Case {
    const char* name;
    ff::CrateType type;
    ff::ItemList items;
    // A key's number follows the item's place in the list: epic {6, 4} gives pwe_1 = 6 and pwe_2 =
    // 4. The standard crate publishes only its first item.
    ff::PlayerProperties expected;
    bool nickname;
  };
  const Case cases[] = {
      {"standard crate, with the nickname", ff::CrateType::Standard, {2, 3}, {{"pwf", 2}}, true},
      {"epic crate", ff::CrateType::Epic, {6, 4}, {{"pwe_1", 6}, {"pwe_2", 4}}, false},
  };
  ff::GamePlay& gp = match();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests.clear();
    gp.selectedType = c.type;
    gp.chestItems = c.items;
    gp.SetPlayerFromRoom();
    auto properties = sentOf<ff::request::SetProperties>();
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_TRUE(properties[0]->clearFirst);
    EXPECT_TRUE(properties[0]->changes.empty());
    EXPECT_EQ(properties[1]->changes, c.expected);
    auto nick = sentOf<ff::request::SetNickname>();
    ASSERT_EQ(nick.size(), c.nickname ? 1u : 0u);
    if (c.nickname) {
      EXPECT_EQ(nick[0]->nickname, "Kettle-Walrus-7");
    }
  }
  requests.clear();
  // The items of the epic case are still set, so it is the type that matches no crate, not an
  // empty list, that stops the publishing.
  gp.selectedType = static_cast<ff::CrateType>(7);
  gp.SetPlayerFromRoom();
  EXPECT_EQ(sentOf<ff::request::SetProperties>().size(), 1u) << "cleared, nothing published";
}

TEST_F(MatchRoom, OutsideARoomNothingIsPublished) {
  ff::Multiplayer::of(world).useTransport(nullptr);
  // Cleared after the transport is taken away, so that nothing sent during the switch is counted.
  requests.clear();
  match().SetPlayerFromRoom();
  EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace fftest
