// The sound settings panel's buttons and what it shows.

#include "menu/settings_panel.h"

#include <string>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_rect.h"
#include "menu/screen_fit.h"
#include "menu/sound_settings.h"

namespace ff {

namespace {

const eng::ComponentRegistration<SettingsPanel> registration("SettingsPanel",
                                                             [](eng::TypeBuilder<SettingsPanel>& type) {
                                                               // The step is held to 1 or more because a step of 0
                                                               // would leave the four volume buttons without
                                                               // effect.
                                                               type.field("panel", &SettingsPanel::panel)
                                                                   .field("UI1", &SettingsPanel::UI1)
                                                                   .field("openButton", &SettingsPanel::openButton)
                                                                   .field("musicValue", &SettingsPanel::musicValue)
                                                                   .field("effectsValue", &SettingsPanel::effectsValue)
                                                                   .field("musicBar", &SettingsPanel::musicBar)
                                                                   .field("effectsBar", &SettingsPanel::effectsBar)
                                                                   .field("muteToggle", &SettingsPanel::muteToggle)
                                                                   .field("volumeStep", &SettingsPanel::volumeStep,
                                                                          eng::Range::between(1, MAX_VOLUME_PERCENT))
                                                                   .op("Open", &SettingsPanel::Open)
                                                                   .op("Close", &SettingsPanel::Close)
                                                                   .op("MusicUp", &SettingsPanel::MusicUp)
                                                                   .op("MusicDown", &SettingsPanel::MusicDown)
                                                                   .op("EffectsUp", &SettingsPanel::EffectsUp)
                                                                   .op("EffectsDown", &SettingsPanel::EffectsDown)
                                                                   .op("SetMute", &SettingsPanel::SetMute)
                                                                   .op("ToggleMute", &SettingsPanel::ToggleMute);
                                                             });

// A percent of 70 becomes the text "70%" and a fill of 0.7. The cast comes before the division
// because integer division would give 0 for everything below 100. A missing label or bar is
// skipped.
void show(const eng::Ref<eng::Text>& label, const eng::Ref<eng::Image>& bar, int percent) {
  if (eng::Text* t = label.get()) t->setText(std::to_string(percent) + "%");
  if (eng::Image* b = bar.get()) b->setFillAmount(static_cast<float>(percent) / MAX_VOLUME_PERCENT);
}

}  // namespace

void SettingsPanel::awake() {
  // With scale 1 and spread 1 these blocks follow the resolution ratios alone.
  fitToScreen(*this, UI1.get(), {1.0f, 1.0f});
  fitToScreen(*this, openButton.get(), {1.0f, 1.0f});
  // This listener closes the loop: a button changes SoundSettings, which raises changed, which
  // redraws the panel. That is why the volume and mute methods below never call refresh
  // themselves. The lambda holds this, so it is registered with the life token to end with the
  // component.
  world().ensureSystem<SoundSettings>().changed.addListener([this] { refresh(); }, lifeToken());
}

void SettingsPanel::onEnable() { refresh(); }

void SettingsPanel::refresh() {
  // ensureSystem creates the settings if nobody has asked for them yet, and their constructor
  // reads the stored values, so the panel has real values to show even when it is the first user.
  const SoundSettings& sound = world().ensureSystem<SoundSettings>();
  show(musicValue, musicBar, sound.musicVolume());
  show(effectsValue, effectsBar, sound.effectsVolume());
  // Quietly: the switch shows the setting, it does not change it again.
  if (eng::Toggle* t = muteToggle.get()) t->setOnQuietly(sound.mute());
}

void SettingsPanel::Open() {
  if (eng::Entity* p = panel.get()) p->setActive(true);
  // Needed when the component sits above the panel: showing the panel then does not enable this
  // component, so onEnable does not run.
  refresh();
}

void SettingsPanel::Close() {
  // Only the panel entity is switched off. The listener from awake stays registered, so the labels
  // can still be updated while hidden.
  if (eng::Entity* p = panel.get()) p->setActive(false);
}

void SettingsPanel::MusicUp() {
  SoundSettings& s = world().ensureSystem<SoundSettings>();
  // The sum may leave the range, since the setter clamps it: 95 plus a step of 10 asks for 105 and
  // gets 100. At 100 a further press changes nothing and raises no event.
  s.setMusicVolume(s.musicVolume() + volumeStep);
}

void SettingsPanel::MusicDown() {
  SoundSettings& s = world().ensureSystem<SoundSettings>();
  // Going down works the same way at the other end: 5 minus 10 asks for -5 and is held at 0.
  s.setMusicVolume(s.musicVolume() - volumeStep);
}

void SettingsPanel::EffectsUp() {
  SoundSettings& s = world().ensureSystem<SoundSettings>();
  // The same step serves both volumes, and the setter does the clamping here too.
  s.setEffectsVolume(s.effectsVolume() + volumeStep);
}

void SettingsPanel::EffectsDown() {
  SoundSettings& s = world().ensureSystem<SoundSettings>();
  s.setEffectsVolume(s.effectsVolume() - volumeStep);
}

// A call with the value already held ends inside setMute, so a switch that merely repeats the
// setting causes no write and no event.
void SettingsPanel::SetMute(bool mute) { world().ensureSystem<SoundSettings>().setMute(mute); }

void SettingsPanel::ToggleMute() {
  SoundSettings& s = world().ensureSystem<SoundSettings>();
  // The setting is flipped, not the switch. The switch follows through changed and refresh, which
  // sets it quietly and so does not call back into SetMute.
  s.setMute(!s.mute());
}

}  // namespace ff
