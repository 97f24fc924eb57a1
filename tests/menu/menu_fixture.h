#pragma once
// Small menu worlds: a canvas carrying StartUI with its five blocks, labels, mode toggles in a group,
// social buttons with coin badges and four crate panels; the game state; an opening panel with eight
// slots and its loading bar; links that are recorded instead of opened; a store whose coin writes fail.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/op_binding.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "match/game_manager.h"
#include "match/launcher_rag.h"
#include "menu/start_ui.h"
#include "menu/ui_crate_panel.h"
#include "platform/external_links.h"
#include "platform/number_effect.h"

namespace fftest {

/// Keeps every link it is asked to open.
class RecordedLinks : public ff::LinkOpener {
 public:
  explicit RecordedLinks(std::vector<std::string>& opened) : opened_(opened) {}
  eng::Result open(const std::string& url) override {
    opened_.push_back(url);
    return eng::Result::success();
  }

 private:
  std::vector<std::string>& opened_;
};

/// Settings in memory whose writes of the coin balance fail, as a full disk makes them.
class CoinWritesFail : public eng::Settings {
 public:
  bool has(std::string_view key) const override { return inner_->has(key); }
  std::int32_t getInt(std::string_view key, std::int32_t fallback) const override {
    return inner_->getInt(key, fallback);
  }
  std::string getString(std::string_view key, std::string_view fallback) const override {
    return inner_->getString(key, fallback);
  }
  eng::Result setInt(std::string_view key, std::int32_t value) override {
    if (key == "PlayerCoin") return eng::Result::failure("the disk is full writing PlayerCoin");
    return inner_->setInt(key, value);
  }
  eng::Result setString(std::string_view key, std::string_view value) override { return inner_->setString(key, value); }
  eng::Result remove(std::string_view key) override { return inner_->remove(key); }
  eng::Result transact(const std::function<eng::Result(eng::Settings&)>& change) override { return change(*this); }

 private:
  std::unique_ptr<eng::Settings> inner_ = eng::makeMemorySettings();
};

class MenuScene {
 public:
  explicit MenuScene(eng::WorldConfig config = {}) : world(config) {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    world.ui().setScreenSize(1920.0f, 1080.0f);
    world.ensureSystem<ff::ExternalLinks>().install(std::make_unique<RecordedLinks>(opened));
  }
  ~MenuScene() { eng::log::setConsoleLevel(eng::log::Level::Info); }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.frame(1.0f / 60.0f);
  }
  /// Runs frames until `seconds` of game time have passed.
  void runFor(float seconds) { step(static_cast<int>(seconds * 60.0f) + 1); }
  eng::Entity& make(const std::string& name, eng::Entity* parent = nullptr) { return world.create(name, parent); }

  /// The game state, made on first use; its start-up runs at the next frame.
  ff::Game_Manager& state() {
    if (!gameManager) gameManager = &make("GameManager").add<ff::Game_Manager>();
    return *gameManager;
  }

  /// The menu: built inactive, its fields set, then activated (its creation and enabling run then).
  /// Block k sits at design position blockAt[k - 1].
  ff::StartUI& openMenu() {
    canvas = &make("Canvas");
    canvas->setActive(false);
    canvas->add<eng::Canvas>();
    canvas->add<eng::UiRect>();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      blocks[i] = &make("UI" + std::to_string(i + 1), canvas).add<eng::UiRect>();
      blocks[i]->anchoredPosition = blockAt[i];
    }
    eng::Entity& coins = make("Coins", canvas);
    coins.add<eng::UiRect>();
    coinLabel = &coins.add<eng::Text>();
    counter = &coins.add<ff::NumberEffect>();
    eng::Entity& name = make("Name", canvas);
    name.add<eng::UiRect>();
    nameLabel = &name.add<eng::Text>();
    eng::Entity& modes = make("Modes", canvas);
    group = &modes.add<eng::ToggleGroup>();
    single = &make("Single", &modes).add<eng::Toggle>();
    multi = &make("Multi", &modes).add<eng::Toggle>();
    single->on = true;  // as the scene has it: the group then needs no default of its own
    single->group.reset(group);
    multi->group.reset(group);
    facebook = &socialButton("Community");
    subscribe = &socialButton("Videos");
    const char* panelNames[] = {"FreeCratePanel", "EpicCratePanel", "DesCratePanel", "DeathCratePanel"};
    for (std::size_t i = 0; i < panels.size(); ++i) {
      panels[i] = &make(panelNames[i], canvas);
      panels[i]->setActive(false);
    }
    rating = &make("RatingPanel", canvas);
    rating->setActive(false);

    ff::StartUI& ui = canvas->add<ff::StartUI>();
    ui.UI1.reset(blocks[0]);
    ui.UI2.reset(blocks[1]);
    ui.UI3.reset(blocks[2]);
    ui.UI4.reset(blocks[3]);
    ui.UI5.reset(blocks[4]);
    ui.playerCoin.reset(coinLabel);
    ui.playerName.reset(nameLabel);
    ui.SingleToggle.reset(single);
    ui.MultiToggle.reset(multi);
    ui.facebookBtn.reset(facebook);
    ui.subscribeBtn.reset(subscribe);
    ui.FreeCratePanel.reset(panels[0]);
    ui.EpicCratePanel.reset(panels[1]);
    ui.DesCratePanel.reset(panels[2]);
    ui.DeathCratePanel.reset(panels[3]);
    ui.RatingPanel.reset(rating);
    ui.freeCoinTaps = freeCoinTaps;
    for (eng::Toggle* t : {single, multi})
      t->onValueChanged.push_back(eng::bindOperation(*canvas, "StartUI", "SetOnlineMode"));
    menu = &ui;
    canvas->setActive(true);
    return ui;
  }

  /// A social button: an image, the two badge children and a third child that stays.
  eng::Entity& socialButton(const std::string& name) {
    eng::Entity& button = make(name, canvas);
    button.add<eng::UiRect>();
    button.add<eng::Image>();
    make("Coin", &button);
    make("Gift", &button);
    make("Body", &button);
    return button;
  }

  /// Whether a social button shows its coin badge: "image child0 child1 child2" as 0 and 1.
  static std::string badge(const eng::Entity& button) {
    std::string out = button.get<eng::Image>()->enabled() ? "1" : "0";
    for (int i = 0; i < 3; ++i) out += button.transform().child(i)->entity().activeSelf() ? "1" : "0";
    return out;
  }

  /// The launcher the crate panels start the match through.
  ff::Launcher_Rag& launcher() {
    if (!launch) launch = &make("Launcher").add<ff::Launcher_Rag>();
    return *launch;
  }

  /// The opening panel: inactive, with a loading bar, a sound source and eight slots of two children
  /// each under one row (slots start inactive, as the scene has them).
  ff::UICratePanel& openingPanel() {
    if (opening) return *opening;
    eng::Entity& root = make("CrateOpenPanel", canvas);
    root.setActive(false);
    root.add<eng::UiRect>();
    root.add<eng::AudioSource>();
    eng::Entity& bar = make("Bar", &root);
    bar.add<eng::UiRect>();
    fill = &bar.add<eng::Image>();
    row = &make("Items", &root);
    opening = &root.add<ff::UICratePanel>();
    opening->loadBar.reset(fill);
    for (std::size_t i = 0; i < ff::CRATE_SLOT_COUNT; ++i) {
      eng::Entity& slot = make("Slot" + std::to_string(i + 1), row);
      slot.setActive(false);
      make("Icon", &slot);
      make("Name", &slot);
      opening->ChestItems[i].reset(&slot);
    }
    return *opening;
  }

  /// A crate panel of `type` whose opening panel is openingPanel().
  ff::UICratePanel& cratePanel(ff::CrateType type) {
    openingPanel();
    eng::Entity& e = make("CratePanel", canvas);
    auto& panel = e.add<ff::UICratePanel>();
    panel.type = type;
    panel.CrateOpenPanel.reset(&opening->entity());
    return panel;
  }

  /// The row's slot names in sibling order, of the slots that show (active with an active child).
  std::vector<std::string> shownSlots() const {
    std::vector<std::string> out;
    for (eng::Transform* t : row->transform().children()) {
      const eng::Entity& slot = t->entity();
      if (slot.activeSelf() && slot.transform().child(0)->entity().activeSelf()) out.push_back(slot.name());
    }
    return out;
  }

  std::int32_t stored() { return world.settings().getInt("PlayerCoin", 0); }

  eng::World world;
  std::vector<std::string> opened;
  std::array<eng::Vec2, 5> blockAt{
      {{-520.0f, 340.0f}, {560.0f, 360.0f}, {-520.0f, 50.0f}, {0.0f, -300.0f}, {560.0f, 50.0f}}};
  std::int32_t freeCoinTaps = 3;

  ff::Game_Manager* gameManager = nullptr;
  ff::StartUI* menu = nullptr;
  ff::Launcher_Rag* launch = nullptr;
  eng::Entity* canvas = nullptr;
  std::array<eng::UiRect*, 5> blocks{};
  eng::Text* coinLabel = nullptr;
  ff::NumberEffect* counter = nullptr;
  eng::Text* nameLabel = nullptr;
  eng::ToggleGroup* group = nullptr;
  eng::Toggle* single = nullptr;
  eng::Toggle* multi = nullptr;
  eng::Entity* facebook = nullptr;
  eng::Entity* subscribe = nullptr;
  std::array<eng::Entity*, 4> panels{};
  eng::Entity* rating = nullptr;
  ff::UICratePanel* opening = nullptr;
  eng::Image* fill = nullptr;
  eng::Entity* row = nullptr;
};

class MenuTest : public ::testing::Test, public MenuScene {};

}  // namespace fftest
