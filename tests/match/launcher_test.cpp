// The launcher's roads from a menu: offline the arena loads while the bar fills; online over the
// in-memory room service the first participant finds no room, creates one for eight and loads the online
// match 0.2 s after joining, a second one joins that room and follows; a second start while still
// connected joins at once; leaving the room returns to the menu; a dropped connection in a match ends it on
// the game-over panel or in the menu; and the game state stays one across returns to the menu.

#include "match/launcher_rag.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "control/ai_controller.h"
#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/toggle_group.h"
#include "match/game_manager.h"
#include "match/game_play.h"
#include "match/room_manager.h"
#include "menu_double.h"
#include "platform/multiplayer.h"
#include "platform/online_match.h"
#include "support/case_name.h"
#include "support/room.h"

namespace fftest {
namespace {

/// A request as it left a participant, with the participant's game time then.
struct Sent {
  std::string kind;
  float time;
  ff::RoomRequest request;
};

const char* requestName(const ff::RoomRequest& r) {
  static constexpr const char* NAMES[] = {"Connect",   "Disconnect",  "JoinRandom",    "CreateRoom",
                                          "LeaveRoom", "SetNickname", "SetProperties", "LoadLevel",
                                          "Spawn",     "Destroy",     "Call",          "Stream",
                                          "HandOver"};
  static_assert(std::size(NAMES) == std::variant_size_v<ff::RoomRequest>);
  return NAMES[r.index()];
}

/// Passes a participant's traffic on and keeps what it sends.
class RequestTap : public ff::RoomTransport {
 public:
  RequestTap(std::unique_ptr<ff::RoomTransport> inner, eng::World& world, std::vector<Sent>& sent)
      : inner_(std::move(inner)), world_(world), sent_(sent) {}
  bool send(ff::RoomRequest request) override {
    sent_.push_back({requestName(request), world_.clock().time(), request});
    return inner_->send(std::move(request));
  }
  void receive(std::vector<ff::RoomDelivery>& out) override { inner_->receive(out); }

 private:
  std::unique_ptr<ff::RoomTransport> inner_;
  eng::World& world_;
  std::vector<Sent>& sent_;
};

class LauncherRoad : public ::testing::Test {
 protected:
  LauncherRoad() : room(2, {}, assets.config()) {}
  void SetUp() override {
    for (int i = 0; i < room.size(); ++i) {
      room.mp(i).useTransport(std::make_unique<RequestTap>(room.service.open(), room.world(i), sent[i]));
      ASSERT_TRUE(room.world(i).scenes().loadSceneNow("Menu"));
    }
  }

  eng::World& world(int i) { return room.world(i); }
  std::string scene(int i) { return world(i).scenes().activeScene().name; }
  MenuDouble* menu(int i) { return dynamic_cast<MenuDouble*>(ff::MenuLink::Instance(world(i))); }
  ff::Launcher_Rag* launcher(int i) { return ff::Launcher_Rag::Instance(world(i)); }
  ff::GamePlay* match(int i) { return ff::GamePlay::Instance(world(i)); }
  /// The connection of participant i as the service numbers it (the room opened one of its own first).
  ff::RoomServer::ClientId client(int i) { return static_cast<ff::RoomServer::ClientId>(room.size() + i + 1); }

  /// The kinds of request participant i sent, in order.
  /// The launcher's requests of participant i, in order: the match's own spawns (the room hook's
  /// player spawner and the fighter) are left out.
  std::vector<std::string> kinds(int i) {
    std::vector<std::string> out;
    for (const Sent& s : sent[i])
      if (s.kind != "Spawn") out.push_back(s.kind);
    return out;
  }
  template <class R>
  const Sent* first(int i) {
    for (const Sent& s : sent[i])
      if (std::holds_alternative<R>(s.request)) return &s;
    return nullptr;
  }

  /// From the menu in multi-player mode, the launcher starts participant i until it is in the online match.
  void startOnline(int i) {
    ASSERT_NE(menu(i), nullptr);
    menu(i)->onlineMode = true;
    launcher(i)->Connect();
    ASSERT_TRUE(room.stepUntil([&] { return scene(i) == ff::ONLINE_MATCH_SCENE; })) << "participant " << i;
  }
  /// Back to the menu the way the match's Back button goes.
  void backToMenu(int i) {
    match(i)->BackToMenu();
    ASSERT_TRUE(room.stepUntil([&] { return scene(i) == "Menu"; })) << "participant " << i;
  }

  MenuAssets assets;
  std::vector<Sent> sent[2];
  Room room;
};

TEST_F(LauncherRoad, TheFirstFindsNoRoomCreatesOneForEightAndLoadsTheMatchTheSecondJoinsIt) {
  float joinedAt = -1.0f;
  room.mp(0).joinedRoom.addListener([&] { joinedAt = world(0).clock().time(); });
  startOnline(0);

  EXPECT_EQ(kinds(0), (std::vector<std::string>{"Connect", "JoinRandom", "CreateRoom", "LoadLevel"}));
  EXPECT_EQ(std::get<ff::request::Connect>(first<ff::request::Connect>(0)->request).gameVersion, "1");
  const auto& created = std::get<ff::request::CreateRoom>(first<ff::request::CreateRoom>(0)->request).options;
  EXPECT_EQ(created.maxPlayers, 8);
  EXPECT_TRUE(created.isVisible);
  EXPECT_TRUE(created.isOpen);
  EXPECT_TRUE(created.cleanupOnLeave) << "a leaver's fighter and spawner go with it";
  const Sent* load = first<ff::request::LoadLevel>(0);
  EXPECT_EQ(std::get<ff::request::LoadLevel>(load->request).name, "MainGame");
  ASSERT_GE(joinedAt, 0.0f);
  EXPECT_GE(load->time - joinedAt, ff::ROOM_LEVEL_DELAY - 1e-4f);
  EXPECT_LE(load->time - joinedAt, ff::ROOM_LEVEL_DELAY + room.frameTime + 1e-4f);

  // The second finds the room open, joins it and follows its host into the match; it loads nothing itself.
  startOnline(1);
  EXPECT_EQ(kinds(1), (std::vector<std::string>{"Connect", "JoinRandom"}));
  ASSERT_NE(room.mp(1).room(), nullptr);
  EXPECT_EQ(room.mp(1).room()->name, room.mp(0).room()->name);
  EXPECT_EQ(room.mp(1).room()->maxPlayers, 8);
  EXPECT_TRUE(room.mp(0).isMasterClient());

  // The online match runs on both: a room hook, a match controller with the loadout's weapons, no
  // computer fighters, and a new launcher that starts idle.
  eng::log::Capture capture;
  room.step(1.0f);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("participant " + std::to_string(i));
    EXPECT_EQ(scene(i), "MainGame");
    EXPECT_EQ(room.mp(i).playerCount(), 2);
    EXPECT_NE(ff::RoomManager::Instance(world(i)), nullptr);
    EXPECT_TRUE(ff::isOnline(world(i)));
    ASSERT_NE(match(i), nullptr);
    EXPECT_GE(match(i)->spPoints.size(), 8u);
    const auto& bar = match(i)->toggleGroup->entity().transform().children();
    ASSERT_EQ(bar.size(), 8u);
    std::string shown;
    for (eng::Transform* toggle : bar) shown += toggle->entity().activeSelf() ? '1' : '0';
    EXPECT_EQ(shown, "01100000") << "no crate opened yet: the Standard crate's tyre iron and handgun";
    EXPECT_TRUE(world(i).findAll<ff::AIController>().empty());
    ASSERT_NE(launcher(i), nullptr);
    EXPECT_FALSE(launcher(i)->isConnecting);
  }
  EXPECT_EQ(capture.lineCount(), 0u) << capture.text();
}

TEST_F(LauncherRoad, LeavingTheRoomReturnsToTheMenuAndASecondStartJoinsAtOnce) {
  startOnline(0);
  backToMenu(0);
  EXPECT_TRUE(room.mp(0).isConnected()) << "leaving the room keeps the connection";
  ASSERT_NE(launcher(0), nullptr);
  EXPECT_FALSE(launcher(0)->isConnecting) << "the menu's launcher starts idle";

  // A service that reports its master connection again after a room is left makes an idle launcher join
  // nothing.
  sent[0].clear();
  room.mp(0).connectedToMaster.invoke();
  room.step(0.5f);
  EXPECT_TRUE(sent[0].empty());
  EXPECT_EQ(scene(0), "Menu");

  // Connected already: the join goes out within the call, without connecting again.
  menu(0)->onlineMode = true;
  launcher(0)->Connect();
  EXPECT_EQ(kinds(0), (std::vector<std::string>{"JoinRandom"}));
  ASSERT_TRUE(room.stepUntil([&] { return scene(0) == "MainGame"; }));
  EXPECT_EQ(kinds(0), (std::vector<std::string>{"JoinRandom", "CreateRoom", "LoadLevel"}))
      << "the first room closed with its last participant";
}

struct DropCase {
  const char* label;
  bool onlineMatch;
  bool askedForMenu;
};
FFTEST_PRINTS_AS_LABEL(DropCase)

class LauncherDrop : public LauncherRoad, public ::testing::WithParamInterface<DropCase> {};

TEST_P(LauncherDrop, EndsTheMatchOnTheGameOverPanelOrInTheMenu) {
  const DropCase& c = GetParam();
  startOnline(0);
  if (!c.onlineMatch) {
    // The connection of the online match stays open through an offline one.
    backToMenu(0);
    menu(0)->onlineMode = false;
    launcher(0)->Connect();
    ASSERT_TRUE(room.stepUntil([&] { return scene(0) == ff::OFFLINE_MATCH_SCENE; }));
    ASSERT_TRUE(room.mp(0).isConnected());
  }
  room.step(0.6f);
  ASSERT_NE(match(0), nullptr);
  eng::Ref<eng::Entity> panel(match(0)->GameOverPanel.get());
  ASSERT_TRUE(panel);
  ASSERT_FALSE(panel->activeSelf());
  match(0)->backToMenu = c.askedForMenu;

  eng::log::Capture capture;
  eng::log::setConsoleQuiet(true);
  room.service.cutOff(client(0));
  ASSERT_TRUE(room.stepUntil([&] { return !room.mp(0).isConnected(); }));
  room.step(0.1f);
  eng::log::setConsoleQuiet(false);
  EXPECT_TRUE(capture.contains("disconnected from the room service (ConnectionLost)")) << capture.text();
  if (c.askedForMenu) {
    EXPECT_EQ(scene(0), "Menu");
  } else if (!c.onlineMatch) {
    EXPECT_EQ(scene(0), ff::OFFLINE_MATCH_SCENE) << "no room hook offline: the panel is the way out";
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->activeSelf());
  } else {
    // Online the room hook may take the player to the menu on the same event.
    EXPECT_TRUE(scene(0) == "Menu" || (panel && panel->activeSelf())) << scene(0);
  }
  if (ff::Launcher_Rag* l = launcher(0)) {
    EXPECT_FALSE(l->isConnecting);
  }
}

const DropCase DROPS[] = {
    {"online match", true, false},
    {"online match after asking for the menu", true, true},
    {"offline match with an earlier connection", false, false},
    {"offline match with an earlier connection after asking for the menu", false, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, LauncherDrop, ::testing::ValuesIn(DROPS), CaseName{});

class LauncherOffline : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    ASSERT_TRUE(world.scenes().loadSceneNow("Menu"));
    world.frame(FRAME);
  }
  void TearDown() override { eng::log::setConsoleLevel(eng::log::Level::Info); }
  MenuDouble& menu() { return *dynamic_cast<MenuDouble*>(ff::MenuLink::Instance(world)); }
  ff::Launcher_Rag& launcher() { return *ff::Launcher_Rag::Instance(world); }
  std::string scene() { return world.scenes().activeScene().name; }

  static constexpr float FRAME = 1.0f / 60.0f;
  MenuAssets assets;
  eng::World world{assets.config()};
};

TEST_F(LauncherOffline, TheLoadingBarIsTheProgressOverNineTenthsHeldToOne) {
  struct Case {
    float progress, bar;
  };
  const Case cases[] = {{0.0f, 0.0f}, {0.45f, 0.5f}, {0.675f, 0.75f}, {0.9f, 1.0f}, {1.0f, 1.0f}};
  menu().loadingTime = 0.3f;
  world.frame(FRAME);
  EXPECT_EQ(menu().loadingTime, 0.3f) << "no load started: the bar is left alone";
  auto state = std::make_shared<eng::AsyncState>();
  launcher().loadingOperation = eng::AsyncOp(state);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    state->progress = c.progress;
    world.frame(FRAME);
    EXPECT_FLOAT_EQ(menu().loadingTime, c.bar);
  }
}

TEST_F(LauncherOffline, ASinglePlayerStartLoadsTheOfflineArenaWhileTheBarFills) {
  // Kept through the switch, so that the bar's last fill, in the frame that replaces the menu, is seen.
  MenuDouble& shown = menu();
  world.keepAcrossScenes(shown.entity());
  launcher().Connect();
  EXPECT_TRUE(launcher().isConnecting);
  float bar = 0.0f;
  for (int frame = 0; frame < 30 && scene() == "Menu"; ++frame) {
    world.frame(FRAME);
    EXPECT_GE(shown.loadingTime, bar) << "frame " << frame;
    bar = shown.loadingTime;
  }
  EXPECT_EQ(scene(), ff::OFFLINE_MATCH_SCENE);
  EXPECT_EQ(bar, 1.0f) << "full when the arena replaced the menu";
}

/// A room service that connects, has no room to join and refuses to create one as `createError` says.
class RefusingService : public ff::RoomTransport {
 public:
  explicit RefusingService(ff::RoomError createError) : createError_(createError) {}
  bool send(ff::RoomRequest request) override {
    if (std::holds_alternative<ff::request::Connect>(request)) pending_.push_back(ff::delivery::Connected{});
    if (std::holds_alternative<ff::request::JoinRandom>(request))
      pending_.push_back(ff::delivery::JoinRandomFailed{ff::RoomError::NoMatchFound, "no open room"});
    if (std::holds_alternative<ff::request::CreateRoom>(request))
      pending_.push_back(ff::delivery::CreateRoomFailed{createError_, "refused"});
    return true;
  }
  void receive(std::vector<ff::RoomDelivery>& out) override {
    for (auto& d : pending_) out.push_back(std::move(d));
    pending_.clear();
  }

 private:
  ff::RoomError createError_;
  std::vector<ff::RoomDelivery> pending_;
};

// A failed online start in the menu must not leave the player waiting on the opening crate: the menu is
// told why, and the launcher is ready for the next start.
TEST_F(LauncherOffline, AnOnlineStartThatFailsInTheMenuTellsThePlayerWhy) {
  struct Case {
    const char* name;
    std::unique_ptr<ff::RoomTransport> (*service)();
    const char* told;
  };
  const Case cases[] = {
      {"no room server", [] { return std::unique_ptr<ff::RoomTransport>(); }, "No room server could be reached"},
      {"a full service",
       [] { return std::unique_ptr<ff::RoomTransport>(new RefusingService(ff::RoomError::ServiceFull)); },
       "The room server is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::World w(assets.config());
    if (auto service = c.service()) ff::Multiplayer::of(w).useTransport(std::move(service));
    ASSERT_TRUE(w.scenes().loadSceneNow("Menu"));
    auto* shown = dynamic_cast<MenuDouble*>(ff::MenuLink::Instance(w));
    ASSERT_NE(shown, nullptr);
    shown->onlineMode = true;
    ff::Launcher_Rag::Instance(w)->Connect();
    for (int frame = 0; frame < 10; ++frame) w.frame(FRAME);
    EXPECT_EQ(w.scenes().activeScene().name, "Menu");
    EXPECT_NE(shown->problem.find(c.told), std::string::npos) << shown->problem;
    EXPECT_FALSE(ff::Launcher_Rag::Instance(w)->isConnecting);
  }
}

TEST_F(LauncherOffline, WithoutAMenuAStartIsOffline) {
  eng::World bare(assets.config());
  auto& l = bare.create("Launcher").add<ff::Launcher_Rag>();
  l.Connect();
  for (int frame = 0; frame < 30 && bare.scenes().activeScene().name != ff::OFFLINE_MATCH_SCENE; ++frame)
    bare.frame(FRAME);
  EXPECT_EQ(bare.scenes().activeScene().name, ff::OFFLINE_MATCH_SCENE);
}

TEST_F(LauncherOffline, LeavingTheRoomLoadsTheMenuWhereverTheLauncherStandsInTheMatchScene) {
  for (bool launcherFirst : {true, false}) {
    SCOPED_TRACE(launcherFirst ? "launcher before the match controller" : "match controller before the launcher");
    eng::World w(assets.config());
    if (launcherFirst) w.create("Launcher").add<ff::Launcher_Rag>();
    w.create("Match").add<ff::GamePlay>();
    if (!launcherFirst) w.create("Launcher").add<ff::Launcher_Rag>();
    w.frame(FRAME);
    ff::Multiplayer::of(w).leftRoom.invoke();
    w.frame(FRAME);
    EXPECT_EQ(w.scenes().activeScene().name, "Menu");
  }
}

TEST_F(LauncherOffline, ASecondLauncherRemovesItselfAndTheFirstStaysPublished) {
  ff::Launcher_Rag* first = &launcher();
  EXPECT_TRUE(ff::Multiplayer::of(world).automaticallySyncScene);
  eng::Entity& second = world.create("Second");
  world.create("Child", &second).add<ff::Launcher_Rag>();
  world.frame(FRAME);
  EXPECT_EQ(ff::Launcher_Rag::Instance(world), first);
  EXPECT_EQ(world.findAll<ff::Launcher_Rag>().size(), 1u);
  EXPECT_EQ(world.findByName("Second"), nullptr) << "the copy's whole tree goes";
}

TEST_F(LauncherOffline, TwoReturnsToTheMenuLeaveOneGameStateWithItsValues) {
  ff::Game_Manager* state = ff::Game_Manager::Instance(world);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(menu().setPlayerModeCalls, 1);
  EXPECT_EQ(menu().setCoinsCalls, 1);
  state->chestItems = {6, 4};
  state->selectedType = ff::CrateType::Epic;
  state->updatedCoins = 77;
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    launcher().Connect();
    for (int frame = 0; frame < 60 && scene() != ff::OFFLINE_MATCH_SCENE; ++frame) world.frame(FRAME);
    ASSERT_EQ(scene(), ff::OFFLINE_MATCH_SCENE);
    for (int frame = 0; frame < 40; ++frame) world.frame(FRAME);
    ff::GamePlay::Instance(world)->BackToMenu();
    world.frame(FRAME);
    world.frame(FRAME);
    ASSERT_EQ(scene(), "Menu");
    EXPECT_EQ(menu().setPlayerModeCalls, 0) << "the menu's own game state went before its start-up";
  }
  const std::vector<ff::Game_Manager*> states = world.findAll<ff::Game_Manager>();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0], state);
  EXPECT_EQ(ff::Game_Manager::Instance(world), state);
  EXPECT_EQ(state->chestItems, (ff::ItemList{6, 4}));
  EXPECT_EQ(state->selectedType, ff::CrateType::Epic);
  EXPECT_EQ(state->updatedCoins, 77);
}

}  // namespace
}  // namespace fftest
