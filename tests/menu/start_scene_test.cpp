// The shipped menu scene: the menu, its crate panels, the opening panel, the ads, the launcher and the
// game state are wired to one another, and a player's road through it works with the real data.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/assets/scenes.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/backend/window.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "engine/render/sprite_renderer.h"
#include "engine/store/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "match/game_manager.h"
#include "menu/ad_display.h"
#include "menu/ui_crate_panel.h"
#include "menu_fixture.h"

namespace fftest {
namespace {

class ShippedMenu : public MenuTest {
 protected:
  void SetUp() override {
    world.scenes().setBuildList({"StartScene", "StartScene", "FighterSandbox", "FighterSandbox"});
  }

  /// Loads the menu scene and runs its first frame.
  ff::StartUI& load() {
    EXPECT_TRUE(world.scenes().loadSceneNow("StartScene"));
    step();
    ff::StartUI* ui = dynamic_cast<ff::StartUI*>(ff::MenuLink::Instance(world));
    EXPECT_NE(ui, nullptr);
    return *ui;
  }
  eng::Entity& at(const std::string& path) {
    eng::Entity* e = nullptr;
    for (eng::Entity* root : world.roots())
      if (path.rfind(root->name() + "/", 0) == 0) e = root->find(path.substr(root->name().size() + 1));
    EXPECT_NE(e, nullptr) << path;
    return *e;
  }
  void click(const std::string& path) { at(path).get<eng::Button>()->click(); }
};

TEST_F(ShippedMenu, EveryPartIsWired) {
  ff::StartUI& ui = load();
  for (auto* block : {&ui.UI1, &ui.UI2, &ui.UI3, &ui.UI4, &ui.UI5}) EXPECT_TRUE(*block);
  ASSERT_TRUE(ui.playerCoin && ui.playerName && ui.SingleToggle && ui.MultiToggle && ui.RatingPanel);
  EXPECT_NE(ui.playerCoin->entity().get<ff::NumberEffect>(), nullptr);
  EXPECT_FALSE(ui.playerName->text.empty()) << "a name is drawn at once";
  EXPECT_EQ(ui.SingleToggle->group.get(), ui.MultiToggle->group.get());
  EXPECT_NE(ui.SingleToggle->group.get(), nullptr);
  EXPECT_TRUE(ui.SingleToggle->isOn());
  EXPECT_FALSE(ui.MultiToggle->isOn());
  EXPECT_FALSE(ui.RatingPanel->activeSelf());
  for (auto* button : {&ui.facebookBtn, &ui.subscribeBtn}) {
    ASSERT_TRUE(*button);
    EXPECT_NE((*button)->get<eng::Image>(), nullptr);
    EXPECT_GE((*button)->transform().childCount(), 2);
  }
  const ff::CrateType types[] = {ff::CrateType::Standard, ff::CrateType::Epic, ff::CrateType::Destruction,
                                 ff::CrateType::Death};
  int i = 0;
  eng::Entity* shared = nullptr;
  for (auto* panel : {&ui.FreeCratePanel, &ui.EpicCratePanel, &ui.DesCratePanel, &ui.DeathCratePanel}) {
    ASSERT_TRUE(*panel);
    SCOPED_TRACE((*panel)->name());
    auto* crate = (*panel)->get<ff::UICratePanel>();
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->type, types[i++]);
    EXPECT_FALSE(crate->loadBar);
    ASSERT_TRUE(crate->CrateOpenPanel);
    if (!shared) shared = crate->CrateOpenPanel.get();
    EXPECT_EQ(crate->CrateOpenPanel.get(), shared) << "one opening panel serves all four";
  }
  auto* reveal = shared->get<ff::UICratePanel>();
  ASSERT_NE(reveal, nullptr);
  EXPECT_TRUE(reveal->loadBar);
  EXPECT_NE(shared->get<eng::AudioSource>(), nullptr);
  ASSERT_EQ(reveal->ChestItems.size(), ff::CRATE_SLOT_COUNT);
  for (const auto& slot : reveal->ChestItems) EXPECT_TRUE(slot);
  EXPECT_NE(ff::AdDisplay::Instance(world), nullptr);
  EXPECT_NE(ff::Launcher_Rag::Instance(world), nullptr);
  EXPECT_NE(ff::Game_Manager::Instance(world), nullptr);
}

// With no room server to reach, a multi-player start closes the crate it was opening and says so; OK and
// Escape both close the notice, and the menu is usable again.
TEST_F(ShippedMenu, AMultiPlayerStartWithNoRoomServerClosesTheCrateAndTellsThePlayer) {
  ff::StartUI& ui = load();
  ui.MultiToggle->setOn(true);
  ASSERT_TRUE(ui.onlineMode);
  for (bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape ? "closed by Escape" : "closed by OK");
    click("Canvas/Crates/Standard");
    click("Canvas/FreeCratePanel/Buttons/Open");
    eng::Entity& openingPanel = *ui.FreeCratePanel->get<ff::UICratePanel>()->CrateOpenPanel;
    EXPECT_TRUE(openingPanel.activeSelf());
    runFor(ff::REVEAL_SECONDS);
    step(5);
    EXPECT_FALSE(openingPanel.activeSelf()) << "the player is not left waiting on the bar";
    EXPECT_FALSE(ui.FreeCratePanel->activeSelf());
    ASSERT_TRUE(ui.NoticePanel && ui.noticeText);
    EXPECT_TRUE(ui.NoticePanel->activeSelf());
    EXPECT_NE(ui.noticeText->text.find("No room server"), std::string::npos) << ui.noticeText->text;
    EXPECT_EQ(ui.noticeTitle->text, "Online play");
    if (byEscape) {
      eng::InputEvent e;
      e.kind = eng::InputEvent::Kind::KeyDown;
      e.key = eng::keys::ESCAPE;
      world.input().feed(e);
      step();
      e.kind = eng::InputEvent::Kind::KeyUp;
      world.input().feed(e);
      step();
    } else {
      click("Canvas/NoticePanel/Card/Ok");
    }
    EXPECT_FALSE(ui.NoticePanel->activeSelf());
    EXPECT_FALSE(world.input().quitRequested()) << "back closed the notice, not the game";
  }
}

// A store kept in memory because its file could not be opened is told at the first menu of the run (not
// at every visit), and a coin change that was not kept is told when it is made.
TEST_F(ShippedMenu, TheMenuSaysWhenTheBalanceCannotBeSaved) {
  world.replaceSettings(eng::makeMemorySettings("the settings file /gone/settings.db cannot be opened"));
  ff::StartUI& ui = load();
  ASSERT_TRUE(ui.NoticePanel && ui.noticeText);
  EXPECT_TRUE(ui.NoticePanel->activeSelf());
  EXPECT_EQ(ui.noticeText->text, ff::UNSAVED_COINS_NOTICE);
  ASSERT_TRUE(ui.noticeTitle);
  EXPECT_EQ(ui.noticeTitle->text, "Coins");
  click("Canvas/NoticePanel/Card/Ok");
  ui.entity().setActive(false);
  ui.entity().setActive(true);
  EXPECT_FALSE(ui.NoticePanel->activeSelf()) << "told once a run";

  click("Canvas/Social/Community");
  EXPECT_EQ(world.settings().getInt("PlayerCoin"), 200) << "the gift holds for the run";
  EXPECT_TRUE(ui.NoticePanel->activeSelf()) << "and the player hears it is not kept";
  EXPECT_EQ(ui.noticeText->text, ff::UNSAVED_COINS_NOTICE);
}

TEST_F(ShippedMenu, ThePlayerOpensADestructionCrateWithTheCoinsOfTheStore) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 300));
  ff::StartUI& ui = load();
  click("Canvas/Crates/Destruction");
  EXPECT_TRUE(ui.DesCratePanel->activeSelf());
  click("Canvas/DesCratePanel/Buttons/Open");
  EXPECT_EQ(stored(), 0);
  const ff::Game_Manager& gm = *ff::Game_Manager::Instance(world);
  EXPECT_EQ(gm.selectedType, ff::CrateType::Destruction);
  ASSERT_EQ(gm.chestItems.size(), 3u);
  ff::UICratePanel& reveal = *ui.DesCratePanel->get<ff::UICratePanel>()->CrateOpenPanel->get<ff::UICratePanel>();
  EXPECT_TRUE(reveal.entity().activeSelf());
  EXPECT_FALSE(ff::Launcher_Rag::Instance(world)->isConnecting) << "the reveal holds first";
  step();
  std::set<ff::ItemByte> shown;
  for (std::size_t code = 1; code <= reveal.ChestItems.size(); ++code)
    if (reveal.ChestItems[code - 1]->activeSelf()) shown.insert(static_cast<ff::ItemByte>(code));
  EXPECT_EQ(shown, std::set<ff::ItemByte>(gm.chestItems.begin(), gm.chestItems.end()));
  EXPECT_EQ(reveal.ChestItems[gm.chestItems.back() - 1u]->transform().siblingIndex(), 0);

  // Each drawn weapon is pictured by its own shapes, in its own colours, not by letters.
  for (ff::ItemByte code : gm.chestItems) {
    SCOPED_TRACE(static_cast<int>(code));
    eng::Entity* picture = reveal.ChestItems[code - 1u]->find(std::string("Icon/") + ff::WEAPON_PICTURE_NAME);
    ASSERT_NE(picture, nullptr);
    ASSERT_FALSE(picture->transform().children().empty());
    const auto* part = picture->transform().children().front()->entity().get<eng::Image>();
    ASSERT_NE(part, nullptr);
    eng::Entity& holder = make("Holder");
    holder.setActive(false);
    eng::Entity* weapon = world.spawnUnder(*reveal.weaponTemplates[code - 1u], holder);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(part->color, weapon->get<eng::SpriteRenderer>()->color);
    world.destroy(holder);
    EXPECT_GT(part->rect()->size().x, part->rect()->size().y) << "laid flat";
  }

  // The reveal holds for at least a second and a half before the match is started.
  runFor(1.5f);
  EXPECT_FALSE(ff::Launcher_Rag::Instance(world)->isConnecting);
  EXPECT_TRUE(reveal.entity().activeInHierarchy());
  runFor(ff::REVEAL_SECONDS - 1.5f);
  EXPECT_TRUE(ff::Launcher_Rag::Instance(world)->isConnecting);
}

TEST_F(ShippedMenu, TheModeChosenInOneVisitIsTheModeOfTheNext) {
  ff::StartUI& first = load();
  first.MultiToggle->setOn(true);
  EXPECT_EQ(world.settings().getInt("PlayerMode"), 1);
  ff::StartUI& second = load();
  ASSERT_NE(&second, &first);
  EXPECT_TRUE(second.MultiToggle->isOn());
  EXPECT_FALSE(second.SingleToggle->isOn());
  EXPECT_TRUE(second.onlineMode);
  EXPECT_EQ(world.findAll<ff::Game_Manager>().size(), 1u) << "the second visit's game state went";
}

TEST_F(ShippedMenu, TheBlocksFollowAWideScreen) {
  world.ui().setScreenSize(2400.0f, 1080.0f);
  ff::StartUI& ui = load();
  MenuScene designed;
  EXPECT_TRUE(designed.world.scenes().loadSceneNow("StartScene"));
  const auto* atDesign = dynamic_cast<ff::StartUI*>(ff::MenuLink::Instance(designed.world));
  ASSERT_NE(atDesign, nullptr);
  EXPECT_FLOAT_EQ(ui.UI1->anchoredPosition.x, atDesign->UI1->anchoredPosition.x * 1.25f);
  EXPECT_FLOAT_EQ(ui.UI1->transform().localScale().x, 1.0f);
}

/// Every active button and toggle under `root` lies whole on `screen`, covers no other, and a click at its
/// centre reaches it. Returns how many there are.
std::size_t expectControlsApartAndReachable(eng::World& world, eng::Entity& root, eng::Vec2 screen) {
  std::vector<std::pair<eng::Entity*, eng::Bounds>> shown;
  auto under = [&root](eng::Entity& e) {
    for (eng::Entity* p = &e; p; p = p->parentEntity())
      if (p == &root) return true;
    return false;
  };
  for (eng::Button* b : world.findAll<eng::Button>())
    if (under(b->entity())) shown.emplace_back(&b->entity(), b->entity().get<eng::UiRect>()->screenRect());
  for (eng::Toggle* t : world.findAll<eng::Toggle>())
    if (under(t->entity())) shown.emplace_back(&t->entity(), t->entity().get<eng::UiRect>()->screenRect());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& [control, r] = shown[i];
    SCOPED_TRACE(control->path());
    EXPECT_GE(r.min.x, -0.5f);
    EXPECT_GE(r.min.y, -0.5f);
    EXPECT_LE(r.max.x, screen.x + 0.5f);
    EXPECT_LE(r.max.y, screen.y + 0.5f);
    EXPECT_TRUE(world.ui().clickReaches(*control));
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const eng::Bounds& o = shown[j].second;
      const bool apart = r.max.x <= o.min.x || o.max.x <= r.min.x || r.max.y <= o.min.y || o.max.y <= r.min.y;
      EXPECT_TRUE(apart) << "covers " << shown[j].first->path();
    }
  }
  return shown.size();
}

// On every shape of screen, a phone's on either side as a desktop's, each control the menu shows lies
// whole on the screen, none covers another, and a click at its centre reaches it; so do a crate panel's
// once it is open, whose title, contents and buttons stay on its card. The menu runs in a window (SDL's dummy video),
// so that its fullscreen control shows too.
TEST_F(ShippedMenu, EveryShownControlIsOnTheScreenApartAndReachableOnEveryShape) {
  std::unique_ptr<eng::SdlBackend> window = eng::SdlBackend::create();
  ASSERT_NE(window, nullptr);
  const eng::Vec2 screens[] = {{1280, 720}, {2532, 1170}, {1170, 2532}, {1440, 1080}, {844, 390}, {390, 844}};
  for (eng::Vec2 screen : screens) {
    SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y)));
    MenuScene menu;
    eng::Window::of(menu.world).attach(window.get());
    menu.world.scenes().setBuildList({"StartScene"});
    menu.world.ui().setScreenSize(screen);
    ASSERT_TRUE(menu.world.scenes().loadSceneNow("StartScene"));
    menu.step();
    ASSERT_TRUE(menu.world.findByName("Canvas/Fullscreen")) << "shown in a window";
    eng::Entity* canvas = menu.world.findByName("Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_GE(expectControlsApartAndReachable(menu.world, *canvas, screen), 8u);

    SCOPED_TRACE("the Standard crate's panel open");
    menu.world.findByName("Canvas/Crates/Standard")->get<eng::Button>()->click();
    menu.step();
    eng::Entity* panel = menu.world.findByName("Canvas/FreeCratePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(expectControlsApartAndReachable(menu.world, *panel, screen), 2u);
    const eng::Bounds card = panel->find("Card")->get<eng::UiRect>()->screenRect();
    for (const char* block : {"Card/Title", "Contents", "Buttons"}) {
      SCOPED_TRACE(block);
      const eng::Bounds r = panel->find(block)->get<eng::UiRect>()->screenRect();
      EXPECT_TRUE(r.min.x >= card.min.x - 0.5f && r.max.x <= card.max.x + 0.5f && r.min.y >= card.min.y - 0.5f &&
                  r.max.y <= card.max.y + 0.5f)
          << "on the card";
    }
  }
}

}  // namespace
}  // namespace fftest
