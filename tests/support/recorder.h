#pragma once
// Test components that write what happens to them into a shared marker list.

#include <string>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace fftest {

using Markers = std::vector<std::string>;

class Recorder : public eng::Component {
 public:
  Markers* out = nullptr;
  std::string label = "r";
  int value = 0;
  float speed = 0.0f;
  eng::Ref<eng::Entity> target;
  eng::Ref<Recorder> peer;

  void mark(const std::string& what) {
    if (out) out->push_back(label + ":" + what);
  }
  void ping() { mark("ping"); }
  void setFlag(bool on) { mark(on ? "flag-on" : "flag-off"); }

 protected:
  void awake() override { mark("awake"); }
  void onEnable() override { mark("enable"); }
  void start() override { mark("start"); }
  void fixedUpdate() override { mark("fixed"); }
  void update() override { mark("update"); }
  void lateUpdate() override { mark("late"); }
  void onDisable() override { mark("disable"); }
  void onDestroy() override { mark("destroy"); }
};

// Inline: one registration however many test files include this.
inline const eng::ComponentRegistration<Recorder> recorderRegistration("TestRecorder", [](auto& type) {
  type.field("label", &Recorder::label)
      .field("value", &Recorder::value)
      .field("speed", &Recorder::speed)
      .field("target", &Recorder::target)
      .field("peer", &Recorder::peer)
      .op("Ping", &Recorder::ping)
      .op("SetFlag", &Recorder::setFlag);
});

/// Points every Recorder of the world at `out`.
inline void attachMarkers(eng::World& world, Markers& out) {
  for (Recorder* r : world.findAll<Recorder>(eng::Inactive::Include)) r->out = &out;
}

}  // namespace fftest
