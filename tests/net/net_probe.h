#pragma once
// A networked test object: remote-call handlers with either sender rule that record their runs, a
// stream of one float and one int, and a scratch assets folder with a template carrying it (a root view
// and a child view) and two small scenes.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "support/temp_dir.h"

namespace fftest {

class NetProbe : public eng::Component, public ff::StreamObserved {
 public:
  std::vector<std::string> runs;
  /// The owner's state; a copy's last received one.
  float level = 0.0f;
  std::int32_t count = 0;
  int statesRead = 0;
  int statesWritten = 0;

  void RPC_Set(std::int32_t n) { runs.push_back("Set:" + std::to_string(n)); }
  void RPC_Touch() { runs.push_back("Touch"); }
  void RPC_Shared() { runs.push_back("Shared"); }

  void writeStream(ff::RpcArgs& out) override {
    ++statesWritten;
    out.emplace_back(level);
    out.emplace_back(count);
  }
  bool readStream(const ff::RpcArgs& in, std::size_t& at, bool apply) override {
    float l = 0.0f;
    std::int32_t c = 0;
    if (!ff::rpcArg(in, at, l) || !ff::rpcArg(in, at + 1, c)) return false;
    at += 2;
    if (apply) {
      level = l;
      count = c;
      ++statesRead;
    }
    return true;
  }
};

inline const eng::ComponentRegistration<NetProbe> netProbeRegistration("TestNetProbe", [](auto& type) {
  type.field("level", &NetProbe::level)
      .rpc("RPC_Set", &NetProbe::RPC_Set)
      .rpc("RPC_Shared", &NetProbe::RPC_Shared)
      .rpc("RPC_Touch", &NetProbe::RPC_Touch, eng::RpcFrom::Anyone);
});

// The probe may be spawned by others, and the two scenes loaded through the room, in every test world.
inline const ff::NetworkedTemplateDeclaration netProbeTemplate("Net/Probe");
inline const ff::RoomSceneDeclaration lobbyScene("Lobby");
inline const ff::RoomSceneDeclaration arenaScene("Arena");

/// An assets folder with "Net/Probe" (a root with a NetworkView and a NetProbe, a child "Arm" with a
/// NetworkView of its own), "Net/Plain" (no view) and the scenes "Lobby" and "Arena" in the build list.
class NetAssets {
 public:
  NetAssets() {
    dir.write("templates/Net/Probe.json", R"({"name": "Probe", "components": [
        {"type": "NetworkView"}, {"type": "TestNetProbe"}],
      "children": [{"name": "Arm", "components": [{"type": "NetworkView"}]}]})");
    dir.write("templates/Net/Plain.json", R"({"name": "Plain"})");
    dir.write("scenes/Lobby.json", R"({"name": "Lobby", "entities": [{"name": "LobbySign"}]})");
    dir.write("scenes/Arena.json", R"({"name": "Arena", "entities": [{"name": "ArenaFloor"}]})");
    dir.write("scenes/build.json", R"({"scenes": ["Lobby", "Arena"]})");
  }
  eng::WorldConfig config() const {
    eng::WorldConfig c;
    c.assetsDir = dir.path();
    return c;
  }
  TempDir dir;
};

}  // namespace fftest
