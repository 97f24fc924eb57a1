// The menu's published instance.

#include "match/menu_link.h"

#include "engine/core/world.h"

namespace ff {

MenuLink* MenuLink::Instance(eng::World& world) { return world.instance<MenuLink>(); }

void MenuLink::publishMenu() { world().setInstance<MenuLink>(this); }

}  // namespace ff
