#pragma once
// What the browser's page may ask the running game (the web build only): the scene, the coin balance and
// the controls on the screen with their rectangles, so that the page's tests press real controls where a
// player would.

namespace eng {
class World;
}  // namespace eng

namespace ff {

/// The world the page's questions are about, for as long as it lives (nullptr: none).
void answerPageAbout(eng::World* world);

}  // namespace ff
