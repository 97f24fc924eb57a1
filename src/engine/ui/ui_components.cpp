/*
 * Fills a component registry with the UI's component types, tying the strings that data and
 * bindings use to member pointers. A member can be renamed freely as long as its string stays;
 * changing a string breaks the data that spells it.
 */
#include "engine/ui/ui_components.h"

#include "engine/core/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_bindings.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "engine/ui/ui_rect.h"

namespace eng {

// The lists for UiRect, Text, Toggle and ToggleGroup match the ComponentRegistration lists beside
// those types, so a field or operation added to one has to be added to the other for them to
// agree.
void registerUiComponents(ComponentRegistry& registry) {
  registry.add<Canvas>("Canvas")
      .field("scaling", &Canvas::scaling)
      .field("pixelScale", &Canvas::pixelScale)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("match", &Canvas::match)
      .field("sortOrder", &Canvas::sortOrder);
  // The final size is not a field, because it follows from the anchors, the parent and sizeOffset.
  registry.add<UiRect>("UiRect")
      .field("anchorMin", &UiRect::anchorMin)
      .field("anchorMax", &UiRect::anchorMax)
      .field("pivot", &UiRect::pivot)
      .field("anchoredPosition", &UiRect::anchoredPosition)
      .field("sizeOffset", &UiRect::sizeOffset)
      .field("clipChildren", &UiRect::clipChildren);
  registry.add<Image>("Image")
      .field("color", &Image::color)
      .field("raycastTarget", &Image::raycastTarget)
      .field("texture", &Image::texture)
      .field("fillMethod", &Image::fillMethod)
      .field("fillAmount", &Image::fillAmount)
      .field("fillFromEnd", &Image::fillFromEnd)
      .field("round", &Image::round)
      .op("SetFillAmount", &Image::setFillAmount);
  // The inherited tint and visible are left out, as controls set them at run time. A label starts
  // with raycastTarget false, so data has to turn it on for the pointer to hit the label.
  registry.add<Text>("Text")
      .field("color", &Text::color)
      .field("raycastTarget", &Text::raycastTarget)
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("alignment", &Text::alignment)
      .op("SetText", &Text::setText);
  registry.add<Button>("Button")
      .field("onClick", &Button::onClick)
      .field("interactable", &Button::interactable)
      .field("pressedTint", &Button::pressedTint)
      .field("disabledTint", &Button::disabledTint)
      .op("Click", &Button::click);
  // SetAllOff ignores allowNone, so a binding can leave a group with nothing on.
  registry.add<ToggleGroup>("ToggleGroup")
      .field("allowNone", &ToggleGroup::allowNone)
      .op("SetAllOff", &ToggleGroup::setAllOff);
  // "on" binds to the bare flag, so writing it tells no listener, and the checkmark follows in
  // awake or lateUpdate. SetOn is the route that honours the group and notifies.
  registry.add<Toggle>("Toggle")
      .field("on", &Toggle::on)
      .field("group", &Toggle::group)
      .field("checkmark", &Toggle::checkmark)
      .field("onValueChanged", &Toggle::onValueChanged)
      .field("interactable", &Toggle::interactable)
      .op("SetOn", &Toggle::setOn);
  registry.add<ScrollView>("ScrollView")
      .field("content", &ScrollView::content)
      .field("viewport", &ScrollView::viewport)
      .field("horizontal", &ScrollView::horizontal)
      .field("vertical", &ScrollView::vertical)
      .field("movement", &ScrollView::movement)
      .field("elasticity", &ScrollView::elasticity)
      .field("onValueChanged", &ScrollView::onValueChanged)
      .op("SetScrollPosition", &ScrollView::setScrollPosition);
  // The strings differ from the member names, and only the first four carry "Pointer": enter is
  // "onPointerEnter", but drag is "onDrag".
  registry.add<PointerBindings>("PointerBindings")
      .field("onPointerEnter", &PointerBindings::enter)
      .field("onPointerExit", &PointerBindings::exit)
      .field("onPointerDown", &PointerBindings::down)
      .field("onPointerUp", &PointerBindings::up)
      .field("onClick", &PointerBindings::click)
      .field("onBeginDrag", &PointerBindings::beginDrag)
      .field("onDrag", &PointerBindings::drag)
      .field("onEndDrag", &PointerBindings::endDrag);
}

}  // namespace eng
