// The menu's multi-player start over the network: two worlds' launchers meet in one room of a real
// server on 127.0.0.1 and both play the online match, with nothing refused on the way.

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/scenes.h"
#include "match/launcher_rag.h"
#include "match/menu_double.h"
#include "match/menu_link.h"
#include "net/loopback.h"

namespace fftest {
namespace {

TEST(EnetLauncher, TwoMenusMeetInOneOnlineMatchThroughTheServer) {
  MenuAssets assets;
  Loopback net;
  ASSERT_TRUE(net.server);
  eng::World& host = net.addWorld(assets.config());
  eng::World& joiner = net.addWorld(assets.config());
  // One after the other, as two players would: the first finds no room and makes one, the second joins it.
  for (eng::World* w : {&host, &joiner}) {
    ASSERT_TRUE(w->scenes().loadSceneNow("Menu"));
    auto* menu = dynamic_cast<MenuDouble*>(ff::MenuLink::Instance(*w));
    ASSERT_NE(menu, nullptr);
    menu->onlineMode = true;
    ASSERT_NE(ff::Launcher_Rag::Instance(*w), nullptr);
    ff::Launcher_Rag::Instance(*w)->Connect();
    ASSERT_TRUE(net.until([&] { return w->scenes().activeScene().name == ff::ONLINE_MATCH_SCENE; }))
        << "still in " << w->scenes().activeScene().name;
  }
  auto& a = ff::Multiplayer::of(host);
  auto& b = ff::Multiplayer::of(joiner);
  ASSERT_TRUE(net.until([&] { return a.playerCount() == 2 && b.playerCount() == 2; }));
  ASSERT_NE(a.room(), nullptr);
  ASSERT_NE(b.room(), nullptr);
  EXPECT_EQ(a.room()->name, b.room()->name);
  EXPECT_TRUE(a.isMasterClient());
  EXPECT_FALSE(b.isMasterClient());

  // A second of the match, streams and calls crossing the server both ways.
  int frames = 0;
  net.until([&] { return ++frames > 50; });
  EXPECT_EQ(host.scenes().activeScene().name, ff::ONLINE_MATCH_SCENE);
  EXPECT_EQ(joiner.scenes().activeScene().name, ff::ONLINE_MATCH_SCENE);
  EXPECT_EQ(net.server->host().rooms().roomCount(), 1u);
  const ff::DroppedMessages& refused = net.server->host().rooms().dropped();
  EXPECT_EQ(refused.notOwner, 0);
  EXPECT_EQ(refused.malformed, 0);
  EXPECT_EQ(net.server->host().counters().badPackets, 0);
  EXPECT_EQ(net.server->host().counters().unsendable, 0);
  for (ff::Multiplayer* mp : {&a, &b}) {
    EXPECT_EQ(mp->dropped().notOwner, 0);
    EXPECT_EQ(mp->dropped().malformed, 0);
  }
}

}  // namespace
}  // namespace fftest
