#pragma once
// The sound settings panel: music and effects volume in steps, and a mute switch, shown over the screen
// it sits on. It shows what the world's SoundSettings hold and changes them through it (they are stored
// and applied at once); it follows changes made elsewhere while it is open.

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
class Image;
class Text;
class Toggle;
class UiRect;
}  // namespace eng

namespace ff {

class SettingsPanel final : public eng::Component {
 public:
  /// The panel shown by Open and hidden by Close (the component may sit above it, next to the button
  /// that opens it).
  eng::Ref<eng::Entity> panel;
  /// The panel block laid out for the resolution (scale 1, spread 1).
  eng::Ref<eng::UiRect> UI1;
  /// The button that opens the panel, laid out for the screen as the menu is.
  eng::Ref<eng::UiRect> openButton;
  /// Labels showing the volumes in percent, and bars filled to them (each optional).
  eng::Ref<eng::Text> musicValue;
  eng::Ref<eng::Text> effectsValue;
  eng::Ref<eng::Image> musicBar;
  eng::Ref<eng::Image> effectsBar;
  /// The mute switch; its change is bound to SetMute.
  eng::Ref<eng::Toggle> muteToggle;
  /// Percent one press of a volume button moves.
  int volumeStep = 10;

  /// Shows and hides the panel.
  void Open();
  void Close();
  /// Move a volume by volumeStep percent, held to 0..100.
  void MusicUp();
  void MusicDown();
  void EffectsUp();
  void EffectsDown();
  /// Silences every sound (true) or gives them back.
  void SetMute(bool mute);
  /// Flips the mute switch (a key or button bound straight to it).
  void ToggleMute();

 protected:
  void awake() override;
  void onEnable() override;

 private:
  void refresh();
};

}  // namespace ff
