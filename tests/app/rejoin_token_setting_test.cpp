// The rejoin token in the stored settings: read back only for the server it was stored with and only in
// the form it is written in, stored as the game's place changes and removed once it is left.

#include <gtest/gtest.h>

#include <string>

#include "app/rejoin_token_setting.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "net/in_memory_room_service.h"
#include "platform/multiplayer.h"
#include "support/room.h"

namespace fftest {
namespace {

TEST(RejoinTokenSetting, IsReadBackOnlyForItsServerAndInItsOwnForm) {
  const std::string token(48, 'a');
  struct Case {
    const char* name;
    std::string stored;
    std::string expected;
  };
  const Case cases[] = {
      {"its server", "rooms.example:5055 " + token, token},
      {"another server", "other.example:5055 " + token, ""},
      {"no token", "rooms.example:5055 ", ""},
      {"no space", "rooms.example:5055", ""},
      {"upper-case digits", "rooms.example:5055 " + std::string(48, 'A'), ""},
      {"a token too long", "rooms.example:5055 " + std::string(65, 'a'), ""},
      {"a control character", "rooms.example:5055 " + token + "\n", ""},
      {"two spaces", "rooms.example:5055  " + token, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ff::storedRejoinToken(c.stored, "rooms.example:5055"), c.expected);
  }
}

TEST(RejoinTokenSetting, IsStoredWhileTheGameHoldsAPlaceAndGoneOnceItLeaves) {
  Room room(1);
  eng::World& world = room.world(0);
  world.settings().setString(ff::REJOIN_TOKEN_KEY, "rooms.example:5055 " + std::string(48, 'b'));
  ff::keepRejoinToken(world, "rooms.example:5055");
  EXPECT_EQ(room.mp(0).rejoinToken, std::string(48, 'b')) << "read at start";
  // A fresh start spends nothing but replaces the token: the new place's is kept once in a room.
  room.joinAll();
  const std::string kept = world.settings().getString(ff::REJOIN_TOKEN_KEY);
  ASSERT_EQ(kept.rfind("rooms.example:5055 ", 0), 0u) << kept;
  EXPECT_EQ(kept.substr(19), room.mp(0).rejoinToken);
  EXPECT_NE(room.mp(0).rejoinToken, std::string(48, 'b'));
  room.mp(0).leaveRoom();
  ASSERT_TRUE(room.stepUntil([&] { return !room.mp(0).inRoom(); }));
  EXPECT_EQ(world.settings().getString(ff::REJOIN_TOKEN_KEY), "");
  EXPECT_TRUE(room.mp(0).rejoinToken.empty());
}

TEST(RejoinTokenSetting, ARunThatEndsConnectedForgetsItAndOneThatLostItsConnectionKeepsIt) {
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "lost" : "connected");
    Room room(2);
    ff::keepRejoinToken(room.world(1), "local:47140");
    room.joinAll();
    room.mp(0).loadLevel("MainGame");
    room.step(0.5f);
    if (lost) {
      room.service.cutOff(2);
      ASSERT_TRUE(room.stepUntil([&] { return !room.mp(1).isConnected(); }));
    }
    ff::forgetRejoinTokenAtExit(room.world(1));
    EXPECT_EQ(room.world(1).settings().getString(ff::REJOIN_TOKEN_KEY).empty(), !lost);
  }
}

}  // namespace
}  // namespace fftest
