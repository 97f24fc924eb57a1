#pragma once
// What a run's matches did, for the report and the summary: each match's start balance, coin awards,
// settlement, and counts of shots (rounds leaving the firearms), hits (hit points lost), explosions,
// deaths and respawns of computer fighters. It watches from outside after every frame, so the game's
// components carry no counters of their own; it is installed only when a run asks for it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ref.h"
#include "engine/core/world_system.h"

namespace eng {
class Component;
class Entity;
}  // namespace eng

namespace ff {

class GamePlay;
class RagdollCreature;

struct MatchRecord {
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
  void beginMatch(GamePlay& match);
  /// One walk over the world's components: fighters' hit points, deaths and who came back, rounds
  /// fired, explosions made.
  void watch();
  void watchFighter(RagdollCreature& creature);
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
  std::map<std::uint64_t, Watched> fighters_, guns_, blasts_;
  // Every value each fighter's hit points were set to here since this world first saw it, by view id
  // (by name offline); kept when the fighter goes, so that participants' runs can be compared after the match.
  std::map<std::string, std::shared_ptr<std::vector<std::int32_t>>> hitPointHistory_;
  // Ends the fighters' listeners with this system.
  std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

/// Seconds of a match after which a computer fighter that appears counts as one brought back.
inline constexpr int MATCH_SPAWN_FRAMES = 2;

}  // namespace ff
