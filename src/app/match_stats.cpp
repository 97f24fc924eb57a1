// Watching the run's matches for the report and the summary.

#include "app/match_stats.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "body/ragdoll_creature.h"
#include "combat/bullet_explosion.h"
#include "combat/health.h"
#include "combat/sniper.h"
#include "control/ai_controller.h"
#include "control/interact.h"
#include "control/match_controls.h"
#include "control/player_controller.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "match/game_over_panel.h"
#include "match/game_play.h"
#include "match/stored_keys.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"

namespace ff {

namespace {

std::string fighterName(eng::World& world, const RagdollCreature& creature) {
  if (creature.centerObj)
    if (AIController* ai = creature.centerObj->get<AIController>()) return ai->AIName;
  // Another participant's fighter goes by that participant's nickname.
  if (const NetworkView* view = creature.entity().get<NetworkView>(); view && view->owner != 0 && !view->IsMine()) {
    const Participant* owner = Multiplayer::of(world).participant(view->owner);
    return owner && !owner->nickname.empty() ? owner->nickname : "participant " + std::to_string(view->owner);
  }
  if (!creature.aiCont) {
    std::string stored = world.settings().getString(PLAYER_NAME_KEY);
    return stored.empty() ? creature.entity().name() : stored;
  }
  return creature.entity().name();
}

nlohmann::json fighterEntry(eng::World& world, const RagdollCreature& creature) {
  nlohmann::json f;
  f["name"] = fighterName(world, creature);
  f["aiCont"] = creature.aiCont;
  // This game's own player: online, the fighter whose view it owns.
  const NetworkView* view = creature.entity().get<NetworkView>();
  f["mine"] = !creature.aiCont && (!view || view->owner == 0 || view->IsMine());
  f["isDead"] = creature.isDead;
  const Health* health = creature.entity().get<Health>();
  f["hitPoints"] = health ? nlohmann::json(health->health) : nlohmann::json(nullptr);
  const PlayerController* player = creature.entity().get<PlayerController>();
  const eng::Entity* item = player && player->interact ? player->interact->currentInteractable.get() : nullptr;
  f["weapon"] = item ? nlohmann::json(item->name()) : nlohmann::json(nullptr);
  const Sniper* gun = item ? item->get<Sniper>() : nullptr;
  f["ammo"] = gun ? nlohmann::json(gun->ammo_num) : nlohmann::json(nullptr);
  return f;
}

}  // namespace

MatchStats::MatchStats(eng::World& world)
    : WorldSystem(world) {}

void MatchStats::beginMatch(GamePlay& match) {
  match_.reset(&match);
  MatchRecord record;
  record.startBalance = match.GetOriginCoins();
  matches_.push_back(record);
  lastEarned_ = 0;
  settled_ = false;
  framesInMatch_ = 0;
  playStart_ = lastHitPointChange_ = world().clock().time();
  inPlay_ = true;
  fighters_.clear();
  hitPointHistory_.clear();
}

void MatchStats::postLateUpdate() {
  GamePlay* match = GamePlay::Instance(world());
  if (match && match_.get() != match) beginMatch(*match);
  if (match) {
    ++framesInMatch_;
    MatchRecord& record = matches_.back();
    if (match->earnedCoins != lastEarned_) {
      record.awards.push_back(match->earnedCoins - lastEarned_);
      lastEarned_ = match->earnedCoins;
    }
    // Every way back sets the flag; the stored balance is read once, then, if the panel collected.
    if (match->backToMenu && !settled_) {
      settled_ = true;
      const GameOverPanel* panel = GameOverPanel::Instance(world());
      if (panel && panel->settled()) record.settledBalance = match->GetOriginCoins();
    }
  }
  hitPointsChanged_ = false;
  watch();
  if (match && inPlay_) trackPlay();
}

void MatchStats::trackPlay() {
  const double now = world().clock().time();
  MatchRecord& record = matches_.back();
  if (hitPointsChanged_) lastHitPointChange_ = now;
  record.playSeconds = now - playStart_;
  record.longestStallSeconds = std::max(record.longestStallSeconds, now - lastHitPointChange_);
  const GameState* state = GameState::Instance(world());
  if (state && state->ended) inPlay_ = false;
}

void MatchStats::watch() {
  // Fighters, firearms and blasts are counted apart from each other: one walk over each kind.
  for (RagdollCreature* creature : world().findAll<RagdollCreature>()) watchFighter(*creature);
  for (Sniper* gun : world().findAll<Sniper>(eng::Inactive::Include)) {
    auto [it, added] = guns_.try_emplace(gun->entity().serial());
    Watched& w = it->second;
    if (added) w.entity.reset(&gun->entity());
    if (!added && gun->ammo_num < w.last) counts_.shots += w.last - gun->ammo_num;
    w.last = gun->ammo_num;
  }
  for (BulletExplosion* blast : world().findAll<BulletExplosion>(eng::Inactive::Include))
    if (blasts_.try_emplace(blast->entity().serial(), Watched{eng::Ref<eng::Entity>(&blast->entity()), 0, false}).second)
      ++counts_.explosions;
  std::erase_if(fighters_, [](const auto& entry) { return !entry.second.entity; });
  std::erase_if(guns_, [](const auto& entry) { return !entry.second.entity; });
  std::erase_if(blasts_, [](const auto& entry) { return !entry.second.entity; });
}

void MatchStats::watchFighter(RagdollCreature& creature) {
  auto [it, added] = fighters_.try_emplace(creature.entity().serial());
  Watched& w = it->second;
  Health* health = creature.entity().get<Health>();
  const std::int32_t hp = health ? health->health : 0;
  if (added) {
    w.entity.reset(&creature.entity());
    if (health) {
      // A networked fighter is known by its view id, the same in every participant's world (its owner's
      // nickname may reach a world after the fighter does).
      const NetworkView* view = creature.entity().get<NetworkView>();
      const std::string key = view && view->viewID != 0 ? "view " + std::to_string(view->viewID)
                                                        : fighterName(world(), creature);
      auto& history = hitPointHistory_[key];
      if (!history) history = std::make_shared<std::vector<std::int32_t>>();
      // Only the fighter's own values: another participant's local estimates are replaced by the owner's.
      health->changed.addListener(
          [kept = history](std::int32_t value, bool own) {
            if (own) kept->push_back(value);
          },
          life_);
    }
    w.last = hp;
    w.flag = creature.isDead;
    if (creature.aiCont && framesInMatch_ > MATCH_SPAWN_FRAMES) ++counts_.respawns;
    return;
  }
  if (hp < w.last) ++counts_.hits;
  if (hp != w.last) hitPointsChanged_ = true;
  w.last = hp;
  if (creature.isDead && !w.flag) ++counts_.deaths;
  w.flag = creature.isDead;
}

nlohmann::json MatchStats::report() const {
  if (matches_.empty()) return nullptr;
  nlohmann::json out;
  GamePlay* match = GamePlay::Instance(world());
  if (match) {
    out["coins"] = match->Coins;
    out["earnedCoins"] = match->earnedCoins;
    out["coinAwards"] = match->num;
  }
  nlohmann::json fighters = nlohmann::json::array();
  for (RagdollCreature* creature : world().findAll<RagdollCreature>())
    fighters.push_back(fighterEntry(world(), *creature));
  out["fighters"] = std::move(fighters);
  nlohmann::json histories = nlohmann::json::object();
  for (const auto& [name, values] : hitPointHistory_) histories[name] = *values;
  out["hitPointHistory"] = std::move(histories);
  nlohmann::json records = nlohmann::json::array();
  for (const MatchRecord& r : matches_) {
    nlohmann::json m;
    m["startBalance"] = r.startBalance;
    m["awards"] = r.awards;
    m["settledBalance"] = r.settledBalance ? nlohmann::json(*r.settledBalance) : nlohmann::json(nullptr);
    m["playSeconds"] = r.playSeconds;
    m["longestStallSeconds"] = r.longestStallSeconds;
    records.push_back(std::move(m));
  }
  out["matches"] = std::move(records);
  out["counts"] = {{"shots", counts_.shots},
                   {"hits", counts_.hits},
                   {"explosions", counts_.explosions},
                   {"deaths", counts_.deaths},
                   {"respawns", counts_.respawns}};
  return out;
}

std::vector<std::string> MatchStats::scoreboard() const {
  std::vector<std::string> lines;
  if (matches_.empty()) return lines;
  const nlohmann::json r = report();
  std::string head = "matches " + std::to_string(matches_.size());
  if (r.contains("coins"))
    head += ", coins " + std::to_string(r["coins"].get<int>()) + " (earned " +
            std::to_string(r["earnedCoins"].get<int>()) + " in " + std::to_string(r["coinAwards"].get<int>()) +
            " awards)";
  lines.push_back(head);
  lines.push_back("shots " + std::to_string(counts_.shots) + ", hits " + std::to_string(counts_.hits) +
                  ", explosions " + std::to_string(counts_.explosions) + ", deaths " + std::to_string(counts_.deaths) +
                  ", respawns " + std::to_string(counts_.respawns));
  const MatchRecord& worst = *std::max_element(matches_.begin(), matches_.end(), [](const auto& a, const auto& b) {
    return a.longestStallSeconds < b.longestStallSeconds;
  });
  char stall[96];
  std::snprintf(stall, sizeof stall, "longest stall %.1f s without a change of hit points (in %.1f s of play)",
                worst.longestStallSeconds, worst.playSeconds);
  lines.push_back(stall);
  for (const auto& f : r["fighters"]) {
    std::string line = "  " + f["name"].get<std::string>() + (f["aiCont"].get<bool>() ? "" : " (player)");
    line += f["hitPoints"].is_null() ? "" : ": " + std::to_string(f["hitPoints"].get<int>()) + " HP";
    if (f["isDead"].get<bool>()) line += ", dead";
    if (!f["weapon"].is_null()) line += ", " + f["weapon"].get<std::string>();
    if (!f["ammo"].is_null()) line += " (" + std::to_string(f["ammo"].get<int>()) + " rounds)";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace ff
