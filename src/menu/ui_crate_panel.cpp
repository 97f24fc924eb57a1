// Opening a crate: the draw, the price, the opening panel's reveal and its loading bar.

#include "menu/ui_crate_panel.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"
#include "match/game_manager.h"
#include "match/launcher_rag.h"
#include "match/menu_link.h"
#include "match/stored_keys.h"
#include "menu/ad_display.h"
#include "menu/screen_fit.h"
#include "platform/multiplayer.h"

namespace ff {

namespace {

// Returns an empty string when the panel is valid. Both lists are indexed by item code minus one,
// so more than CRATE_SLOT_COUNT entries could not be reached by a code in 1..8. Shorter lists
// pass, because reveal and drawPicture check the index again before using it.
std::string checkSlots(const UICratePanel& panel) {
  if (panel.ChestItems.size() > CRATE_SLOT_COUNT)
    return "ChestItems has " + std::to_string(panel.ChestItems.size()) + " slots; expected at most " +
           std::to_string(CRATE_SLOT_COUNT) + " (one per item code)";
  if (panel.weaponTemplates.size() > CRATE_SLOT_COUNT)
    return "weaponTemplates has " + std::to_string(panel.weaponTemplates.size()) + " entries; expected at most " +
           std::to_string(CRATE_SLOT_COUNT) + " (one per item code)";
  return {};
}

const eng::ComponentRegistration<UICratePanel> registration("UICratePanel", [](eng::TypeBuilder<UICratePanel>& type) {
  type.field("CrateOpenPanel", &UICratePanel::CrateOpenPanel)
      .field("loadBar", &UICratePanel::loadBar)
      .field("time", &UICratePanel::time, eng::Range::between(0.0, 1.0))
      .field("type", &UICratePanel::type)
      .field("ChestItems", &UICratePanel::ChestItems)
      .field("weaponTemplates", &UICratePanel::weaponTemplates)
      .field("pictureScale", &UICratePanel::pictureScale, eng::Range::above(0.0))
      .field("UI1", &UICratePanel::UI1)
      .field("UI2", &UICratePanel::UI2)
      .field("UI3", &UICratePanel::UI3)
      .check(&checkSlots)
      .op("OpenGame", &UICratePanel::OpenGame)
      .op("ClosePanel", &UICratePanel::ClosePanel);
});

constexpr ScreenFit CRATE_PANEL_FIT{1.1f, 1.1f};

// The fallback after the switch is reached only by a value outside the four enumerators. The name
// becomes part of the purchase's label in pay.
const char* crateName(CrateType type) {
  switch (type) {
    case CrateType::Standard:
      return "Standard";
    case CrateType::Epic:
      return "Epic";
    case CrateType::Destruction:
      return "Destruction";
    case CrateType::Death:
      return "Death";
  }
  return "unknown";
}

/// Share of its icon a weapon picture may fill.
constexpr float PICTURE_FILL = 0.85f;

/// One shape of a weapon's drawing, world units about the weapon's origin.
struct Shape {
  eng::Bounds box;
  eng::Color color;
  bool round = false;
};

// Reads one Shape per sprite, in the order getAll gives them; drawWeaponPicture creates its parts
// in that same order.
std::vector<Shape> weaponShapes(const eng::Entity& weapon) {
  std::vector<Shape> out;
  for (const eng::SpriteRenderer* sprite : weapon.getAll<eng::SpriteRenderer>()) {
    eng::Vec2 centre = sprite->offset;
    eng::Vec2 size = sprite->size;
    const bool round = sprite->shape == eng::SpriteShape::Circle;
    // A circle is measured by its radius and its own size is ignored: radius 0.5 gives a box of 1
    // by 1.
    if (round) size = {sprite->radius * 2.0f, sprite->radius * 2.0f};
    if (sprite->followCollider)
      if (const auto* box = weapon.get<eng::BoxCollider>()) {
        // The collider replaces both centre and size, even those just worked out for a circle.
        centre = box->offset();
        size = box->size();
      }
    // Turns centre and size into corners: centre (1, 0) with size (2, 4) gives min (0, -2) and max
    // (2, 2).
    out.push_back({{{centre.x - size.x / 2, centre.y - size.y / 2}, {centre.x + size.x / 2, centre.y + size.y / 2}},
                   sprite->color,
                   round});
  }
  return out;
}

}  // namespace

// The earlier picture goes first, so a weapon without shapes leaves the icon with no picture and
// returns nullptr. The shapes are measured together, scaled to the icon and then placed about
// their common middle.
eng::Entity* drawWeaponPicture(eng::World& world, const eng::Template& weapon, eng::Entity& icon,
                               float pixelsPerUnit) {
  for (eng::Transform* child : icon.transform().children())
    if (child->entity().name() == WEAPON_PICTURE_NAME) world.destroy(child->entity());
  // A copy of the weapon under a switched-off holder is read for its shapes and never runs.
  eng::Entity& holder = world.create("WeaponModel", &icon);
  // Must come before the spawn below: the model has to arrive under an inactive parent to stay
  // asleep.
  holder.setActive(false);
  eng::Entity* model = world.spawnUnder(weapon, holder);
  std::vector<Shape> shapes = model ? weaponShapes(*model) : std::vector<Shape>{};
  // The shapes hold plain values copied from the sprites, so nothing below refers to the model any
  // more.
  world.destroy(holder);
  if (shapes.empty()) return nullptr;

  // Starts from the first shape rather than an empty box, which would pull the weapon's origin
  // into the bounds: a weapon spanning x 2 to 3 would then measure 3 wide instead of 1.
  eng::Bounds all = shapes.front().box;
  for (const Shape& s : shapes) {
    all.min = {std::min(all.min.x, s.box.min.x), std::min(all.min.y, s.box.min.y)};
    all.max = {std::max(all.max.x, s.box.max.x), std::max(all.max.y, s.box.max.y)};
  }
  // Blades are drawn upright in the hand; the picture lays every weapon flat, muzzle or tip to the right.
  const bool upright = all.size().y > all.size().x;
  // Small weapons draw at the given scale; a long one is made to fit its icon.
  if (const auto* iconRect = icon.get<eng::UiRect>()) {
    // An icon of 200 by 100 leaves 170 by 85. A weapon 1 long and 0.1 thick, asked for at 320, is
    // limited to 170 by its length; its thickness would allow 850. The scale is only ever lowered,
    // and a zero extent on either side skips its limit, which also avoids dividing by zero.
    const eng::Vec2 room = iconRect->sizeOffset * PICTURE_FILL;
    const float length = std::max(all.size().x, all.size().y), thickness = std::min(all.size().x, all.size().y);
    if (length > 0.0f && room.x > 0.0f) pixelsPerUnit = std::min(pixelsPerUnit, room.x / length);
    if (thickness > 0.0f && room.y > 0.0f) pixelsPerUnit = std::min(pixelsPerUnit, room.y / thickness);
  }
  auto flat = [&](eng::Vec2 p) { return upright ? eng::Vec2{-p.y, p.x} : p; };
  const eng::Vec2 middle = flat(all.center());

  eng::Entity& picture = world.create(WEAPON_PICTURE_NAME, &icon);
  picture.add<eng::UiRect>();
  for (const Shape& s : shapes) {
    eng::Entity& part = world.create("Part", &picture);
    auto& rect = part.add<eng::UiRect>();
    // A quarter turn swaps width and height; extents carry no sign, so they are swapped directly
    // instead of going through flat.
    const eng::Vec2 size = upright ? eng::Vec2{s.box.size().y, s.box.size().x} : s.box.size();
    const eng::Vec2 at = flat(s.box.center());
    // Subtracting the common middle centres the whole weapon on the icon while keeping the shapes'
    // places relative to each other.
    rect.anchoredPosition = {(at.x - middle.x) * pixelsPerUnit, (at.y - middle.y) * pixelsPerUnit};
    rect.sizeOffset = {size.x * pixelsPerUnit, size.y * pixelsPerUnit};
    auto& image = part.add<eng::Image>();
    image.color = s.color;
    image.round = s.round;
    // Keeps the parts from catching pointer input meant for the controls around them.
    image.raycastTarget = false;
  }
  return &picture;
}

// Activating the panel runs its onEnable, which reads the game state's items, so these must be in
// place before the call. False also covers a null panel, and tells the caller to connect the
// launcher itself.
bool openCratePanel(eng::Entity* opening) {
  if (!opening) return false;
  opening->setActive(true);
  // Only an opening panel (one with a loading bar) holds a reveal and starts the match after it.
  const UICratePanel* panel = opening->get<UICratePanel>();
  return panel && panel->loadBar;
}

// Epic costs 0 coins because its price is the video. The callers here read an empty result as 0.
std::optional<std::int32_t> crateCoinPrice(CrateType type) {
  switch (type) {
    case CrateType::Standard:
    case CrateType::Epic:
      return 0;
    case CrateType::Destruction:
      return DESTRUCTION_CRATE_PRICE;
    case CrateType::Death:
      return DEATH_CRATE_PRICE;
  }
  return std::nullopt;
}

// Works on a copy, so the game state's list is not used up. From {1, 1, 2} with count 2, code 1 is
// drawn first with a chance of 2 in 3; both its copies then leave, and the second draw must give
// 2. Each pass removes at least one entry, so the loop ends.
ItemList drawDistinct(const ItemList& pool, std::size_t count, eng::Random& random) {
  ItemList left = pool;
  ItemList drawn;
  while (drawn.size() < count && !left.empty()) {
    // Copied by value: a reference into `left` would change under std::erase while it compares.
    // The index relies on range leaving out its upper bound.
    const ItemByte code = left[static_cast<std::size_t>(random.range(0, static_cast<int>(left.size())))];
    drawn.push_back(code);
    std::erase(left, code);
  }
  return drawn;
}

ItemList crateDraw(CrateType type, const Game_Manager& state, eng::Random& random) {
  const std::size_t count = crateItemCount(type).value_or(0);
  switch (type) {
    case CrateType::Standard: {
      // Limits the copy to what the list holds, so a short list does not read past its end. Unlike
      // the other crates, repeated codes are kept.
      const std::size_t n = std::min(count, state.standardItems.size());
      return ItemList(state.standardItems.begin(), state.standardItems.begin() + static_cast<std::ptrdiff_t>(n));
    }
    case CrateType::Epic:
      return drawDistinct(state.epicItems, count, random);
    case CrateType::Destruction:
      return drawDistinct(state.destructionItems, count, random);
    case CrateType::Death:
      return drawDistinct(state.deathItems, count, random);
  }
  return {};
}

void moveToFirstSibling(eng::Transform& t) {
  eng::Transform* parent = t.parent();
  if (!parent || !parent->entity().activeInHierarchy()) return;
  // The transform keeps children in the order they joined and offers no other order: every other
  // sibling joins again, in its order, so that `t` leads.
  std::vector<eng::Transform*> others;
  // Collected into a separate list first, because setParent changes the children being walked.
  // With children A, B, t, C, the others rejoin as A, B, C behind t, giving t, A, B, C.
  for (eng::Transform* sibling : parent->children())
    if (sibling != &t) others.push_back(sibling);
  for (eng::Transform* sibling : others) {
    sibling->setParent(nullptr, false);
    sibling->setParent(parent, false);
  }
}

void connectLauncher(eng::World& world) {
  if (Launcher_Rag* launcher = Launcher_Rag::Instance(world))
    launcher->Connect();
  else
    eng::log::warning("UICratePanel: no launcher in the scene; the match cannot start");
}

void UICratePanel::awake() {
  // All three blocks or none: with one unset, the panel keeps its layout from the scene.
  if (!UI1 || !UI2 || !UI3) return;
  for (eng::Ref<eng::UiRect>* block : {&UI1, &UI2, &UI3}) fitToScreen(*this, block->get(), CRATE_PANEL_FIT);
}

void UICratePanel::ClosePanel() { entity().setActive(false); }

// A crate without a coin price succeeds here without storing anything; OpenGame stores the free
// one's items and the video's callback stores the Epic one's.
bool UICratePanel::pay(Game_Manager& state, const ItemList& drawn) {
  const std::int32_t price = crateCoinPrice(type).value_or(0);
  if (price <= 0) return true;
  // The paid items are stored with the price, so that no kill between them loses what was bought.
  CoinChange purchase = coinPrice(std::string(crateName(type)) + " crate", price);
  purchase.withKey = LAST_CRATE_KEY;
  purchase.withValue = storedCrateText(type, drawn);
  const CoinResult paid = changeCoins(world(), purchase);
  // Leaves before the game state or the label is touched, so a refused purchase changes neither.
  if (!paid.made()) return false;
  // A purchase does not count the label down: it shows the balance left.
  state.originCoins = state.updatedCoins;
  if (MenuLink* menu = MenuLink::Instance(world())) menu->SetCoins();
  return true;
}

// Draws before paying, because pay stores the drawn items together with the price. The game state
// receives them only after payment, and the opening panel is shown last.
void UICratePanel::OpenGame() {
  Game_Manager* state = Game_Manager::Instance(world());
  if (!state) {
    eng::log::warning("UICratePanel: no game state; the crate cannot be opened");
    return;
  }
  // On an opening panel nothing is drawn or paid: the call just empties the items and records the
  // type.
  if (loadBar) {
    state->chestItems.clear();
    state->selectedType = type;
    return;
  }
  ItemList drawn = crateDraw(type, *state, world().random());
  if (drawn.size() < crateItemCount(type).value_or(0))
    eng::log::warning("UICratePanel: the crate's list holds only " + std::to_string(drawn.size()) +
                      " distinct items for " + std::to_string(crateItemCount(type).value_or(0)) + " draws");
  // A crate that is not paid leaves the last crate's items and type for the next match.
  if (!pay(*state, drawn)) return;
  eng::Entity* opening = CrateOpenPanel.get();
  // Epic has passed pay at price 0, so the video decides from here on.
  if (type == CrateType::Epic) {
    AdDisplay* ads = AdDisplay::Instance(world());
    if (!ads) {
      eng::log::warning("UICratePanel: no AdDisplay in the scene; the Epic crate's video cannot be shown");
      return;
    }
    // The video is the price: the items are the game state's only once it has paid, so a video that
    // fails or is closed leaves the last crate's items for the next match.
    ads->cratePanel.reset(opening);
    // The callback holds the items, the type and the world but not this panel, so it does not
    // depend on the panel still existing when the video ends. The game state is looked up again at
    // that moment for the same reason.
    ads->cratePaid = [&world = world(), drawn = std::move(drawn), crate = type] {
      if (Game_Manager* paidFor = Game_Manager::Instance(world)) {
        paidFor->chestItems = drawn;
        paidFor->selectedType = crate;
        storeLastCrate(world, crate, drawn);
      }
    };
    ads->ShowAds();
    return;
  }
  // Of the four crates, only Standard gets here with a price of 0; the coin crates were stored by
  // pay. Must run before the next line moves the items away.
  if (crateCoinPrice(type).value_or(0) <= 0) storeLastCrate(world(), type, drawn);
  state->chestItems = std::move(drawn);
  state->selectedType = type;
  // The launcher is connected once: by the opening panel's routine when it has a loading bar,
  // otherwise here.
  if (!openCratePanel(opening)) connectLauncher(world());
}

void UICratePanel::onEnable() {
  if (!loadBar) return;
  // Started ahead of the sound and the reveal, so the countdown to the match does not wait on
  // either.
  startRoutine(startMatchAfterReveal());
  eng::AudioSource* sound = entity().get<eng::AudioSource>();
  if (!sound) return;
  sound->play();
  reveal();
}

eng::Routine UICratePanel::startMatchAfterReveal() {
  co_await eng::seconds(REVEAL_SECONDS);
  connectLauncher(world());
}

// Blanks every slot's children first, so items from an earlier reveal do not linger. Each shown
// slot then moves to the front in turn, so the last code leads: items {3, 5} put slot 5 first and
// slot 3 second.
void UICratePanel::reveal() {
  for (const eng::Ref<eng::Entity>& slot : ChestItems)
    if (eng::Entity* e = slot.get())
      for (eng::Transform* child : e->transform().children()) child->entity().setActive(false);
  Game_Manager* state = Game_Manager::Instance(world());
  if (!state) return;
  for (ItemByte code : state->chestItems) {
    // Codes start at 1. Code 0 would wrap round to a huge index, and the scene may have set fewer
    // than eight slots.
    if (code < 1 || code > ChestItems.size()) continue;
    eng::Entity* slot = ChestItems[code - 1u].get();
    if (!slot) continue;
    slot->setActive(true);
    for (eng::Transform* child : slot->transform().children()) child->entity().setActive(true);
    moveToFirstSibling(slot->transform());
    drawPicture(code - 1u, *slot);
  }
}

void UICratePanel::drawPicture(std::size_t slot, eng::Entity& slotEntity) {
  // A slot without a template keeps its icon as the scene made it.
  if (slot >= weaponTemplates.size() || !weaponTemplates[slot]) return;
  eng::Entity* icon = nullptr;
  for (eng::Transform* child : slotEntity.transform().children())
    if (child->entity().name() == "Icon") icon = &child->entity();
  if (icon) drawWeaponPicture(world(), *weaponTemplates[slot], *icon, pictureScale);
}

// The bar shows the menu's loadingTime, not `time`. Offline, this method leaves both values alone
// and just displays what the menu holds.
void UICratePanel::update() {
  eng::Image* bar = loadBar.get();
  if (!bar) return;
  MenuLink* menu = MenuLink::Instance(world());
  if (!menu) return;
  if (menu->onlineMode) {
    const Multiplayer& service = Multiplayer::of(world());
    const float dt = world().clock().deltaTime();
    if (service.inRoom()) {
      // Loading the level fills the last third: progress 0.5 gives 0.5 / 3 + 2 / 3, about 0.83.
      time = service.levelLoadingProgress() / 3.0f + LOAD_CAP_JOINING;
      menu->loadingTime = time;
    } else {
      const bool connected = service.isConnected();
      const float cap = connected ? LOAD_CAP_JOINING : LOAD_CAP_CONNECTING;
      time += dt / (connected ? LOAD_DIVISOR_JOINING : LOAD_DIVISOR_CONNECTING);
      // Past the cap, only `time` is set back to it; loadingTime keeps its last value. If the
      // connection drops at 0.5, `time` returns to 1/3 while the bar stays at 0.5.
      if (time <= cap)
        menu->loadingTime = time;
      else
        time = cap;
    }
  }
  bar->setFillAmount(menu->loadingTime);
}

}  // namespace ff
