/*
 * Answers a web page's questions about the running game with JSON text. Start-up hands over the
 * world once; after that the exported functions build a new answer from it on each call, either
 * the screen's controls and sticks or a cut-down form of the match statistics. The two builders
 * take the world as a parameter and need no browser.
 */
#include "app/web_page.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/match_stats.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "control/simple_touch_controller.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "match/stored_keys.h"

namespace ff {
namespace {

// Not owned. Null until answerPageAbout is called, and the exported functions then answer "{}".
eng::World* gWorld = nullptr;

}  // namespace

std::string describeForPage(eng::World& world) {
  nlohmann::json out;
  out["scene"] = world.scenes().activeScene().name;
  out["coins"] = world.settings().getInt(PLAYER_COIN_KEY, 0);
  out["screen"] = {world.ui().screenSize().x, world.ui().screenSize().y};
  nlohmann::json controls = nlohmann::json::array();
  for (const eng::FocusCandidate& c : world.ui().focusCandidates()) {
    if (!c.entity) continue;
    // Corners become origin and size: min (100, 40) and max (180, 70) give x 100, y 40, w 80, h
    // 30.
    controls.push_back({{"name", c.entity->name()},
                        {"x", c.rect.min.x},
                        {"y", c.rect.min.y},
                        {"w", c.rect.max.x - c.rect.min.x},
                        {"h", c.rect.max.y - c.rect.min.y},
                        {"reaches", world.ui().clickReaches(*c.entity)}});
  }
  out["controls"] = std::move(controls);
  nlohmann::json sticks = nlohmann::json::array();
  for (const SimpleTouchController* stick : world.findAll<SimpleTouchController>()) {
    const eng::UiRect* rect = stick->entity().get<eng::UiRect>();
    // A stick without a UiRect has no place to report, and an inactive one is left out.
    if (!rect || !stick->entity().activeInHierarchy()) continue;
    const eng::Bounds at = rect->screenRect();
    sticks.push_back({{"name", stick->entity().name()},
                      {"x", at.min.x},
                      {"y", at.min.y},
                      {"w", at.max.x - at.min.x},
                      {"h", at.max.y - at.min.y},
                      {"touch", stick->touchPresent},
                      {"move", {stick->movementVector.x, stick->movementVector.y}}});
  }
  out["sticks"] = std::move(sticks);
  return out.dump();
}

std::string reportForPage(eng::World& world) {
  const MatchStats* stats = world.findSystem<MatchStats>();
  const nlohmann::json match = stats ? stats->report() : nlohmann::json();
  // Without a MatchStats system the value is JSON null, so this test also covers that case.
  if (!match.is_object()) return "{}";
  nlohmann::json fighters = nlohmann::json::array();
  // The match is const, and nlohmann's const operator[] requires the key to exist:
  // MatchStats::report must keep writing each key read here and below.
  for (const nlohmann::json& f : match["fighters"]) {
    nlohmann::json kept;
    for (const char* key : {"name", "mine", "dropped", "hitPoints", "isDead"}) kept[key] = f[key];
    fighters.push_back(std::move(kept));
  }
  nlohmann::json out;
  out["fighters"] = std::move(fighters);
  out["hitPointHistory"] = match["hitPointHistory"];
  out["deathsSeen"] = match["deathsSeen"];
  return out.dump();
}

void answerPageAbout(eng::World* world) { gWorld = world; }

}  // namespace ff

#ifdef __EMSCRIPTEN__
/// The game's state as JSON (valid until the next call); "{}" before the game has started.
extern "C" EMSCRIPTEN_KEEPALIVE const char* flopfight_probe() {
  // Static, so that the returned pointer outlives the call; flopfight_report has its own string,
  // so neither answer overwrites the other.
  static std::string answer;
  answer = ff::gWorld ? ff::describeForPage(*ff::gWorld) : std::string("{}");
  return answer.c_str();
}

/// The match's fighters as the report tells them (valid until the next call); "{}" before a match.
extern "C" EMSCRIPTEN_KEEPALIVE const char* flopfight_report() {
  static std::string answer;
  answer = ff::gWorld ? ff::reportForPage(*ff::gWorld) : std::string("{}");
  return answer.c_str();
}

/// What SIGUSR1 does natively: the --autoplay bot lets go of the controls and plays no more in a match.
extern "C" EMSCRIPTEN_KEEPALIVE void flopfight_hold_still() { ff::Autoplay::holdStill(); }
#endif
