// The desktop's stand-in for the store's rating sheet.

#include "services/desktop_store_review.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "services/overlay_ui.h"

namespace ff {

namespace {

/// Puts the desktop flow into every world that has none yet (tests install doubles over it).
class DesktopReviewInstaller : public eng::WorldSystem {
 public:
  explicit DesktopReviewInstaller(eng::World& world) : WorldSystem(world) {
    // The slot is created empty if the world has none, and a service that already sits in it is
    // kept.
    ReviewService& slot = world.ensureSystem<ReviewService>();
    if (!slot.service()) slot.install(std::make_unique<DesktopStoreReview>(world));
  }
};

// Nothing refers to this object by name: its constructor registers the installer during static
// initialisation, so it must stay even though it looks unused.
const eng::SystemRegistration<DesktopReviewInstaller> registration(eng::SystemRank::GAME);

constexpr eng::Color STAR_OFF{0.78f, 0.79f, 0.83f, 1.0f};
constexpr eng::Color STAR_ON{1.0f, 0.76f, 0.16f, 1.0f};
constexpr eng::Color INK{0.12f, 0.13f, 0.17f, 1.0f};
constexpr eng::Color QUIET_INK{0.42f, 0.44f, 0.5f, 1.0f};

// Returns the text component so that buildDialog() can keep the star glyphs and recolour them
// later.
eng::Text& label(eng::Entity& e, const std::string& text, float size, eng::Color color) {
  eng::Text& t = centredLabel(e, text, size);
  t.color = color;
  return t;
}

/// A flat button with a centred label.
eng::Button& button(eng::World& world, const std::string& name, eng::Entity& parent, eng::Vec2 position,
                    const std::string& text, eng::Color fill, eng::Color ink) {
  eng::Entity& e = uiChild(world, name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {380, 110});
  e.add<eng::Image>().color = fill;
  auto& b = e.add<eng::Button>();
  // Anchors from corner to corner with no offset make the label cover the whole button, so the
  // centred text sits in its middle.
  eng::Entity& l = uiChild(world, "Label", e, {0, 0}, {1, 1}, {}, {});
  label(l, text, 46, ink);
  return b;
}

}  // namespace

DesktopStoreReview::DesktopStoreReview(eng::World& world, DesktopReviewConfig cfg) : config(cfg), world_(world) {}

DesktopStoreReview::~DesktopStoreReview() = default;

// Never answers inside the call: the result is settled now, queued, and handed over by a later
// frame(). Changing config afterwards does not alter an answer already queued, and a failed
// request uses up no token number.
void DesktopStoreReview::requestReviewFlow(std::function<void(const ReviewRequestResult&)> done) {
  ReviewRequestResult result;
  if (config.failRequest)
    result.error = DESKTOP_REVIEW_ERROR;
  else
    result.info.token = "desktop-review-" + std::to_string(++issued_);
  // A negative wait becomes 0, and so does NaN or infinity: with either as its due time the answer
  // would never compare as due and the caller would wait forever.
  float wait = std::isfinite(config.requestSeconds) ? std::max(0.0f, config.requestSeconds) : 0.0f;
  answers_.push_back({now_ + wait, [done = std::move(done), result] {
                        if (done) done(result);
                      }});
}

// A refusal and an accepted flow both report through frame(), never from inside this call. Only an
// accepted launch stores its callback in launchDone_, which marks the flow as running until
// finish() takes it.
void DesktopStoreReview::launchReviewFlow(const ReviewInfo& info, std::function<void(bool)> done) {
  const char* refused = nullptr;
  // The pending callback is tested beside the dialog because a scene change can remove the dialog
  // while its callback still waits for the next frame(). The token test looks only at the start of
  // the string: "desktop-review-3" passes, an empty token does not.
  if (config.failLaunch)
    refused = "the stand-in was set to fail its launches";
  else if (dialog_ || launchDone_)
    refused = "a review flow is already running";
  else if (info.token.rfind("desktop-review-", 0) != 0)
    refused = "the review information was not handed out by this store";
  if (refused) {
    eng::log::info(std::string("store review: launch refused: ") + refused);
    // Due at once, so the next frame() delivers it even if that frame adds no time.
    answers_.push_back({now_, [done = std::move(done)] {
                          if (done) done(false);
                        }});
    return;
  }
  launchDone_ = std::move(done);
  stars_ = 0;
  // A press can be left over when the dialog vanished with its scene before frame() handled it;
  // kept, it would close the new dialog on its first frame.
  closePressed_ = false;
  buildDialog();
}

// Everything is built under one root, the only entity finish() destroys by hand.
void DesktopStoreReview::buildDialog() {
  eng::Entity& root = overlayCanvas(world_, "StoreReviewDialog", REVIEW_DIALOG_SORT_ORDER);

  // The backdrop takes every pointer, so nothing behind the sheet reacts while it is up.
  eng::Entity& backdrop = uiChild(world_, "Backdrop", root, {0, 0}, {1, 1}, {}, {});
  backdrop.add<eng::Image>().color = {0.0f, 0.0f, 0.0f, 0.6f};

  eng::Entity& sheet = uiChild(world_, "Sheet", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1180, 700});
  sheet.add<eng::Image>().color = {0.96f, 0.96f, 0.97f, 1.0f};
  // Anchored along the sheet's top edge and as wide as the sheet; -40 is half of the bar's height
  // of 80.
  eng::Entity& bar = uiChild(world_, "StoreBar", sheet, {0, 1}, {1, 1}, {0, -40}, {0, 80});
  bar.add<eng::Image>().color = {0.2f, 0.5f, 0.95f, 1.0f};
  eng::Entity& store = uiChild(world_, "Store", bar, {0, 0}, {1, 1}, {}, {});
  label(store, "Store rating sheet (desktop stand-in)", 38, {1, 1, 1, 1});

  eng::Entity& title = uiChild(world_, "Title", sheet, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 195}, {1100, 90});
  label(title, "Rate Flopfight", 72, INK);
  eng::Entity& body = uiChild(world_, "Body", sheet, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 85}, {1100, 110});
  label(body,
        "On a phone, the store's rating sheet opens here, over the game:\n"
        "stars and an optional review. The game is never told what you chose.",
        30, QUIET_INK);

  eng::Entity& row = uiChild(world_, "Stars", sheet, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -45}, {700, 130});
  starGlyphs_.clear();
  for (int k = 1; k <= REVIEW_STARS; ++k) {
    // The 3 is the middle one of five stars, so x runs -270, -135, 0, 135, 270. Another
    // REVIEW_STARS needs another middle here and perhaps a wider row.
    float x = (static_cast<float>(k) - 3.0f) * 135.0f;
    eng::Entity& star =
        uiChild(world_, "Star" + std::to_string(k), row, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0}, {120, 120});
    // The hit area is a faint disc; the star glyph on it shows the choice.
    auto& disc = star.add<eng::Image>();
    disc.color = {0.9f, 0.9f, 0.93f, 1.0f};
    disc.round = true;
    // k is captured by value, so each star keeps its own number after the loop ends.
    star.add<eng::Button>().addClickListener([this, k] { pickStars(k); });
    eng::Entity& glyph = uiChild(world_, "Glyph", star, {0, 0}, {1, 1}, {}, {});
    // Added in star order: index 0 is star 1, which showStars() relies on.
    starGlyphs_.emplace_back(&label(glyph, "\u2605", 96, STAR_OFF));
  }

  button(world_, "NotNow", sheet, {-230, -240}, "Not now", {0.86f, 0.87f, 0.9f, 1.0f}, INK).addClickListener([this] {
    close();
  });
  button(world_, "Submit", sheet, {230, -240}, "Submit", {0.2f, 0.5f, 0.95f, 1.0f}, {1, 1, 1, 1})
      .addClickListener([this] { close(); });
  dialog_.reset(&root);
}

// Ignored without a dialog; otherwise 0 is held to 1 and 9 to 5.
void DesktopStoreReview::pickStars(int count) {
  if (!dialog_) return;
  stars_ = std::clamp(count, 1, REVIEW_STARS);
  showStars();
}

void DesktopStoreReview::showStars() {
  // With 3 stars picked, indices 0, 1 and 2 light up and 3 and 4 go dark. A glyph whose entity is
  // gone is passed over.
  for (std::size_t i = 0; i < starGlyphs_.size(); ++i)
    if (eng::Text* glyph = starGlyphs_[i].get()) glyph->color = static_cast<int>(i) < stars_ ? STAR_ON : STAR_OFF;
}

// Only notes the press. The buttons call this from their own click listeners, so frame() destroys
// the dialog later instead of under the running click.
void DesktopStoreReview::close() {
  if (dialog_) closePressed_ = true;
}

void DesktopStoreReview::finish(bool done) {
  if (eng::Entity* d = dialog_.get()) world_.destroy(*d);
  dialog_.reset();
  starGlyphs_.clear();
  // The callback is moved out and the members are cleared before it runs, so it may launch a new
  // flow itself. The explicit nullptr is needed because a moved-from std::function is not
  // guaranteed to be empty.
  std::function<void(bool)> callback = std::move(launchDone_);
  launchDone_ = nullptr;
  if (callback) callback(done);
}

void DesktopStoreReview::frame(float unscaledDt) {
  // Only finite, positive steps move the clock; a single NaN would stick in now_ and no answer
  // would ever come due again.
  now_ += std::isfinite(unscaledDt) && unscaledDt > 0.0f ? unscaledDt : 0.0f;
  // Answers due now, in the order they were asked; an answer may ask again, which waits for its time.
  std::vector<Answer> due;
  // Due answers leave answers_ before any is delivered, since a delivery may push a new answer and
  // invalidate the iterator.
  for (auto it = answers_.begin(); it != answers_.end();) {
    if (it->due <= now_) {
      due.push_back(std::move(*it));
      it = answers_.erase(it);
    } else {
      ++it;
    }
  }
  for (Answer& a : due) a.deliver();

  if (!launchDone_) return;
  if (!dialog_) {
    // The dialog went with a scene change: the flow ends without having run.
    finish(false);
    return;
  }
  if (closePressed_) {
    closePressed_ = false;
    finish(true);
  }
}

}  // namespace ff
