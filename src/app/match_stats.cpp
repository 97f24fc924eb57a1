// Watching the run's matches for the report and the summary.

#include "app/match_stats.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "combat/bullet_explosion.h"
#include "combat/health.h"
#include "combat/sniper.h"
#include "combat/sniper_bullet.h"
#include "combat/sword.h"
#include "control/ai_controller.h"
#include "control/interact.h"
#include "control/match_controls.h"
#include "control/player_controller.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "match/game_manager.h"
#include "match/game_over_panel.h"
#include "match/game_play.h"
#include "match/stored_keys.h"
#include "platform/i_weapon.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "platform/weapon_kind.h"

namespace ff {

namespace {

/// A blast is set off by the explosive projectile nearest to it, no farther than this (units): the
/// projectile is where it touched something, a fixed step's flight at most from where the blast began.
constexpr float BLAST_SOURCE_DISTANCE = 1.5f;

// Looks the value up in the enum's name table. A value the table doesn't list comes back as
// "Other", so both the crate name and the weapon names taken from here are never empty.
template <class E>
std::string enumName(E value) {
  for (const auto& [name, each] : eng::EnumNames<E>::values)
    if (each == value) return name;
  return UNKNOWN_WEAPON;
}

// The place blasts are measured against: the centre object's position when the creature has one,
// otherwise the position of its own entity.
eng::Vec2 centreOf(const RagdollCreature& c) {
  return c.centerObj ? c.centerObj->transform().position().xy() : c.entity().transform().position().xy();
}

/// This game's own player: online, the fighter whose view it owns.
bool isOwnPlayer(const RagdollCreature& creature) {
  // A fighter with no view, or with a view whose owner is 0, counts as local, so offline the only
  // test left is that no computer brain drives it.
  const NetworkView* view = creature.entity().get<NetworkView>();
  return !creature.aiCont && (!view || view->owner == 0 || view->IsMine());
}

nlohmann::json weaponsEntry(const WeaponTable& table) {
  // Starting from an explicit object makes an empty table come out as {} instead of null.
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, f] : table)
    out[name] = {{"hits", f.hits},
                 {"damage", f.damage},
                 {"kills", f.kills},
                 {"playerKills", f.playerKills},
                 {"secondsToKill", f.secondsToKill}};
  return out;
}

// Tries the names in a fixed order: the computer brain's name, another participant's nickname, the
// stored player name, then the entity's own name. The remote check has to precede the stored name,
// or another person's fighter would be reported under the local player's name.
std::string fighterName(eng::World& world, const RagdollCreature& creature) {
  if (creature.centerObj)
    if (AIController* ai = creature.centerObj->get<AIController>()) return ai->AIName;
  // Another participant's fighter goes by that participant's nickname.
  if (const NetworkView* view = creature.entity().get<NetworkView>(); view && view->owner != 0 && !view->IsMine()) {
    // The participant may be unknown here or have no nickname yet; owner 3 is then called
    // "participant 3".
    const Participant* owner = Multiplayer::of(world).participant(view->owner);
    return owner && !owner->nickname.empty() ? owner->nickname : "participant " + std::to_string(view->owner);
  }
  if (!creature.aiCont) {
    std::string stored = world.settings().getString(PLAYER_NAME_KEY);
    return stored.empty() ? creature.entity().name() : stored;
  }
  return creature.entity().name();
}

// Builds one fighter's part of the report. Every key is written each time, with null for a missing
// value, because scoreboard() reads the keys back and tests them for null.
nlohmann::json fighterEntry(eng::World& world, const RagdollCreature& creature) {
  nlohmann::json f;
  f["name"] = fighterName(world, creature);
  f["aiCont"] = creature.aiCont;
  f["mine"] = isOwnPlayer(creature);
  // A dropped player's fighter, fighting on under the room host's computer brain.
  const NetworkView* view = creature.entity().get<NetworkView>();
  const Participant* owner = view && view->owner != 0 ? Multiplayer::of(world).participant(view->owner) : nullptr;
  f["dropped"] = owner != nullptr && owner->dropped;
  f["isDead"] = creature.isDead;
  const Health* health = creature.entity().get<Health>();
  f["hitPoints"] = health ? nlohmann::json(health->health) : nlohmann::json(nullptr);
  const PlayerController* player = creature.entity().get<PlayerController>();
  // The held item is reached through two optional links, the player controller and its interact
  // component. A fighter lacking either one reports null for both weapon and ammo.
  const eng::Entity* item = player && player->interact ? player->interact->currentInteractable.get() : nullptr;
  f["weapon"] = item ? nlohmann::json(item->name()) : nlohmann::json(nullptr);
  // Only an item with a Sniper component has rounds to report; a blade gives a weapon name and a
  // null ammo.
  const Sniper* gun = item ? item->get<Sniper>() : nullptr;
  f["ammo"] = gun ? nlohmann::json(gun->ammo_num) : nlohmann::json(nullptr);
  return f;
}

}  // namespace

MatchStats::MatchStats(eng::World& world)
    : WorldSystem(world) {}

// Opens a new record and resets everything that belongs to one match. The run-wide totals
// (counts_, weapons_) and the tables of guns, shots and blasts are left alone, so they carry on
// across matches.
void MatchStats::beginMatch(GamePlay& match) {
  match_.reset(&match);
  MatchRecord record;
  // Without a manager the crate stays empty, which report() turns into null.
  if (const Game_Manager* state = Game_Manager::Instance(world())) record.crate = enumName(state->selectedType);
  record.startBalance = match.GetOriginCoins();
  matches_.push_back(record);
  lastEarned_ = 0;
  settled_ = false;
  framesInMatch_ = 0;
  playStart_ = lastHitPointChange_ = world().clock().time();
  inPlay_ = true;
  // Forgetting the fighters makes watchFighter() meet each one as new and take fresh baselines, so
  // a difference from before the match isn't counted as a hit in it.
  fighters_.clear();
  hitPointHistory_.clear();
  deathsSeen_.clear();
}

// Runs once per frame: notices a new match, follows its coins, walks the world, then updates the
// play times. A new match is recognised by a GamePlay other than the one held in match_, and
// beginMatch() must run first because the code after it relies on matches_.back().
void MatchStats::postLateUpdate() {
  GamePlay* match = GamePlay::Instance(world());
  if (match && match_.get() != match) beginMatch(*match);
  if (match) {
    ++framesInMatch_;
    MatchRecord& record = matches_.back();
    // Awards are read from the growth of the running total: 0, then 5, then 12 gives awards of 5
    // and 7. Two awards within one frame show up as a single sum.
    if (match->earnedCoins != lastEarned_) {
      record.awards.push_back(match->earnedCoins - lastEarned_);
      lastEarned_ = match->earnedCoins;
    }
    // Every way back sets the flag; the stored balance is read once, then, if the panel collected.
    if (match->backToMenu && !settled_) {
      // Set whether or not the panel has collected, so this happens once per match. If it had not
      // collected by then, settledBalance stays empty.
      settled_ = true;
      const GameOverPanel* panel = GameOverPanel::Instance(world());
      if (panel && panel->settled()) record.settledBalance = match->GetOriginCoins();
    }
  }
  // Cleared before the walk, set by watchFighter() during it and read by trackPlay() afterwards;
  // the three steps must keep this order.
  hitPointsChanged_ = false;
  watch();
  // Comes after watch() because it may clear inPlay_. Hits and deaths found in the frame that ends
  // the match therefore still reach its record.
  if (match && inPlay_) trackPlay();
}

// Updates the play time and the longest stretch without a change. With a start at 10 s and changes
// at 14 s and 30 s, the stretch grows to one frame short of 16 s before the second change takes it
// back to 0, and the maximum keeps that peak.
void MatchStats::trackPlay() {
  const double now = world().clock().time();
  MatchRecord& record = matches_.back();
  if (hitPointsChanged_) lastHitPointChange_ = now;
  record.playSeconds = now - playStart_;
  record.longestStallSeconds = std::max(record.longestStallSeconds, now - lastHitPointChange_);
  const GameState* state = GameState::Instance(world());
  if (state && state->ended) {
    // From here on trackPlay() is no longer called for this match, which freezes its times, and
    // liveRecord() returns nullptr. Coin awards are still followed, since postLateUpdate() doesn't
    // ask for inPlay_ there.
    inPlay_ = false;
    record.ended = true;
  }
}

// Hits and deaths that fall before the first match or after the end of one get nullptr here, and
// so go only into the run's totals.
MatchRecord* MatchStats::liveRecord() { return match_ && inPlay_ && !matches_.empty() ? &matches_.back() : nullptr; }

void MatchStats::watch() {
  // Guns before their projectiles, projectiles before the blasts they set off, all of them before the
  // fighters whose hits they explain.
  watchGuns();
  watchShots();
  watchBlasts();
  for (RagdollCreature* creature : world().findAll<RagdollCreature>()) watchFighter(*creature);
  // Entries whose entity is gone are dropped last, once the fighters have used the tables for this
  // frame. This keeps the tables from growing with each projectile and blast of a long run.
  std::erase_if(fighters_, [](const auto& entry) { return !entry.second.entity; });
  std::erase_if(guns_, [](const auto& entry) { return !entry.second.entity; });
  std::erase_if(blasts_, [](const auto& entry) { return !entry.second.entity; });
  std::erase_if(shots_, [](const auto& entry) { return !entry.second.first; });
}

// Finds firing by comparing each gun's round count with that of the frame before. Inactive guns
// are included, so their baseline stays current too.
void MatchStats::watchGuns() {
  for (Sniper* gun : world().findAll<Sniper>(eng::Inactive::Include)) {
    auto [it, added] = guns_.try_emplace(gun->entity().serial());
    Watched& w = it->second;
    // A gun seen for the first time has no earlier count to compare with; this frame only sets its
    // baseline.
    if (added) w.entity.reset(&gun->entity());
    // The flag: the gun fired this frame.
    w.flag = !added && gun->ammo_num < w.last;
    // A fall from 6 to 4 adds two shots. A rising count leaves the flag off and simply becomes the
    // new baseline.
    if (w.flag) counts_.shots += w.last - gun->ammo_num;
    w.last = gun->ammo_num;
  }
}

// Works out who fired each projectile, once, in the frame it is first seen, and stores the answer
// for later blasts and touches. It needs the fired flags that watchGuns() has just set.
void MatchStats::watchShots() {
  for (SniperBullet* shot : world().findAll<SniperBullet>(eng::Inactive::Include)) {
    auto [it, added] = shots_.try_emplace(shot->entity().serial());
    if (!added) continue;
    it->second.first.reset(&shot->entity());
    // The gun that fired it: of its owner's guns (any gun, for an ownerless pellet) the one that fired
    // this frame, nearest the projectile's muzzle.
    const eng::Vec2 at = shot->transform().position().xy();
    const eng::Entity* owner = shot->_parent.get();
    const Sniper* best = nullptr;
    bool bestFired = false;
    float bestDistance = 0.0f;
    for (const auto& [serial, w] : guns_) {
      eng::Entity* e = w.entity.get();
      const Sniper* gun = e ? e->get<Sniper>() : nullptr;
      // With an owner, all guns under that owner's root are candidates, fired or not. Without one,
      // only guns that fired this frame are considered.
      if (!gun || (owner ? &e->rootEntity() != owner : !w.flag)) continue;
      // A gun without a start position is measured from its own entity instead.
      const eng::Entity* muzzle = gun->startPosition ? gun->startPosition.get() : e;
      const float distance = (muzzle->transform().position().xy() - at).length();
      // Having fired outweighs distance: a gun that fired 0.8 away beats an idle one 0.1 away.
      // Between two equal in that respect the nearer wins, and at the same distance the one
      // already found stays.
      if (best && (bestFired > w.flag || (bestFired == w.flag && distance >= bestDistance))) continue;
      best = gun;
      bestFired = w.flag;
      bestDistance = distance;
    }
    Source& source = it->second.second;
    source.weapon = best ? enumName(best->weaponKind) : UNKNOWN_WEAPON;
    // The attacker is kept as a root entity because recordKill() looks for the RagdollCreature
    // there. With no matching gun, the projectile's own parent stands in.
    source.attacker.reset(best ? &best->entity().rootEntity() : shot->_parent.get());
  }
}

// Counts each explosion once and notes what set it off. newBlasts_ is emptied first, so sourceOf()
// sees only the blasts of the current frame.
void MatchStats::watchBlasts() {
  newBlasts_.clear();
  for (BulletExplosion* blast : world().findAll<BulletExplosion>(eng::Inactive::Include)) {
    // An insertion that fails means the blast was counted in an earlier frame.
    if (!blasts_.try_emplace(blast->entity().serial(), Watched{eng::Ref<eng::Entity>(&blast->entity()), 0, false})
             .second)
      continue;
    ++counts_.explosions;
    // Begins as a barrel's blast and is changed only if an explosive projectile is close enough.
    Blast made{blast->transform().position().xy(), Source{BARREL_BLAST, {}}};
    float nearest = BLAST_SOURCE_DISTANCE;
    for (const auto& [serial, shot] : shots_) {
      const eng::Entity* e = shot.first.get();
      const SniperBullet* projectile = e ? e->get<SniperBullet>() : nullptr;
      if (!projectile || !projectile->bulletExplosion) continue;
      const float distance = (e->transform().position().xy() - made.at).length();
      // The limit shrinks with every match. Projectiles at 1.2 and 0.4 leave the one at 0.4 as the
      // source; a lone one at 2.0 is beyond 1.5, and the blast stays "Barrel". A distance of
      // exactly 1.5 still qualifies.
      if (distance > nearest) continue;
      nearest = distance;
      made.source = shot.second;
    }
    newBlasts_.push_back(std::move(made));
  }
}

void MatchStats::listenToTouches(RagdollCreature& creature) {
  // The listener captures the serial and not a reference to the map entry, since beginMatch() and
  // watch() may remove that entry while the listener is still attached.
  const std::uint64_t serial = creature.entity().serial();
  // The harmful touches the damage handling acts on: a weapon that is not harmless, not the fighter's own.
  creature.OnRagdollLimbCollisionEnter2D.addListener(
      [this, serial](RagdollLimb& limb, const eng::Contact& contact) {
        eng::Entity* other = contact.otherEntity;
        const IWeapon* weapon = other ? other->get<IWeapon>() : nullptr;
        if (!weapon || weapon->GetWeaponType() == WeaponType::Harmless) return;
        if (weapon->_GetParent() == &limb.entity().rootEntity()) return;
        // A later touch in the same frame replaces an earlier one. If the fighter is no longer in
        // the table, the touch is dropped.
        if (auto it = fighters_.find(serial); it != fighters_.end()) it->second.touchedBy.reset(other);
      },
      life_);
}

// Compares a fighter with its state in the frame before and turns the differences into hits and
// deaths. The first sight of a fighter only sets baselines and attaches listeners.
void MatchStats::watchFighter(RagdollCreature& creature) {
  auto [it, added] = fighters_.try_emplace(creature.entity().serial());
  WatchedFighter& w = it->second;
  Health* health = creature.entity().get<Health>();
  // A fighter without health reads as 0 every time, so it never shows a loss; its death is still
  // seen through isDead.
  const std::int32_t hp = health ? health->health : 0;
  if (added) {
    w.entity.reset(&creature.entity());
    // A networked fighter is known by its view id, the same in every participant's world (its owner's
    // nickname may reach a world after the fighter does).
    const NetworkView* view = creature.entity().get<NetworkView>();
    w.key = view && view->viewID != 0 ? "view " + std::to_string(view->viewID) : fighterName(world(), creature);
    // A fighter already dead when first seen is listed as dead but adds nothing to the death
    // count.
    if (creature.isDead) deathsSeen_.insert(w.key);
    if (health) {
      // A key seen before continues its existing list. The listener below shares ownership of the
      // list, so clearing the map at a new match can't leave it writing to freed memory.
      auto& history = hitPointHistory_[w.key];
      if (!history) history = std::make_shared<std::vector<std::int32_t>>();
      // Only the fighter's own values: another participant's local estimates are replaced by the owner's.
      health->changed.addListener(
          [kept = history](std::int32_t value, bool own) {
            if (own) kept->push_back(value);
          },
          life_);
    }
    listenToTouches(creature);
    w.last = hp;
    w.dead = creature.isDead;
    // With a limit of 2, computer fighters first seen in frames 1 and 2 of a match are its opening
    // line-up, and one that appears from frame 3 on counts as a respawn.
    if (creature.aiCont && framesInMatch_ > MATCH_SPAWN_FRAMES) ++counts_.respawns;
    return;
  }
  const bool lost = hp < w.last;
  const bool died = creature.isDead && !w.dead;
  if (died) deathsSeen_.insert(w.key);
  if (lost || died) {
    const Source source = sourceOf(w, centreOf(creature));
    // The hit goes first because recordHit() stores the time of the first hit. A fighter killed by
    // a single blow then finds that time and gets 0 s to kill.
    if (lost) recordHit(w, source, w.last - hp);
    // A death with no known cause in its own frame is credited to the last hit, for instance when
    // isDead turns true a frame after the final loss.
    if (died) recordKill(w, source.weapon == UNKNOWN_WEAPON && !w.lastHit.weapon.empty() ? w.lastHit : source);
  }
  // Gains count as well as losses here: healing also ends a stall, though it is no hit.
  if (hp != w.last) hitPointsChanged_ = true;
  w.last = hp;
  w.dead = creature.isDead;
  // A touch explains only the frame it was seen in. Left in place, it would take the credit for a
  // later blast, because sourceOf() prefers touches.
  w.touchedBy.reset();
}

MatchStats::Source MatchStats::sourceOf(WatchedFighter& fighter, eng::Vec2 centre) const {
  if (eng::Entity* touching = fighter.touchedBy.get()) return sourceOfTouch(*touching);
  // Nothing touched it: a blast of this frame, the nearest, hurt it.
  const Blast* nearest = nullptr;
  // No distance limit applies: with any new blast this frame, the nearest one is taken, however
  // far away.
  for (const Blast& blast : newBlasts_)
    if (!nearest || (blast.at - centre).lengthSquared() < (nearest->at - centre).lengthSquared()) nearest = &blast;
  return nearest ? nearest->source : Source{UNKNOWN_WEAPON, {}};
}

// A projectile gets the source found when it was fired, so its hit is filed under the gun's name
// and not the projectile's.
MatchStats::Source MatchStats::sourceOfTouch(eng::Entity& touching) const {
  if (auto shot = shots_.find(touching.serial()); shot != shots_.end()) return shot->second.second;
  // A blade is named like its weapon kind; a hazard by its tag (a scene names each spear apart).
  const IWeapon* weapon = touching.get<IWeapon>();
  std::string name = touching.name();
  // The tag has to be non-empty for name[0] below to be valid. A tag "spear" becomes "Spear".
  if (!touching.get<Sword>() && !touching.tag().empty()) {
    name = touching.tag();
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  // Something that touched without being an IWeapon gets no attacker, so its kills can't count as
  // a player's.
  return Source{name, eng::Ref<eng::Entity>(weapon ? weapon->_GetParent() : nullptr)};
}

// Files the loss under the weapon in the run's totals and, while a match is in play, in its record
// too, so the two sets of figures differ by what happened outside play.
void MatchStats::recordHit(WatchedFighter& fighter, const Source& source, std::int32_t lost) {
  const auto add = [&](WeaponTable& table) {
    WeaponFigures& f = table[source.weapon];
    ++f.hits;
    f.damage += lost;
  };
  ++counts_.hits;
  add(weapons_);
  if (MatchRecord* record = liveRecord()) {
    ++record->hits;
    add(record->weapons);
  }
  fighter.lastHit = source;
  // try_emplace leaves an existing time untouched, so later hits by the same weapon don't move the
  // start of the time to kill.
  fighter.firstHitAt.try_emplace(source.weapon, world().clock().time());
}

void MatchStats::recordKill(WatchedFighter& fighter, const Source& source) {
  const auto first = fighter.firstHitAt.find(source.weapon);
  // A first hit at 12.0 s and a death at 15.5 s give 3.5. A weapon with no recorded hit on this
  // fighter gives 0.0.
  const double seconds = first != fighter.firstHitAt.end() ? world().clock().time() - first->second : 0.0;
  const eng::Entity* attacker = source.attacker.get();
  const RagdollCreature* killer = attacker ? attacker->get<RagdollCreature>() : nullptr;
  // Requires an attacker other than the victim, so a player who dies by their own blast gets no
  // player kill.
  const bool byPlayer = killer && attacker != fighter.entity.get() && isOwnPlayer(*killer);
  const auto add = [&](WeaponTable& table) {
    WeaponFigures& f = table[source.weapon];
    ++f.kills;
    if (byPlayer) ++f.playerKills;
    f.secondsToKill.push_back(seconds);
  };
  ++counts_.deaths;
  add(weapons_);
  if (MatchRecord* record = liveRecord()) {
    ++record->deaths;
    add(record->weapons);
  }
}

// Fighters and coins are read from the world as it is now, while the records and counts are those
// gathered by the frames so far.
nlohmann::json MatchStats::report() const {
  if (matches_.empty()) return nullptr;
  nlohmann::json out;
  GamePlay* match = GamePlay::Instance(world());
  // The three coin keys exist only while there is a GamePlay, which is why scoreboard() asks for
  // "coins" before reading them.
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
  out["deathsSeen"] = deathsSeen_;
  nlohmann::json records = nlohmann::json::array();
  for (const MatchRecord& r : matches_) {
    nlohmann::json m;
    m["startBalance"] = r.startBalance;
    m["awards"] = r.awards;
    m["settledBalance"] = r.settledBalance ? nlohmann::json(*r.settledBalance) : nlohmann::json(nullptr);
    m["playSeconds"] = r.playSeconds;
    m["longestStallSeconds"] = r.longestStallSeconds;
    m["crate"] = r.crate.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.crate);
    m["ended"] = r.ended;
    m["hits"] = r.hits;
    m["deaths"] = r.deaths;
    m["weapons"] = weaponsEntry(r.weapons);
    records.push_back(std::move(m));
  }
  out["matches"] = std::move(records);
  out["counts"] = {{"shots", counts_.shots},
                   {"hits", counts_.hits},
                   {"explosions", counts_.explosions},
                   {"deaths", counts_.deaths},
                   {"respawns", counts_.respawns},
                   {"weapons", weaponsEntry(weapons_)}};
  return out;
}

std::vector<std::string> MatchStats::scoreboard() const {
  std::vector<std::string> lines;
  if (matches_.empty()) return lines;
  // Taking the live figures from report() keeps the printed summary and the JSON in step; a key
  // renamed there must be renamed here.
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
  // Dereferencing is valid because an empty matches_ has already returned. Among equal stalls the
  // earliest match is shown.
  const MatchRecord& worst = *std::max_element(matches_.begin(), matches_.end(), [](const auto& a, const auto& b) {
    return a.longestStallSeconds < b.longestStallSeconds;
  });
  char stall[96];
  std::snprintf(stall, sizeof stall, "longest stall %.1f s without a change of hit points (in %.1f s of play)",
                worst.longestStallSeconds, worst.playSeconds);
  lines.push_back(stall);
  std::string kills;
  // Weapons that hit without killing are passed over; with no kills at all the whole line is left
  // out.
  for (const auto& [name, f] : weapons_)
    if (f.kills > 0) kills += (kills.empty() ? "kills by weapon: " : ", ") + name + " " + std::to_string(f.kills);
  if (!kills.empty()) lines.push_back(kills);
  for (const auto& f : r["fighters"]) {
    std::string line = "  " + f["name"].get<std::string>() + (f["aiCont"].get<bool>() ? "" : " (player)");
    // The null values written by fighterEntry() are tested before get<>, which would throw on
    // them. Each missing value just shortens the line.
    line += f["hitPoints"].is_null() ? "" : ": " + std::to_string(f["hitPoints"].get<int>()) + " HP";
    if (f["isDead"].get<bool>()) line += ", dead";
    if (!f["weapon"].is_null()) line += ", " + f["weapon"].get<std::string>();
    if (!f["ammo"].is_null()) line += " (" + std::to_string(f["ammo"].get<int>()) + " rounds)";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace ff
