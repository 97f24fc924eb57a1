#pragma once
// Scripted clicks on the shipped menu for a headless run of the game: where a button of "StartScene"
// sits on a 1280×720 screen, laid out as the run will lay it out, and a click there as script events.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"

namespace fftest {

inline constexpr int WIDTH = 1280, HEIGHT = 720;

/// Screen pixels of the centre of the menu entity at `path`.
inline eng::Vec2 menuPoint(const std::string& path) {
  eng::World world;
  world.ui().setScreenSize(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
  EXPECT_TRUE(world.scenes().loadSceneNow("StartScene"));
  world.frame(1.0f / 60.0f);
  eng::Entity* e = nullptr;
  for (eng::Entity* root : world.roots())
    root->walk(eng::Inactive::Include, [&](const eng::Entity& at) {
      if (at.path() == path) e = const_cast<eng::Entity*>(&at);
      return !e;
    });
  EXPECT_NE(e, nullptr) << path;
  // A button on a hidden panel is laid out as the panel is when it opens.
  for (eng::Entity* up = e; up; up = up->parentEntity()) up->setActive(true);
  world.frame(1.0f / 60.0f);
  const eng::UiRect* rect = e ? e->get<eng::UiRect>() : nullptr;
  return rect ? rect->screenRect().center() : eng::Vec2{};
}

/// A press and release at `at`, `t` seconds into the run.
inline nlohmann::json click(float t, eng::Vec2 at) {
  return nlohmann::json::array({{{"t", t}, {"type", "pointer"}, {"x", at.x}, {"y", at.y}, {"down", true}},
                                {{"t", t + 0.05f}, {"type", "pointer"}, {"x", at.x}, {"y", at.y}, {"down", false}}});
}

}  // namespace fftest
