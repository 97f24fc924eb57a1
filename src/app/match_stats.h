#pragma once
// What a run's matches did, for the report, the summary and the balance lab: each match's crate, start
// balance, coin awards, settlement, and counts of shots (rounds leaving the firearms), hits (hit points
// lost), explosions, deaths and respawns of computer fighters, and per weapon the hits, damage and kills
// it made and how long each kill took. It watches from outside after every frame, so the game's
// components carry no counters of their own; it is installed only when a run asks for it.

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world_system.h"

namespace eng {
class Component;
class Entity;
}  // namespace eng

namespace ff {

class GamePlay;
class RagdollCreature;

/// What one weapon (or hazard) did: named by the weapon kind for the eight weapons ("HandGun", "Sword"),
/// by the hazard's tag for the others ("Spear"; "Barrel" for a blast no projectile set off), "Other"
/// when nothing that touched the fighter or went off near it is known.
struct WeaponFigures {
  /// Changes that lowered a fighter's hit points, and the hit points they took.
  std::int64_t hits = 0;
  std::int64_t damage = 0;
  /// Deaths it dealt; of those, the ones made by this game's own player.
  std::int64_t kills = 0;
  std::int64_t playerKills = 0;
  /// Per kill, game seconds from the victim's first hit by this weapon in that life to its death.
  std::vector<double> secondsToKill;
};
using WeaponTable = std::map<std::string, WeaponFigures>;

/// The name of the hits and kills nothing known explains.
inline constexpr const char* UNKNOWN_WEAPON = "Other";
/// The name of a blast that no projectile set off (a barrel's).
inline constexpr const char* BARREL_BLAST = "Barrel";

struct MatchRecord {
  /// The crate whose weapons the match was played with ("Standard", "Epic", "Destruction", "Death").
  std::string crate;
  /// The stored balance when the match began.
  std::int32_t startBalance = 0;
  /// Every coin award, in order.
  std::vector<std::int32_t> awards;
  /// The stored balance once the match's coins were collected; nothing when they never were.
  std::optional<std::int32_t> settledBalance;
  /// Game seconds the match was in play: from its start until the local player's match ended (or now).
  double playSeconds = 0.0;
  /// The longest stretch of those, in game seconds, in which no fighter's hit points changed.
  double longestStallSeconds = 0.0;
  /// The local player's match ended (its death) before the run did.
  bool ended = false;
  /// Hits (hit-point losses) and deaths of every fighter while the match was in play.
  std::int64_t hits = 0;
  std::int64_t deaths = 0;
  /// The same, per weapon.
  WeaponTable weapons;
};

struct MatchCounts {
  std::int64_t shots = 0;
  std::int64_t hits = 0;
  std::int64_t explosions = 0;
  std::int64_t deaths = 0;
  std::int64_t respawns = 0;
};

class MatchStats : public eng::WorldSystem {
 public:
  explicit MatchStats(eng::World& world);

  const std::vector<MatchRecord>& matches() const { return matches_; }
  const MatchCounts& counts() const { return counts_; }
  /// Every hit and kill of the run by weapon, inside matches or not.
  const WeaponTable& weapons() const { return weapons_; }

  /// The "match" part of the report: the live match's coins and fighters, every match's record and the
  /// counts. Null when no match ran.
  nlohmann::json report() const;
  /// Lines of a scoreboard for the summary; empty when no match ran.
  std::vector<std::string> scoreboard() const;

  void postLateUpdate() override;

 private:
  struct Watched {
    eng::Ref<eng::Entity> entity;
    std::int32_t last = 0;
    bool flag = false;
  };
  /// Who dealt a hit: the weapon's name and the root of the fighter that used it (none for hazards).
  struct Source {
    std::string weapon;
    eng::Ref<eng::Entity> attacker;
  };
  struct WatchedFighter {
    eng::Ref<eng::Entity> entity;
    std::int32_t last = 0;
    bool dead = false;
    /// Its key in hitPointHistory_ and deathsSeen_.
    std::string key;
    /// The harmful thing that last touched a limb this frame (a blade, a projectile, a hazard).
    eng::Ref<eng::Entity> touchedBy;
    /// The source of its last hit, and the game time of its first hit by each weapon in this life.
    Source lastHit;
    std::map<std::string, double> firstHitAt;
  };
  struct Blast {
    eng::Vec2 at;
    Source source;
  };
  void beginMatch(GamePlay& match);
  /// One walk over the world's components: rounds fired and the projectiles they made, explosions made,
  /// fighters' hit points, deaths and who came back.
  void watch();
  void watchGuns();
  void watchShots();
  void watchBlasts();
  void watchFighter(RagdollCreature& creature);
  void listenToTouches(RagdollCreature& creature);
  /// Who dealt this frame's change of a fighter's hit points or its death.
  Source sourceOf(WatchedFighter& fighter, eng::Vec2 centre) const;
  Source sourceOfTouch(eng::Entity& touching) const;
  void recordHit(WatchedFighter& fighter, const Source& source, std::int32_t lost);
  void recordKill(WatchedFighter& fighter, const Source& source);
  /// The match's record while it is in play, else nullptr.
  MatchRecord* liveRecord();
  /// How long the match has been in play and its longest stretch without a change of hit points.
  void trackPlay();

  std::vector<MatchRecord> matches_;
  MatchCounts counts_;
  eng::Ref<eng::Component> match_;
  std::int32_t lastEarned_ = 0;
  bool settled_ = false;
  int framesInMatch_ = 0;
  /// Game time the match began and of its last change of hit points; whether it is still in play.
  double playStart_ = 0.0;
  double lastHitPointChange_ = 0.0;
  bool inPlay_ = false;
  bool hitPointsChanged_ = false;
  // Keyed by the watched entity's serial: hit points and death of fighters, rounds of firearms,
  // explosions already counted.
  std::map<std::uint64_t, WatchedFighter> fighters_;
  std::map<std::uint64_t, Watched> guns_, blasts_;
  // Projectiles by serial, with the gun that fired them; this frame's new explosions.
  std::map<std::uint64_t, std::pair<eng::Ref<eng::Entity>, Source>> shots_;
  std::vector<Blast> newBlasts_;
  WeaponTable weapons_;
  // Every value each fighter's hit points were set to here since this world first saw it, by view id
  // (by name offline); kept when the fighter goes, so that participants' runs can be compared after the match.
  std::map<std::string, std::shared_ptr<std::vector<std::int32_t>>> hitPointHistory_;
  // The fighters (keyed as above) this world saw dead, so that a copy's death can be held to its owner's.
  std::set<std::string> deathsSeen_;
  // Ends the fighters' listeners with this system.
  std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

/// Seconds of a match after which a computer fighter that appears counts as one brought back.
inline constexpr int MATCH_SPAWN_FRAMES = 2;

}  // namespace ff
