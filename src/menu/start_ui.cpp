// The main menu: layout, name, coin label, mode toggles, crate panels, social gifts, the hidden gesture
// and the rating prompt.

#include "menu/start_ui.h"

#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_rect.h"
#include "match/fighter_names.h"
#include "match/game_manager.h"
#include "match/game_play.h"
#include "match/launcher_rag.h"
#include "match/stored_keys.h"
#include "menu/screen_fit.h"
#include "menu/ui_crate_panel.h"
#include "platform/external_links.h"
#include "platform/multiplayer.h"
#include "platform/number_effect.h"

namespace ff {

namespace {

const eng::ComponentRegistration<StartUI> registration("StartUI", [](eng::TypeBuilder<StartUI>& type) {
  // Two entries differ from a plain listing. The operation "QuoteButtonClicked" is bound to
  // QuoteButtonClickedPath, which takes a panel's path as text and finds the entity itself. And
  // freeCoinTaps starts at 1, because with 0 a tap on either the coin or the logo alone would be
  // enough for the gesture.
  type.field("onlineMode", &StartUI::onlineMode)
      .field("loadingTime", &StartUI::loadingTime, eng::Range::between(0.0, 1.0))
      .field("FreeCratePanel", &StartUI::FreeCratePanel)
      .field("EpicCratePanel", &StartUI::EpicCratePanel)
      .field("DesCratePanel", &StartUI::DesCratePanel)
      .field("DeathCratePanel", &StartUI::DeathCratePanel)
      .field("RatingPanel", &StartUI::RatingPanel)
      .field("NoticePanel", &StartUI::NoticePanel)
      .field("noticeText", &StartUI::noticeText)
      .field("noticeTitle", &StartUI::noticeTitle)
      .field("noticeCard", &StartUI::noticeCard)
      .field("playerCoin", &StartUI::playerCoin)
      .field("playerName", &StartUI::playerName)
      .field("UI1", &StartUI::UI1)
      .field("UI2", &StartUI::UI2)
      .field("UI3", &StartUI::UI3)
      .field("UI4", &StartUI::UI4)
      .field("UI5", &StartUI::UI5)
      .field("freeCoinTaps", &StartUI::freeCoinTaps, eng::Range::between(1.0, MAX_FREE_COIN_TAPS))
      .field("SingleToggle", &StartUI::SingleToggle)
      .field("MultiToggle", &StartUI::MultiToggle)
      .field("facebookBtn", &StartUI::facebookBtn)
      .field("subscribeBtn", &StartUI::subscribeBtn)
      .field("rejoinButton", &StartUI::rejoinButton)
      .field("quickMatchButton", &StartUI::quickMatchButton)
      .op("SetCoins", &StartUI::SetCoins)
      .op("SetOnlineMode", &StartUI::SetOnlineMode)
      .op("SetPlayerMode", &StartUI::SetPlayerMode)
      .op("OnFaceBook", &StartUI::OnFaceBook)
      .op("OnSubscribe", &StartUI::OnSubscribe)
      .op("OnCoinClick", &StartUI::OnCoinClick)
      .op("OnLogoClick", &StartUI::OnLogoClick)
      .op("GuranteeFreeCoin", &StartUI::GuranteeFreeCoin)
      .op("GenerateRandomName", &StartUI::GenerateRandomName)
      .op("QuoteButtonClicked", &StartUI::QuoteButtonClickedPath)
      .op("HideAllCrates", &StartUI::HideAllCrates)
      .op("CloseNotice", &StartUI::CloseNotice)
      .op("StartOffline", &StartUI::StartOffline)
      .op("Rejoin", &StartUI::Rejoin);
});

/// The string the store keeps under a social key once its button was pressed.
constexpr const char* SOCIAL_PRESSED = "connected";

// Checks the form of a link, not whether it leads anywhere. The scheme must be in lower case at
// the very start, something must follow it, and spaces, control characters and DEL are refused
// anywhere.
bool isWebLink(const std::string& url) {
  if (url.size() > MAX_LINK_LENGTH) return false;
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  const std::size_t scheme = url.find("://") + 3;
  if (url.size() == scheme) return false;
  // The bytes are read as unsigned, since with a signed char the bytes of non-ASCII text would be
  // negative and be taken for control characters.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

}  // namespace

std::string socialLink(const eng::Settings& settings, const SocialLink& link) {
  // An absent key is the normal case and falls back silently; only a stored value that fails the
  // check is worth a warning.
  if (!settings.has(link.key)) return link.fallback;
  std::string stored = settings.getString(link.key);
  if (isWebLink(stored)) return stored;
  eng::log::warning(std::string("settings key \"") + link.key +
                    "\": expected a web link (http:// or https://, no spaces, at most " +
                    std::to_string(MAX_LINK_LENGTH) + " characters); opening " + link.fallback + " instead");
  return link.fallback;
}

void StartUI::awake() {
  for (eng::Ref<eng::UiRect>* block : {&UI1, &UI2, &UI3, &UI4, &UI5, &noticeCard})
    fitToScreen(*this, block->get(), {1.0f, 1.0f});
  // The five blocks and the notice card have been fitted to the screen by now, each from the
  // position it held before this call.
  publishMenu();
  GenerateRandomName();
}

void StartUI::onEnable() {
  const eng::Settings& settings = world().settings();
  // A badge shows as long as its key is absent. Only the presence of the key counts, not its
  // value.
  showBadge(facebookBtn.get(), !settings.has(FACEBOOK_KEY));
  showBadge(subscribeBtn.get(), !settings.has(SUBSCRIBE_KEY));
  SetCoins();
  if (MenuNotice* notice = world().findSystem<MenuNotice>(); notice && !notice->text.empty()) {
    ShowConnectionProblem(notice->text);
    // Cleared once shown, so returning to the menu does not repeat the same message.
    notice->text.clear();
  }
  // Comes after the connection notice. Both use the one notice panel, so if both have something to
  // say, the coin message is the one that remains on it.
  tellLostCoins();
  Game_Manager* state = Game_Manager::Instance(world());
  if (!state) return;
  // Everything from here on needs the game state; the badges, coins and notices above work without
  // it.
  SetPlayerMode();
  state->ended = false;
  // The key is the one RatingPanel stores after a completed review flow, so the prompt stops
  // coming once that has been written.
  if (state->num >= 2 && state->gameOver && !settings.has(LEFT_REVIEW_KEY))
    if (eng::Entity* rating = RatingPanel.get()) rating->setActive(true);
}

void StartUI::SetCoins() {
  Game_Manager* state = Game_Manager::Instance(world());
  eng::Text* label = playerCoin.get();
  if (!state || !label) return;
  // With a NumberEffect on the label the count starts from originCoins and aims at updatedCoins;
  // without one the final balance is written at once.
  NumberEffect* counter = label->entity().get<NumberEffect>();
  if (!counter) {
    label->setText(std::to_string(state->updatedCoins));
    return;
  }
  counter->mark = state->originCoins;
  counter->num = state->updatedCoins;
  counter->time = 0.0f;
  // The label gets the starting number right away, so it does not go on showing its former text
  // until the counter first writes to it.
  label->setText(std::to_string(counter->mark));
}

void StartUI::SetOnlineMode() {
  // A missing multiplayer toggle counts as single player.
  onlineMode = MultiToggle && MultiToggle->isOn();
  eng::Settings& settings = world().settings();
  if (eng::Result written = settings.setInt(PLAYER_MODE_KEY, onlineMode ? 1 : 0); !written)
    eng::log::error("StartUI: the player mode was not stored: " + written.error);
  Game_Manager* state = Game_Manager::Instance(world());
  if (!state) return;
  // The mode is read back from the store instead of being taken from the toggle, so the game state
  // follows what the store holds. Anything other than 0 or 1 is reported and treated as 0.
  const std::int32_t stored = settings.getInt(PLAYER_MODE_KEY, 0);
  if (stored != 0 && stored != 1)
    eng::log::warning("settings key \"PlayerMode\": expected 0 or 1, got " + std::to_string(stored) +
                      "; single player is used");
  state->PlayerMode = stored == 1 ? 1 : 0;
}

void StartUI::SetPlayerMode() {
  Game_Manager* state = Game_Manager::Instance(world());
  // Without a game state, or with PlayerMode 0, the single player toggle is chosen.
  eng::Toggle* chosen = state && state->PlayerMode != 0 ? MultiToggle.get() : SingleToggle.get();
  if (chosen) chosen->setOn(true);
  // Must come after the toggle is set, because SetOnlineMode derives the mode from MultiToggle and
  // then stores it.
  SetOnlineMode();
}

// The badge is the button's own image and its first two children. The button entity itself stays
// active, and a missing image or child is skipped.
void StartUI::showBadge(eng::Entity* button, bool on) {
  if (!button) return;
  if (eng::Image* image = button->get<eng::Image>()) image->setEnabled(on);
  for (int i = 0; i < 2; ++i)
    if (eng::Transform* child = button->transform().child(i)) child->entity().setActive(on);
}

void StartUI::showKeptBalance() {
  // The store's balance, as the change left it: a gift or gesture does not count the label up.
  if (Game_Manager* state = Game_Manager::Instance(world())) {
    // With both numbers equal, SetCoins starts the counter at its target, so there is nothing to
    // count through.
    state->originCoins = state->updatedCoins;
    if (eng::Text* label = playerCoin.get()) label->setText(std::to_string(state->updatedCoins));
    SetCoins();
  }
  tellLostCoins();
}

void StartUI::onSocial(const SocialLink& link, const char* key, const eng::Ref<eng::Entity>& button) {
  eng::Settings& settings = world().settings();
  // The link opens on each press, whether or not a gift is still due.
  world().ensureSystem<ExternalLinks>().open(socialLink(settings, link));
  // The key is already there, so the gift has been dealt with. It is written again with the fixed
  // value and no coins are added.
  if (settings.has(key)) {
    if (eng::Result written = settings.setString(key, SOCIAL_PRESSED); !written)
      eng::log::error(std::string("StartUI: \"") + key + "\" was not stored: " + written.error);
    return;
  }
  // The gift and the key that marks it paid are one change: a kill between them can neither pay it
  // twice nor mark it paid unpaid, and a second game on the folder sees it paid.
  const CoinResult gift =
      changeCoins(world(), coinGift(std::string(key) + " gift", SOCIAL_GIFT_COINS, key, SOCIAL_PRESSED));
  // A refused change takes the badge down just as a paid one does. After any other outcome the
  // badge stays up.
  if (gift.made() || gift.outcome == CoinResult::Outcome::Refused) showBadge(button.get(), false);
  // Runs whatever the outcome, so the label shows the current balance and a coin notice that is
  // waiting gets told.
  showKeptBalance();
}

void StartUI::OnFaceBook() { onSocial(SOCIAL_PAGE_LINK, FACEBOOK_KEY, facebookBtn); }

void StartUI::OnSubscribe() { onSocial(VIDEO_CHANNEL_LINK, SUBSCRIBE_KEY, subscribeBtn); }

void StartUI::OnCoinClick() {
  coinClickNum = coinSum(coinClickNum, 1);
  // Both tap handlers run the same check, so the order in which the coin and the logo are tapped
  // does not matter.
  GuranteeFreeCoin();
}

void StartUI::OnLogoClick() {
  logoClickNum = coinSum(logoClickNum, 1);
  GuranteeFreeCoin();
}

void StartUI::GuranteeFreeCoin() {
  // Both counts have to reach freeCoinTaps. With a value of 3, three coin taps and two logo taps
  // do nothing, and the third logo tap passes. The counts are not reset here, so later taps pass
  // as well.
  if (coinClickNum < freeCoinTaps || logoClickNum < freeCoinTaps) return;
  changeCoins(world(), coinBalanceSet("free-coin gesture", FREE_COIN_BALANCE));
  showKeptBalance();
}

void StartUI::GenerateRandomName() {
  std::string name = drawFighterName(world());
  // With no name drawn, the label, the nickname and the stored name all stay as they were.
  if (name.empty()) return;
  if (eng::Text* label = playerName.get()) {
    label->setText(name);
    // The name is read back from the label, so the nickname and the stored name match what the
    // label holds even if setting the text altered it.
    name = label->text;
  }
  Multiplayer::of(world()).setNickname(name);
  if (eng::Result written = world().settings().setString(playerNamePrefKey, name); !written)
    eng::log::error("StartUI: the player name was not stored: " + written.error);
}

void StartUI::HideAllCrates() {
  for (eng::Ref<eng::Entity>* panel : {&FreeCratePanel, &EpicCratePanel, &DesCratePanel, &DeathCratePanel})
    if (eng::Entity* e = panel->get()) e->setActive(false);
}

void StartUI::QuoteButtonClicked(eng::Entity* CratePanel) {
  // Hiding all four first means at most one crate panel is up. A null argument just leaves them
  // all hidden.
  HideAllCrates();
  if (CratePanel) CratePanel->setActive(true);
}

void StartUI::QuoteButtonClickedPath(const std::string& cratePanelPath) {
  // The path is compared with those of the four known panels instead of being looked up in the
  // world, so this operation cannot switch on any other entity.
  for (eng::Ref<eng::Entity>* panel : {&FreeCratePanel, &EpicCratePanel, &DesCratePanel, &DeathCratePanel})
    if (eng::Entity* e = panel->get(); e && e->path() == cratePanelPath) {
      QuoteButtonClicked(e);
      return;
    }
  eng::log::warning("StartUI: \"" + cratePanelPath + "\" is not one of the four crate panels");
}

void StartUI::ShowConnectionProblem(const std::string& message) {
  eng::log::info("StartUI: " + message);
  for (eng::Ref<eng::Entity>* panel : {&FreeCratePanel, &EpicCratePanel, &DesCratePanel, &DeathCratePanel}) {
    const UICratePanel* crate = panel->get() ? panel->get()->get<UICratePanel>() : nullptr;
    // HideAllCrates switches only the four crate panels. An opening panel keeps its own active
    // state, so it has to be switched off separately or it would still be on afterwards.
    if (eng::Entity* opening = crate ? crate->CrateOpenPanel.get() : nullptr) opening->setActive(false);
  }
  HideAllCrates();
  loadingTime = 0.0f;
  showNotice(CONNECTION_NOTICE_TITLE, message);
}

void StartUI::showNotice(const char* title, const std::string& message) {
  // The texts are set before the panel is shown, so it does not appear with the previous message.
  // Each of the three parts may be missing.
  if (eng::Text* text = noticeTitle.get()) text->setText(title);
  if (eng::Text* text = noticeText.get()) text->setText(message);
  if (eng::Entity* notice = NoticePanel.get()) notice->setActive(true);
}

void StartUI::tellLostCoins() {
  CoinLedger& ledger = world().ensureSystem<CoinLedger>();
  std::string message = std::move(ledger.untold);
  // A string that was moved from may hold anything, so it is cleared explicitly; otherwise an old
  // message could be told again.
  ledger.untold.clear();
  const bool unsaved = !world().settings().unsaved().empty();
  // The unsaved notice takes precedence over a message from the ledger, but only until it has been
  // told once.
  if (unsaved && !ledger.toldUnsaved) message = UNSAVED_COINS_NOTICE;
  if (message.empty()) return;
  // Once true this stays true. The flag lives in the world's ledger, not in this component, so a
  // new menu instance in the same world does not repeat the notice.
  ledger.toldUnsaved = ledger.toldUnsaved || unsaved;
  eng::log::info("StartUI: " + message);
  showNotice(COINS_NOTICE_TITLE, message);
}

void StartUI::CloseNotice() {
  if (eng::Entity* notice = NoticePanel.get()) notice->setActive(false);
}

void StartUI::StartOffline() { world().scenes().loadScene(OFFLINE_MATCH_BUILD_INDEX); }

void StartUI::Rejoin() {
  // Without a launcher in the world the press does nothing.
  if (Launcher_Rag* launcher = Launcher_Rag::Instance(world())) launcher->Rejoin();
}

void StartUI::update() {
  Launcher_Rag* launcher = Launcher_Rag::Instance(world());
  const bool offered = launcher && launcher->CanRejoin();
  eng::Entity* rejoin = rejoinButton.get();
  // The rejoin button's own state serves as the memory of the last offer, so the entities are
  // switched only on a change. If there is no rejoin button, the quick match button is left alone
  // too.
  if (!rejoin || rejoin->activeSelf() == offered) return;
  rejoin->setActive(offered);
  // The two buttons are opposites: when a rejoin becomes possible quick match disappears, and it
  // returns when the offer ends.
  if (eng::Entity* quick = quickMatchButton.get()) quick->setActive(!offered);
}

}  // namespace ff
