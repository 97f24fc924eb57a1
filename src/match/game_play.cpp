// The match controller: coins, the weapon bar, the jump button, the offline spawn and the way back.

#include "match/game_play.h"

#include <algorithm>
#include <limits>

#include "body/ragdoll_creature.h"
#include "combat/beam_action.h"
#include "combat/sniper.h"
#include "control/camera_follow.h"
#include "control/player_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "match/fighter_names.h"
#include "match/game_manager.h"
#include "match/launcher_rag.h"
#include "match/multiplayer_constant.h"
#include "match/stored_keys.h"
#include "platform/network_view.h"
#include "platform/online_match.h"

namespace ff {

namespace {

// An item code is one more than the weapon's place in the bar: SetItems matches code 1 to child 0
// and code 8 to child 7.
const eng::Range ITEM_CODE = eng::Range::between(1.0, 8.0);
// The full range of a 32-bit integer, the same limits coinSum clamps to.
const eng::Range COINS = eng::Range::between(-2147483648.0, 2147483647.0);

/// A match that spawns fighters needs fighter templates and somewhere to put them.
std::string spawnProblem(const GamePlay& g) {
  // An unset template passes; only one that is set must have a RagdollCreature at its root. An
  // empty result means no problem was found.
  for (auto [name, prefab] : {std::pair{"playerPrefab", &g.playerPrefab}, std::pair{"aiPrefab", &g.aiPrefab}})
    if (*prefab && !(*prefab)->rootHas<RagdollCreature>())
      return std::string(name) + " names \"" + prefab->path +
             "\"; expected a fighter template (one with a RagdollCreature at its root)";
  if ((g.playerPrefab || g.aiPrefab) && g.spPoints.empty())
    return "spPoints is empty; expected at least one spawn point for the fighters";
  return {};
}

const eng::ComponentRegistration<GamePlay> registration("GamePlay", [](eng::TypeBuilder<GamePlay>& type) {
  type.field("boneScoreObj", &GamePlay::boneScoreObj)
      .field("boneBonusObj", &GamePlay::boneBonusObj)
      .field("GameOverPanel", &GamePlay::GameOverPanel)
      .field("aiPrefab", &GamePlay::aiPrefab)
      .field("playerPrefab", &GamePlay::playerPrefab)
      .field("localPlayer", &GamePlay::localPlayer)
      .field("Coins", &GamePlay::Coins, COINS)
      .field("earnedCoins", &GamePlay::earnedCoins, COINS)
      .field("toggleGroup", &GamePlay::toggleGroup)
      .field("sword_toggle", &GamePlay::sword_toggle)
      .field("tyreiron_toggle", &GamePlay::tyreiron_toggle)
      .field("handgun_toggle", &GamePlay::handgun_toggle)
      .field("handgun_txt", &GamePlay::handgun_txt)
      .field("rifle_toggle", &GamePlay::rifle_toggle)
      .field("rifle_txt", &GamePlay::rifle_txt)
      .field("uzi_toggle", &GamePlay::uzi_toggle)
      .field("uzi_txt", &GamePlay::uzi_txt)
      .field("grenade_toggle", &GamePlay::grenade_toggle)
      .field("grenade_txt", &GamePlay::grenade_txt)
      .field("shotgun_toggle", &GamePlay::shotgun_toggle)
      .field("shotgun_txt", &GamePlay::shotgun_txt)
      .field("rocketlauncher_toggle", &GamePlay::rocketlauncher_toggle)
      .field("rocketlauncher_txt", &GamePlay::rocketlauncher_txt)
      .field("CoinTxt", &GamePlay::CoinTxt)
      .field("boneBonus", &GamePlay::boneBonus)
      .field("MoveController", &GamePlay::MoveController)
      .field("AttackController", &GamePlay::AttackController)
      .field("spPoints", &GamePlay::spPoints)
      .field("aiNum", &GamePlay::aiNum, eng::Range::atLeast(0.0))
      .field("selectedType", &GamePlay::selectedType)
      .field("chestItems", &GamePlay::chestItems, ITEM_CODE)
      .field("beams", &GamePlay::beams)
      .check(spawnProblem)
      .op("JumpClickedDown", &GamePlay::JumpClickedDown)
      .op("JumpClickedUp", &GamePlay::JumpClickedUp)
      .op("AddCoins", &GamePlay::AddCoins)
      .op("WeaponSelect", &GamePlay::WeaponSelect)
      .op("SetPlayerCoins", &GamePlay::SetPlayerCoins)
      .op("BackToMenu", &GamePlay::BackToMenu)
      .op("SetItems", &GamePlay::SetItems)
      .op("SetPlayerFromRoom", &GamePlay::SetPlayerFromRoom)
      .op("PlayerLeftRoomEvent", &GamePlay::PlayerLeftRoomEvent)
      .op("HideScore", &GamePlay::HideScore)
      .op("HideBonus", &GamePlay::HideBonus);
});

/// The firearm slot each ammunition label shows.
struct AmmoLabel {
  eng::Ref<eng::Text> GamePlay::*label;
  int slot;
};
// Slots are zero-based indexes into the player's Weapons, so slot 2 belongs to item code 3. Slots
// 0 and 1 have no ammunition label.
constexpr AmmoLabel AMMO_LABELS[] = {
    {&GamePlay::handgun_txt, 2}, {&GamePlay::rifle_txt, 3},   {&GamePlay::uzi_txt, 4},
    {&GamePlay::grenade_txt, 5}, {&GamePlay::shotgun_txt, 6}, {&GamePlay::rocketlauncher_txt, 7},
};

NetworkView* viewOf(eng::Entity& entity) { return entity.get<NetworkView>(); }

/// The weapon toggles: the bar's children in child order.
std::vector<eng::Entity*> childEntities(eng::Entity& parent) {
  std::vector<eng::Entity*> out;
  for (eng::Transform* child : parent.transform().children()) out.push_back(&child->entity());
  return out;
}

}  // namespace

std::optional<ItemList> matchLoadout(CrateType type, const ItemList& chestItems) {
  // Tested before the type, so an empty list gives the standard items whatever the type is, even
  // one without an item count.
  if (chestItems.empty()) return standardCrateItems();
  std::optional<std::size_t> count = crateItemCount(type);
  if (!count) return std::nullopt;
  // Takes the shorter of the two lengths: if the type gives 3 items, a list of 5 is cut to its
  // first 3 and a list of 2 stays whole.
  return ItemList(chestItems.begin(),
                  chestItems.begin() + static_cast<std::ptrdiff_t>(std::min(*count, chestItems.size())));
}

std::optional<PlayerProperties> loadoutProperties(CrateType type, const ItemList& chestItems) {
  std::optional<std::size_t> count = crateItemCount(type);
  // A type without an item count gives no value at all, which callers can tell apart from the
  // empty property set of a standard crate without items.
  if (!count) return std::nullopt;
  const char* prefix = nullptr;
  switch (type) {
    case CrateType::Standard:
      break;
    case CrateType::Epic:
      prefix = MultiplayerConstant::EPIC_PREFIX;
      break;
    case CrateType::Destruction:
      prefix = MultiplayerConstant::DESTRUCTION_PREFIX;
      break;
    case CrateType::Death:
      prefix = MultiplayerConstant::DEATH_PREFIX;
      break;
  }
  PlayerProperties properties;
  if (!prefix) {
    // The free crate publishes its first item alone.
    if (!chestItems.empty()) properties[MultiplayerConstant::PLAYER_WEAPONS_FREE] = chestItems[0];
    return properties;
  }
  // Keys are numbered from 1 while the list counts from 0, so `chestItems[0]` goes under number 1.
  // A list shorter than the type's count simply publishes fewer keys.
  for (std::size_t i = 0; i < *count && i < chestItems.size(); ++i)
    properties[MultiplayerConstant::numberedKey(prefix, static_cast<int>(i) + 1)] = chestItems[i];
  return properties;
}

std::int32_t coinSum(std::int32_t balance, std::int32_t coins) {
  // Added in 64 bits because the 32-bit sum could overflow, which is undefined for signed
  // integers. 2147483600 plus 100 is 2147483700 here and is then clamped to 2147483647.
  const std::int64_t sum = static_cast<std::int64_t>(balance) + coins;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

GamePlay* GamePlay::Instance(eng::World& world) { return world.instance<GamePlay>(); }

void GamePlay::awake() {
  world().setInstance<GamePlay>(this);
  publish();
  hideWeaponBar();
}

// Called from both awake and start; `itemsSet_` keeps the later call from hiding a bar that
// SetItems has already shown.
void GamePlay::hideWeaponBar() {
  // The bar shows only what the crate gave, so it stays hidden until the items are handed out.
  if (eng::ToggleGroup* group = toggleGroup.get(); group && !itemsSet_) group->entity().setActive(false);
}

void GamePlay::onEnable() {
  startRoutine(setItemsLater());
  listenToLauncher();
}

// Called from both onEnable and start. `leftRoomSource_` remembers the launcher subscribed to, so
// the second call adds no second listener.
void GamePlay::listenToLauncher() {
  // Without a launcher the room hook alone handles leaving the room.
  Launcher_Rag* launcher = Launcher_Rag::Instance(world());
  if (!launcher || leftRoomSource_) return;
  leftRoomSource_.reset(launcher);
  leftRoomListener_ = launcher->PlayerLeftRoomEvent.addListener([this] { PlayerLeftRoomEvent(); }, lifeToken());
}

void GamePlay::onDisable() {
  // Removes the listener from the launcher it was added to, not from whichever is the current
  // instance. Clearing the reference lets the next onEnable subscribe again.
  if (Launcher_Rag* launcher = leftRoomSource_.get()) launcher->PlayerLeftRoomEvent.removeListener(leftRoomListener_);
  leftRoomSource_.reset();
}

eng::Routine GamePlay::setItemsLater() {
  // `itemsSet_` is read after the wait, so a hand-out made during the delay counts too.
  co_await eng::seconds(SET_ITEMS_DELAY);
  // Offline the items were handed out with the spawn; a second hand-out would undo the player's choice.
  if (!itemsSet_) SetItems();
}

void GamePlay::start() {
  // A launcher placed after the controller in its scene has published itself by now.
  listenToLauncher();
  hideWeaponBar();
  // The running totals start afresh here: Coins from the store, earnedCoins from zero, replacing
  // whatever values the fields were given before.
  Coins = GetOriginCoins();
  earnedCoins = 0;
  num = 0;
  startedAt_ = world().clock().time();
  // The match screen shows the balance this match started with, as settlement shows it.
  if (CoinTxt) CoinTxt->setText(std::to_string(Coins));
  if (Game_Manager* state = Game_Manager::Instance(world())) {
    // What the last match left in the game state belongs to it alone, whether or not the menu came
    // between: a match that starts with `ended` still set would never bring a computer fighter back.
    state->num = 0;
    state->gameOver = false;
    state->ended = false;
  }
  // Only an offline match spawns its fighters here. Online, the weapons are left to the delayed
  // hand-out or to a direct SetItems call.
  if (!isOnline(world())) {
    SpawnAIEnemies();
    // The offline player exists now: the crate's weapons go into its hand at once, not a sword first.
    if (localPlayer) SetItems();
  }
}

// Reads the store on each call, so the result can differ from Coins, which AddCoins moves during
// the match. A balance never stored reads as 0.
std::int32_t GamePlay::GetOriginCoins() { return world().settings().getInt(PLAYER_COIN_KEY, 0); }

void GamePlay::update() {
  PlayerController* player = localPlayer.get();
  if (!player) return;
  for (const AmmoLabel& entry : AMMO_LABELS) {
    eng::Text* label = (this->*entry.label).get();
    // A label whose slot lies beyond the player's weapon list is skipped. One whose slot is empty
    // or holds no Sniper also keeps its last text.
    if (!label || entry.slot >= static_cast<int>(player->Weapons.size())) continue;
    eng::Entity* weapon = player->Weapons[static_cast<std::size_t>(entry.slot)].get();
    Sniper* gun = weapon ? weapon->get<Sniper>() : nullptr;
    if (gun) label->setText(std::to_string(gun->ammo_num));
  }
}

void GamePlay::JumpClickedDown() {
  RagdollCreature* creature = localPlayer ? localPlayer->entity().get<RagdollCreature>() : nullptr;
  if (creature) {
    // Cleared first, so a press outside the beams does not keep the result of an earlier press.
    // The test is made once per press, at the creature's centre, and one containing beam is
    // enough.
    creature->blueEntered = false;
    if (eng::Entity* centre = creature->centerObj.get()) {
      eng::Vec2 p = centre->transform().position().xy();
      for (const auto& beamEntity : beams) {
        BeamAction* beam = beamEntity ? beamEntity->get<BeamAction>() : nullptr;
        if (beam && beam->contains(p)) {
          creature->blueEntered = true;
          break;
        }
      }
    }
  }
  // Set even when there is no local player or creature, and it stays set until JumpClickedUp.
  jumpClicked = true;
}

void GamePlay::JumpClickedUp() { jumpClicked = false; }

void GamePlay::AddCoins(std::int32_t coins) {
  // Both totals move together but nothing is stored: only earnedCoins is settled later, while
  // Coins is the running balance of this match.
  Coins = coinSum(Coins, coins);
  earnedCoins = coinSum(earnedCoins, coins);
  if (boneScoreObj) boneScoreObj->setActive(true);
  // Counts awards, not coins: awards of 20 and 5 right after the start leave `num` at 2 and
  // earnedCoins at 25.
  num += 1;
  if (Game_Manager* state = Game_Manager::Instance(world())) state->num = num;
}

void GamePlay::SetItems() {
  eng::ToggleGroup* group = toggleGroup.get();
  // Without a bar `itemsSet_` stays false, so a later call can still hand the items out.
  if (!group) return;
  itemsSet_ = true;
  // The bar must be active before the loop below, since a child of an inactive parent is never
  // active in the hierarchy and no weapon would be picked.
  group->entity().setActive(true);
  Game_Manager* state = Game_Manager::Instance(world());
  std::optional<ItemList> codes =
      matchLoadout(state ? state->selectedType : CrateType::Standard, state ? state->chestItems : ItemList{});
  const std::vector<eng::Entity*> children = childEntities(group->entity());
  // Codes 1 and 3 show children 0 and 2 and hide the others. A code drawn twice changes nothing,
  // and without a loadout the children stay as they are.
  if (codes) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const bool offered = std::find(codes->begin(), codes->end(), static_cast<ItemByte>(i + 1)) != codes->end();
      children[i]->setActive(offered);
    }
  }
  // The first weapon shown in bar order is chosen, not the first one drawn: codes 5 and 2 select
  // child 1, which is code 2. WeaponSelect is called directly, so the hand-out does not depend on
  // the toggle reporting a change.
  for (eng::Entity* child : children) {
    if (!child->activeInHierarchy()) continue;
    if (eng::Toggle* toggle = child->get<eng::Toggle>()) toggle->setOn(true);
    WeaponSelect();
    return;
  }
}

void GamePlay::WeaponSelect() {
  eng::ToggleGroup* group = toggleGroup.get();
  PlayerController* player = localPlayer.get();
  if (!group || !player) return;
  const bool online = isOnline(world());
  NetworkView* view = viewOf(player->entity());
  // Online, only the owner of the fighter may send its selection. Past this line `view` is set
  // whenever `online` is true, which the call in the loop relies on.
  if (online && !(view && view->IsMine())) return;
  const std::vector<eng::Entity*> children = childEntities(group->entity());
  for (std::size_t i = 0; i < children.size(); ++i) {
    eng::Toggle* toggle = children[i]->get<eng::Toggle>();
    // A hidden toggle can still be on, so it must also be active to count as selected. Each slot
    // is reported, the unselected ones with false, so the weapon held before is told as well.
    const bool selected = toggle && toggle->isOn() && children[i]->activeInHierarchy();
    const auto slot = static_cast<std::int32_t>(i);
    if (online)
      view->RPC("RPC_SelectWeapon", selected, slot);
    else
      player->SelectWeapon(selected, slot);
  }
}

bool GamePlay::ChooseWeapon(std::int32_t slot) {
  eng::ToggleGroup* group = toggleGroup.get();
  // Refuses until the items are handed out, because the bar does not yet show what the crate gave.
  if (!group || !itemsSet_ || slot < 0) return false;
  const std::vector<eng::Entity*> children = childEntities(group->entity());
  if (static_cast<std::size_t>(slot) >= children.size() || !children[slot]->activeInHierarchy()) return false;
  eng::Toggle* toggle = children[slot]->get<eng::Toggle>();
  if (!toggle || !toggle->enabled() || !toggle->interactable) return false;
  // Turning the toggle on is all that happens here; there is no direct call to WeaponSelect. The
  // result is also true when the toggle was on already.
  toggle->setOn(true);
  return true;
}

void GamePlay::CycleWeapon(std::int32_t step) {
  eng::ToggleGroup* group = toggleGroup.get();
  if (!group || step == 0) return;
  const std::vector<eng::Entity*> children = childEntities(group->entity());
  const auto count = static_cast<std::int32_t>(children.size());
  // Stays -1 when no visible toggle is on; if several are, the last one in bar order counts.
  std::int32_t chosen = -1;
  for (std::int32_t i = 0; i < count; ++i)
    if (const eng::Toggle* t = children[i]->get<eng::Toggle>(); t && t->isOn() && children[i]->activeInHierarchy())
      chosen = i;
  // Only the sign of `step` matters: a step of 3 moves on to the next available weapon, just as 1
  // does.
  const std::int32_t dir = step > 0 ? 1 : -1;
  // With nothing chosen the start lies just outside the bar, so the first slot tried is 0 going
  // forward and the last one going back.
  std::int32_t slot = chosen < 0 ? (dir > 0 ? -1 : count) : chosen;
  for (std::int32_t tried = 0; tried < count; ++tried) {
    // Adding `count` keeps the left side of the remainder from going negative: with 8 slots, going
    // back from 0 gives (0 - 1 + 8) % 8 = 7, and forward from 7 gives 16 % 8 = 0. An empty bar
    // never enters the loop, so there is no division by zero.
    slot = (slot + dir + count) % count;
    if (ChooseWeapon(slot)) return;
  }
}

void GamePlay::RecordHit(const eng::Entity* attacker, bool killed) {
  const PlayerController* player = localPlayer.get();
  // Compares entity identity, so only hits by the local player count; a hit without an attacker is
  // ignored.
  if (!attacker || !player || attacker != &player->entity()) return;
  // A killing hit raises both counters, so kills never exceed hits.
  ++hits_;
  if (killed) ++kills_;
}

MatchTally GamePlay::tally() const {
  // The time runs on until the local player dies and then stands still: started at 10 and dead at
  // 93 gives 83 seconds, however late the panel asks.
  const double end = diedAt_.value_or(world().clock().time());
  return {kills_, hits_, static_cast<float>(std::max(0.0, end - startedAt_)), earnedCoins};
}

void GamePlay::WeaponDisable(eng::Entity* player) {
  if (!player) return;
  // Only the local player's death comes here: its time alive ends now.
  if (!diedAt_) diedAt_ = world().clock().time();
  if (isOnline(world())) {
    // Online, the fighter's owner sends the call with its view ID, and the offline path below is
    // not taken.
    NetworkView* view = viewOf(*player);
    if (view && view->IsMine()) view->RPC("RPC_DisableWeapon", view->viewID);
    return;
  }
  RagdollCreature* creature = player->get<RagdollCreature>();
  PlayerController* controller = player->get<PlayerController>();
  // A creature with `aiCont` set is left alone, so only a fighter without it has its weapon
  // disabled.
  if (creature && !creature->aiCont && controller) controller->DisableWeapon();
}

// The result is dropped, so a caller that must react to a failed save, as the game-over panel
// does, calls settleCoins itself.
void GamePlay::SetPlayerCoins() { settleCoins(earnedCoins); }

CoinResult GamePlay::settleCoins(std::int32_t coins, bool retry) {
  // The match's coins are added to the balance as the store holds it now, not to the one this match
  // started with: another game on the same data folder may have spent or won coins meanwhile.
  CoinChange change = coinAward("match settlement", coins);
  change.retry = retry;
  const CoinResult result = changeCoins(world(), change);
  // When nothing was stored the match stays open and its totals are untouched, so the same amount
  // can be offered again.
  if (!result.made()) return result;
  // The label gets the balance before the change while Coins takes the one after. If the match
  // began at 100, earned 40, and another game spent 30 meanwhile, the label shows 70 and Coins
  // becomes 110.
  if (CoinTxt) CoinTxt->setText(std::to_string(result.before));
  Coins = result.after;
  BackToMenu();
  return result;
}

void GamePlay::BackToMenu() {
  // Set before either way out is taken, so it already holds when the room is left or the scene
  // load is requested.
  backToMenu = true;
  if (isOnline(world())) {
    // The menu opens once the room service reports the room left (the room hook loads it).
    Multiplayer::of(world()).leaveRoom();
    return;
  }
  world().scenes().loadScene(MENU_BUILD_INDEX);
}

void GamePlay::PlayerLeftRoomEvent() { world().scenes().loadScene(MENU_BUILD_INDEX); }

void GamePlay::HideScore() {
  if (boneScoreObj) boneScoreObj->setActive(false);
}

void GamePlay::HideBonus() {
  if (boneBonusObj) boneBonusObj->setActive(false);
}

void GamePlay::adoptLocalPlayer(eng::Entity* fighter) {
  PlayerController* player = fighter ? fighter->get<PlayerController>() : nullptr;
  // A fighter that is missing or has no PlayerController changes nothing: the earlier local player
  // and camera target stay.
  if (!player) return;
  localPlayer.reset(player);
  if (CameraFollow* camera = world().findFirst<CameraFollow>()) camera->followTransform = player->body;
}

void GamePlay::SpawnAIEnemies() {
  std::size_t points = 0;
  // Counts only the references that are set, so a list full of empty entries is treated like no
  // spawn points at all.
  for (const auto& p : spPoints) points += p ? 1 : 0;
  // A scene without spawn points or a player template places its fighters itself (the fighter
  // sandbox); without the player there is no match to spawn for.
  if (points == 0 || !playerPrefab) return;
  if (points < static_cast<std::size_t>(AI_FIGHTER_COUNT + 1))
    eng::log::warning("GamePlay on " + entity().path() + ": " + std::to_string(points) + " spawn points for " +
                      std::to_string(AI_FIGHTER_COUNT + 1) + " fighters; some share a point");
  // The player is spawned and adopted before the computer fighters. start tests `localPlayer`
  // right after this method to decide whether the weapons can be handed out at once.
  adoptLocalPlayer(spawnFighter(world(), spPoints, false, templateMaker(world(), playerPrefab)));
  for (int i = 0; i < AI_FIGHTER_COUNT; ++i)
    spawnFighter(world(), spPoints, true, templateMaker(world(), aiPrefab), GenerateRandomName());
}

std::string GamePlay::GenerateRandomName() { return drawFighterName(world()); }

void GamePlay::SetPlayerFromRoom() {
  Multiplayer& room = Multiplayer::of(world());
  if (!room.inRoom()) return;
  eng::log::info("GamePlay: publishing the loadout to the room");
  // Cleared first because the keys differ by crate type and item count; entries of an earlier
  // loadout could otherwise remain beside the new ones. If the type has no loadout, the method
  // ends with the properties cleared.
  room.clearLocalProperties();
  std::optional<PlayerProperties> properties = loadoutProperties(selectedType, chestItems);
  if (!properties) return;
  if (selectedType == CrateType::Standard) room.setNickname(room.nickname());
  room.setLocalProperties(*properties);
}

}  // namespace ff
