#pragma once
// What the browser's page may ask the running game (the web build only): the scene, the coin balance and
// the controls on the screen with their rectangles, so that the page's tests press real controls where a
// player would; and the match's fighters as the --report file tells them, so that a test compares the
// page's view of an online match with the other games'.

#include <string>

namespace eng {
class World;
}  // namespace eng

namespace ff {

/// The world the page's questions are about, for as long as it lives (nullptr: none).
void answerPageAbout(eng::World* world);

/// The answer, as JSON: "scene" (the active scene's name), "coins" (the stored balance), "screen" (the
/// UI's size in pixels) and "controls", the buttons and toggles the focus can go to, each with its
/// entity's "name", its rectangle on the screen ("x", "y" top left, "w", "h"; pixels, y down) and whether
/// a click at its centre reaches it ("reaches"); and "sticks", the on-screen sticks shown, each with its
/// "name", rectangle, whether a finger holds it ("touch") and its deflection ("move", x and y).
std::string describeForPage(eng::World& world);

/// The match as the run's report tells it, its part that games compare, as JSON: "fighters" (each one's
/// "name", "mine", "dropped", "hitPoints" and "isDead"), "hitPointHistory" and "deathsSeen"; "{}" when no
/// match was recorded (the match's record is kept with --autoplay or --report).
std::string reportForPage(eng::World& world);

}  // namespace ff
