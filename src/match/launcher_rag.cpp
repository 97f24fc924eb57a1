// The launcher's single instance and its start request.

#include "match/launcher_rag.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace ff {

namespace {

const eng::ComponentRegistration<Launcher_Rag> registration("Launcher_Rag", [](eng::TypeBuilder<Launcher_Rag>& type) {
  type.op("Connect", &Launcher_Rag::Connect);
});

}  // namespace

Launcher_Rag* Launcher_Rag::Instance(eng::World& world) { return world.instance<Launcher_Rag>(); }

void Launcher_Rag::awake() { world().setInstance<Launcher_Rag>(this); }

void Launcher_Rag::Connect() {
  isConnecting = true;
  eng::log::info("Launcher_Rag: a match start was asked for");
}

}  // namespace ff
