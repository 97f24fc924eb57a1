#pragma once
// A fighter's floating name tag on the match canvas. At creation it shows the name: online the owning
// participant's nickname for a human fighter (with the arrow only over this device's own fighter),
// offline a computer fighter's AI name, a local player's "Player N" or the player's stored "PlayerName".
// Every frame it floats above the followed body (the label layout then sets it on the fighter's health
// bar) and removes itself once the body is gone. The tag is as wide as its name, on a dark plate that
// reads on any background.

#include <cstdint>
#include <string>

#include "combat/floating_label.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Canvas;
class Entity;
class Text;
class World;
}  // namespace eng

namespace ff {

class UIFloatingName final : public eng::Component, public FloatingLabel {
 public:
  /// Marker over this device's own fighter in an online match.
  eng::Ref<eng::Entity> arrowObj;
  /// The body to follow; set by the fighter's hit points right after the tag is made.
  eng::Ref<eng::Entity> myPlayer;
  /// The shown name.
  eng::Ref<eng::Text> playerName;
  /// The canvas of the entity named "UI"; looked up at creation.
  eng::Ref<eng::Canvas> uiCanvas;
  /// Height above the followed body before scaling, world units; and its factor.
  float height = 1.5f;
  float zoomScale = 1.0f;

  void follow(eng::Entity* body) override;
  /// Writes `name` into playerName and fits the tag's width to it.
  void SetName(const std::string& name);
  /// Whether the tag shows a name at all.
  bool hasName() const;

 protected:
  void start() override;
  void update() override;

 private:
  void updatePosition();
  /// Online: shows the owner's nickname, marked while its connection is down.
  void showOwner();

  /// The online owner this tag names (0 for none) and whether it shows the dropped mark.
  std::int32_t owner_ = 0;
  bool markShown_ = false;
};

/// What a dropped player's name tag shows after the name while a computer brain fights on for it.
inline constexpr const char* DROPPED_PLAYER_MARK = " (bot)";

/// A name's width at `fontSize` in the tag's units: the font's mean advance per character, with a margin.
float nameWidth(const std::string& name, float fontSize);

/// The nickname of the room's participant `actor`; empty when there is none.
std::string participantNickname(eng::World& world, std::int32_t actor);

}  // namespace ff
