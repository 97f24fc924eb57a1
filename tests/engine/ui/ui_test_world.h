#pragma once
// A world with a canvas and helpers to build UI rectangles and to drive pointers frame by frame.

#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"

namespace fftest {

/// Writes "<label>:<kind>" for every pointer event it takes (all kinds unless `mask` says otherwise).
class PointerLog : public eng::Component, public eng::PointerListener {
 public:
  std::vector<std::string>* out = nullptr;
  std::string label;
  eng::PointerMask mask = eng::POINTER_ALL;

  eng::PointerMask pointerEvents() const override { return mask; }
  void onPointerEnter(const eng::PointerEvent& e) override { note("enter", e); }
  void onPointerExit(const eng::PointerEvent& e) override { note("exit", e); }
  void onPointerDown(const eng::PointerEvent& e) override { note("down", e); }
  void onPointerUp(const eng::PointerEvent& e) override { note("up", e); }
  void onPointerClick(const eng::PointerEvent& e) override { note("click", e); }
  void onBeginDrag(const eng::PointerEvent& e) override { note("beginDrag", e); }
  void onDrag(const eng::PointerEvent& e) override { note("drag", e); }
  void onEndDrag(const eng::PointerEvent& e) override { note("endDrag", e); }

 private:
  void note(const char* kind, const eng::PointerEvent& e) {
    if (out) out->push_back(label + ":" + kind + (e.pointerId ? "#" + std::to_string(e.pointerId) : ""));
  }
};

class UiWorld {
 public:
  UiWorld() {
    ui.setScreenSize(1280.0f, 720.0f);
    canvasEntity.add<eng::Canvas>();
    canvasEntity.add<eng::UiRect>();
  }

  /// A rectangle pinned at `anchor` with the same pivot, `size` big, `position` away from it.
  eng::Entity& rect(const std::string& name, eng::Entity* parent, eng::Vec2 anchor, eng::Vec2 position,
                    eng::Vec2 size) {
    eng::Entity& e = world.create(name, parent ? parent : &canvasEntity);
    auto& r = e.add<eng::UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = anchor;
    r.anchoredPosition = position;
    r.sizeOffset = size;
    return e;
  }
  /// The same with an Image, so that the pointer can hit it.
  eng::Entity& panel(const std::string& name, eng::Entity* parent, eng::Vec2 anchor, eng::Vec2 position,
                     eng::Vec2 size) {
    eng::Entity& e = rect(name, parent, anchor, position, size);
    e.add<eng::Image>();
    return e;
  }
  PointerLog& log(eng::Entity& e, const std::string& label, eng::PointerMask mask = eng::POINTER_ALL) {
    auto& l = e.add<PointerLog>();
    l.out = &events;
    l.label = label;
    l.mask = mask;
    return l;
  }

  void move(int id, eng::Vec2 at) { feed(eng::InputEvent::Kind::PointerMove, id, at); }
  void down(int id, eng::Vec2 at) { feed(eng::InputEvent::Kind::PointerDown, id, at); }
  void up(int id, eng::Vec2 at) { feed(eng::InputEvent::Kind::PointerUp, id, at); }
  void frame() { world.frame(0.02f); }

  eng::World world;
  eng::Input& input = world.input();
  eng::Ui& ui = world.ui();
  eng::Entity& canvasEntity = world.create("Canvas");
  std::vector<std::string> events;

 private:
  void feed(eng::InputEvent::Kind kind, int id, eng::Vec2 at) {
    eng::InputEvent e;
    e.kind = kind;
    e.pointerId = id;
    e.position = at;
    input.feed(e);
  }
};

}  // namespace fftest
