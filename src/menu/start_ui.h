#pragma once
// The main menu: lays the menu out for the screen, draws the player a fresh name, counts the coin label
// up to the balance, keeps the single or multi player choice, shows one crate panel at a time, pays the
// two social buttons' one-time gifts, sets the balance through a hidden tap gesture and opens the rating
// prompt after a match that earned it. The match reaches it through MenuLink::Instance.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "match/menu_link.h"

namespace eng {
class Entity;
class Settings;
class Text;
class Toggle;
class UiRect;
}  // namespace eng

namespace ff {

/// Coins each social button pays, once per installation.
inline constexpr std::int32_t SOCIAL_GIFT_COINS = 200;
/// The balance the hidden gesture sets.
inline constexpr std::int32_t FREE_COIN_BALANCE = 5000;
/// Build index of the offline match, which StartOffline loads directly.
inline constexpr int OFFLINE_MATCH_BUILD_INDEX = 3;
/// Taps the hidden gesture needs on each of the two controls, most a scene may ask for.
inline constexpr std::int32_t MAX_FREE_COIN_TAPS = 1000;

/// The two social links are settings: a stored string under the key, else the default.
struct SocialLink {
  const char* key;
  const char* fallback;
};
inline constexpr SocialLink SOCIAL_PAGE_LINK{"SocialPageLink", "https://flopfight.example/community"};
inline constexpr SocialLink VIDEO_CHANNEL_LINK{"VideoChannelLink", "https://flopfight.example/videos"};
/// Titles of the notice panel.
inline constexpr const char* CONNECTION_NOTICE_TITLE = "Online play";
inline constexpr const char* COINS_NOTICE_TITLE = "Coins";
/// Longest link accepted from the settings, characters.
inline constexpr std::size_t MAX_LINK_LENGTH = 2048;

/// The link stored under `link.key` when it is a web link (http:// or https://, no spaces or control
/// characters, at most MAX_LINK_LENGTH); otherwise the default, after one line naming the key.
std::string socialLink(const eng::Settings& settings, const SocialLink& link);

class StartUI final : public MenuLink {
 public:
  /// Stored-settings key of the player's drawn name.
  static constexpr std::string_view playerNamePrefKey = "PlayerName";

  /// The four crate panels (Standard, Epic, Destruction, Death).
  eng::Ref<eng::Entity> FreeCratePanel;
  eng::Ref<eng::Entity> EpicCratePanel;
  eng::Ref<eng::Entity> DesCratePanel;
  eng::Ref<eng::Entity> DeathCratePanel;
  /// The rating prompt, activated after a match that earned it.
  eng::Ref<eng::Entity> RatingPanel;
  /// The notice of a failed online start or of coins that are not saved, its message label, its title
  /// (optional) and its card (laid out for the screen).
  eng::Ref<eng::Entity> NoticePanel;
  eng::Ref<eng::Text> noticeText;
  eng::Ref<eng::Text> noticeTitle;
  eng::Ref<eng::UiRect> noticeCard;
  /// Coin balance label (carries a NumberEffect) and the player's name label.
  eng::Ref<eng::Text> playerCoin;
  eng::Ref<eng::Text> playerName;
  /// The five menu blocks laid out for the screen.
  eng::Ref<eng::UiRect> UI1;
  eng::Ref<eng::UiRect> UI2;
  eng::Ref<eng::UiRect> UI3;
  eng::Ref<eng::UiRect> UI4;
  eng::Ref<eng::UiRect> UI5;
  /// Taps on the coin display and on the logo so far (the hidden gesture).
  std::int32_t coinClickNum = 0;
  std::int32_t logoClickNum = 0;
  /// Taps the gesture needs on each of the two controls (1..MAX_FREE_COIN_TAPS).
  std::int32_t freeCoinTaps = 7;
  /// The two mode toggles (an exclusive group in the scene).
  eng::Ref<eng::Toggle> SingleToggle;
  eng::Ref<eng::Toggle> MultiToggle;
  /// The two social buttons: an image and children 0 and 1 that make up the coin badge.
  eng::Ref<eng::Entity> facebookBtn;
  eng::Ref<eng::Entity> subscribeBtn;

  void SetCoins() override;
  void SetOnlineMode() override;
  void SetPlayerMode() override;
  /// Closes the crate panels and the opening panel, and shows `message` on the notice panel.
  void ShowConnectionProblem(const std::string& message) override;
  /// Hides the notice panel (its OK button).
  void CloseNotice();
  /// The social buttons: open the link, pay the gift once, remember the press.
  void OnFaceBook();
  void OnSubscribe();
  /// Taps of the hidden gesture.
  void OnCoinClick();
  void OnLogoClick();
  /// Sets the balance to FREE_COIN_BALANCE once both tap counters reached freeCoinTaps.
  void GuranteeFreeCoin();
  /// Draws a name from the "NameList" text into the label, the nickname and the stored settings.
  void GenerateRandomName();
  /// Hides the crate panels, then shows `CratePanel`.
  void QuoteButtonClicked(eng::Entity* CratePanel);
  /// The bindable form: the entity path of one of the four crate panels.
  void QuoteButtonClickedPath(const std::string& cratePanelPath);
  /// Hides the four crate panels.
  void HideAllCrates();
  /// Loads the offline match directly.
  void StartOffline();
  /// Takes the fighter back that the room holds after a lost connection (the launcher's rejoin).
  void Rejoin();
  /// "Rejoin", shown in the place of `quickMatchButton` while a rejoin is possible.
  eng::Ref<eng::Entity> rejoinButton;
  eng::Ref<eng::Entity> quickMatchButton;

 protected:
  /// Layout, publish, draw a name.
  void awake() override;
  /// Social badges, coins, then (with a game state) the mode, the ended flag and the rating prompt.
  void onEnable() override;
  /// Shows "Rejoin" while it can be used.
  void update() override;

 private:
  void onSocial(const SocialLink& link, const char* key, const eng::Ref<eng::Entity>& button);
  /// Shows or hides a social button's image and coin badge.
  static void showBadge(eng::Entity* button, bool on);
  /// After a change of the balance in the menu: the label shows what the store kept, without counting.
  void showKeptBalance();
  /// Shows the notice of coins the store did not keep, or (once a run) that it cannot keep any.
  void tellLostCoins();
  void showNotice(const char* title, const std::string& message);
};

}  // namespace ff
