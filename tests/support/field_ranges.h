#pragma once
// The one check of a component's numeric fields as data gives them: a component object placed on a
// scene's only entity is refused naming the field and the expectation, or loads when none is expected.

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace fftest {

struct FieldRangeCase {
  const char* label;
  const char* component;  // a component object
  const char* field;      // the refused field (its path below the component); empty: the component loads
  const char* expected;
};
FFTEST_PRINTS_AS_LABEL(FieldRangeCase)

inline void expectFieldRange(const FieldRangeCase& c) {
  TempDir dir;
  dir.write("scenes/S.json", std::string(R"({"entities": [{"name": "A", "components": [)") + c.component + "]}]}");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  eng::log::Capture capture;
  bool loaded = world.scenes().loadSceneNow("S");
  if (!*c.expected) {
    EXPECT_TRUE(loaded) << capture.text();
    return;
  }
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(capture.contains(dir.file("scenes/S.json") + ": /entities/0/components/0" + c.field + ": " + c.expected))
      << capture.text();
}

}  // namespace fftest
