// How closely and how smoothly a remote copy follows its owner, for the buffered sync the game uses and
// for the baseline it replaced (each frame a pull of 5·dt toward the newest state, the newest velocities
// applied; no buffer, no send times), both fed by the same owner over the same impaired link in one run.
//
// A scripted owner (the shipped fighter on the real locomotion: it stands, walks right, turns, stops,
// jumps, walks off a ledge and falls, and is thrown by a blast's push) streams over the in-memory room
// service to two receivers, one per sync. Each receiver's link is a seeded wrapper that delays, jitters,
// loses (streams only) and cuts off (everything, for a while) what the service delivers, the same draws
// for both. Conditions: none; 100 ms and 5 % loss; 200 ms, 10 % loss and 30 ms of jitter (uniform, ±);
// 100 ms with a 1 s outage. Frames and fixed steps are 20 ms.
//
// One line per sync and condition:
//   SYNC DELAY_MS LOSS_PCT JITTER_MS rms_error_u p99_error_u jerk_ratio
// The error is the distance between the copy's torso and the owner's torso at the moment the copy shows:
// for the buffered sync, the owner's pose at the owner's time the copy shows (its delay behind the owner
// is printed on a comment line); for the baseline, the owner's pose now, since that is what it shows.
// jerk_ratio is the copy torso's mean jerk (third difference of its position per frame) over the owner's.
// Then the targets at 100 ms and 5 % loss: p99 at most 0.25 u, jerk ratio at most 1.5, p99 at least
// three times lower than the baseline's.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "combat/explosion.h"
#include "control/simple_touch_controller.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "match/game_play.h"
#include "match/rigidbody_sync.h"
#include "match/room_manager.h"
#include "net/in_memory_room_service.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "support/fighters.h"

namespace {

constexpr float FRAME = 0.02f;
constexpr float SCRIPT_SECONDS = 13.0f;
/// Measured from here on: the copy has its first states and the fighter has stood up.
constexpr float MEASURE_FROM = 1.0f;

struct Condition {
  double delay = 0.0;
  double loss = 0.0;
  double jitter = 0.0;
  double outageAt = -1.0;
  double outageFor = 0.0;
};

// The impaired link --------------------------------------------------------------------------------------

/// What the service delivers to one participant, delayed, jittered, thinned and cut off on a clock the
/// bench moves. Order is kept: a state jittered early waits for the one before it.
class ImpairedTransport final : public ff::RoomTransport {
 public:
  ImpairedTransport(std::unique_ptr<ff::RoomTransport> inner, const double& clock, Condition link, unsigned seed)
      : inner_(std::move(inner)), clock_(clock), link_(link), random_(seed) {}

  bool send(ff::RoomRequest request) override { return inner_->send(std::move(request)); }

  void receive(std::vector<ff::RoomDelivery>& out) override {
    std::vector<ff::RoomDelivery> got;
    inner_->receive(got);
    const double now = clock_;
    const bool cut = link_.outageAt >= 0.0 && now >= link_.outageAt && now < link_.outageAt + link_.outageFor;
    for (ff::RoomDelivery& d : got) {
      double due = now + link_.delay;
      if (ff::isUnreliable(d)) {
        const double lossDraw = unit(random_), jitterDraw = unit(random_);
        if (cut || lossDraw < link_.loss) continue;
        due += link_.jitter * (2.0 * jitterDraw - 1.0);
      } else if (cut) {
        due = link_.outageAt + link_.outageFor + link_.delay;
      }
      lastDue_ = std::max(lastDue_, due);
      queue_.push_back({lastDue_, std::move(d)});
    }
    while (!queue_.empty() && queue_.front().due <= now) {
      out.push_back(std::move(queue_.front().delivery));
      queue_.pop_front();
    }
  }

  double roundTripSeconds() const override { return 2.0 * link_.delay; }

 private:
  struct Held {
    double due;
    ff::RoomDelivery delivery;
  };
  std::unique_ptr<ff::RoomTransport> inner_;
  const double& clock_;
  Condition link_;
  std::mt19937_64 random_;
  std::uniform_real_distribution<double> unit{0.0, 1.0};
  std::deque<Held> queue_;
  double lastDue_ = 0.0;
};

// The baseline -----------------------------------------------------------------------------------------

/// The sync the buffered one replaced, kept here alone as the baseline: each frame the copy is pulled
/// 5·dt of the way toward the newest state and given its velocities.
class BaselineSync final : public eng::Component, public ff::StreamObserved {
 public:
  void writeStream(ff::RpcArgs&) override {}
  bool readStream(const ff::RpcArgs& in, std::size_t& at, bool apply) override {
    float v[ff::RIGIDBODY_SYNC_VALUES];
    for (std::size_t i = 0; i < ff::RIGIDBODY_SYNC_VALUES; ++i)
      if (!ff::rpcArg(in, at + i, v[i])) return false;
    at += ff::RIGIDBODY_SYNC_VALUES;
    if (!apply) return true;
    pos_ = {v[0], v[1]};
    angle_ = eng::Quat{v[3], v[4], v[5], v[6]}.zDegrees();
    velocity_ = {v[7], v[8]};
    spin_ = v[9];
    received_ = true;
    return true;
  }

 protected:
  void update() override {
    eng::RigidBody* body = entity().get<eng::RigidBody>();
    if (!received_ || !body) return;
    const float a = std::clamp(world().clock().deltaTime() * 5.0f, 0.0f, 1.0f);
    eng::Transform& t = entity().transform();
    const eng::Vec3 p = t.position();
    t.setPosition({p.x + (pos_.x - p.x) * a, p.y + (pos_.y - p.y) * a, p.z});
    t.setAngle(t.angle() + eng::wrapAngle(angle_ - t.angle()) * a);
    body->setVelocity(velocity_);
    body->setAngularVelocity(spin_);
  }

 private:
  eng::Vec2 pos_, velocity_;
  float angle_ = 0.0f, spin_ = 0.0f;
  bool received_ = false;
};

// One run --------------------------------------------------------------------------------------------

struct Figures {
  double rms = 0.0, p99 = 0.0, jerkRatio = 0.0, meanDelay = 0.0;
};

struct Track {
  std::vector<double> errors;
  std::vector<eng::Vec2> positions;
  double delaySum = 0.0;
};

/// The world of one participant: a platform with a ledge over a lower floor.
std::unique_ptr<eng::World> arena(unsigned seed) {
  eng::WorldConfig config;
  config.seed = seed;
  auto world = std::make_unique<eng::World>(config);
  fftest::addGround(*world, "Platform", {0.0f, -0.5f}, {24.0f, 1.0f});
  fftest::addGround(*world, "Floor", {10.0f, -6.5f}, {60.0f, 1.0f});
  // Copies of the owner's fighter may appear anywhere here.
  ff::Multiplayer::of(*world).networkedTemplates[ff::PLAYER_CONTROLLER_PATH] = {};
  return world;
}

eng::Entity* torsoOf(eng::World& world) {
  ff::RigidbodySync* sync = world.findFirst<ff::RigidbodySync>();
  if (sync) return &sync->entity();
  BaselineSync* baseline = world.findFirst<BaselineSync>();
  return baseline ? &baseline->entity() : nullptr;
}

/// The owner's script: the move stick and the jump button at game time `t`, and one blast.
void script(float t, ff::SimpleTouchController& stick, ff::GamePlay& play, eng::World& owner, bool& blasted) {
  float walk = 0.0f;
  if (t >= 1.5f && t < 2.5f)
    walk = 1.0f;  // walk right
  else if (t >= 2.5f && t < 3.7f)
    walk = -1.0f;  // turn and walk left
  else if (t >= 4.5f && t < 5.0f)
    walk = 1.0f;  // jump while walking
  else if (t >= 5.8f && t < 7.2f)
    walk = 1.0f;  // walk off the ledge at x = 12 and fall
  else if (t >= 11.0f && t < 12.0f)
    walk = -1.0f;  // walk back along the floor
  play.jumpClicked = t >= 4.5f && t < 4.7f;
  stick.movementVector = {walk, play.jumpClicked ? 1.0f : 0.0f};
  if (!blasted && t >= 8.5f) {
    blasted = true;
    if (eng::Entity* torso = torsoOf(owner)) {
      const eng::Vec2 at = torso->transform().position().xy();
      ff::pushCentreLimbs(owner, at + eng::Vec2{-1.0f, -0.5f}, 3.0f, 400.0f);
    }
  }
}

double percentile(std::vector<double> v, double share) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(share * static_cast<double>(v.size())))];
}

double meanJerk(const std::vector<eng::Vec2>& p) {
  if (p.size() < 4) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 3; i < p.size(); ++i) {
    const eng::Vec2 j = p[i] - p[i - 1] * 3.0f + p[i - 2] * 3.0f - p[i - 3];
    sum += j.length() / (FRAME * FRAME * FRAME);
  }
  return sum / static_cast<double>(p.size() - 3);
}

Figures figuresOf(const Track& copy, const Track& owner) {
  Figures f;
  double squares = 0.0;
  for (double e : copy.errors) squares += e * e;
  const auto n = static_cast<double>(std::max<std::size_t>(1, copy.errors.size()));
  f.rms = std::sqrt(squares / n);
  f.p99 = percentile(copy.errors, 0.99);
  const double ownerJerk = meanJerk(owner.positions);
  f.jerkRatio = ownerJerk > 0.0 ? meanJerk(copy.positions) / ownerJerk : 0.0;
  f.meanDelay = copy.delaySum / n;
  return f;
}

/// The owner's torso at `time` on its clock, from its record of one position a frame.
std::optional<eng::Vec2> ownerAt(const std::vector<std::pair<double, eng::Vec2>>& record, double time) {
  if (record.empty() || time < record.front().first || time > record.back().first) return std::nullopt;
  const auto later =
      std::lower_bound(record.begin(), record.end(), time, [](const auto& entry, double t) { return entry.first < t; });
  if (later == record.begin()) return later->second;
  const auto& [t1, p1] = *later;
  const auto& [t0, p0] = *(later - 1);
  const auto s = static_cast<float>((time - t0) / (t1 - t0));
  return p0 + (p1 - p0) * s;
}

std::pair<Figures, Figures> run(const Condition& condition) {
  double clock = 0.0;
  ff::InMemoryRoomService service;
  std::vector<std::unique_ptr<eng::World>> worlds;
  for (unsigned i = 0; i < 3; ++i) {
    worlds.push_back(arena(1 + i));
    auto inner = service.open();
    // The receivers' links are impaired alike: the same draws, so both syncs see the same states.
    ff::Multiplayer::of(*worlds[i])
        .useTransport(i == 0 ? std::move(inner)
                             : std::make_unique<ImpairedTransport>(std::move(inner), clock, condition, 7));
  }
  auto frameAll = [&] {
    clock += FRAME;
    service.advance(FRAME);
    for (auto& w : worlds) w->frame(FRAME);
  };
  auto mp = [&](int i) -> ff::Multiplayer& { return ff::Multiplayer::of(*worlds[static_cast<std::size_t>(i)]); };
  for (int i = 0; i < 3; ++i) mp(i).connect("1");
  for (int f = 0; f < 20; ++f) frameAll();
  mp(0).createRoom({8, true, true, true});
  for (int f = 0; f < 20; ++f) frameAll();
  for (int i = 1; i < 3; ++i) {
    mp(i).joinRandomRoom();
    for (int f = 0; f < 30; ++f) frameAll();
  }

  eng::World& owner = *worlds[0];
  auto& stick = owner.create("MoveStick").add<ff::SimpleTouchController>();
  auto& play = owner.create("GamePlay").add<ff::GamePlay>();
  play.MoveController.reset(&stick);
  if (!mp(0).instantiate(ff::PLAYER_CONTROLLER_PATH, {0.0f, 1.15f})) {
    std::fprintf(stderr, "remote_copies: the owner's fighter did not spawn\n");
    return {};
  }

  Track ownerTrack, buffered, baseline;
  std::vector<std::pair<double, eng::Vec2>> ownerRecord;
  bool swapped = false, blasted = false;
  for (float t = 0.0f; t < SCRIPT_SECONDS; t += FRAME) {
    script(t, stick, play, owner, blasted);
    frameAll();
    eng::Entity* ownTorso = torsoOf(owner);
    eng::Entity* newTorso = torsoOf(*worlds[1]);
    eng::Entity* oldTorso = torsoOf(*worlds[2]);
    if (!swapped && oldTorso) {
      // The second receiver shows its copy by the baseline instead.
      if (auto* sync = oldTorso->get<ff::RigidbodySync>()) worlds[2]->destroy(*sync);
      oldTorso->add<BaselineSync>();
      swapped = true;
    }
    if (!ownTorso) continue;
    const eng::Vec2 ownerNow = ownTorso->transform().position().xy();
    ownerRecord.emplace_back(mp(0).clock(), ownerNow);
    if (t < MEASURE_FROM || !newTorso || !oldTorso) continue;
    ownerTrack.positions.push_back(ownerNow);
    const ff::RigidbodySync* sync = newTorso->get<ff::RigidbodySync>();
    const std::optional<double> shown = sync ? sync->shownTime() : std::nullopt;
    const std::optional<eng::Vec2> then = shown ? ownerAt(ownerRecord, *shown) : std::nullopt;
    const eng::Vec2 newAt = newTorso->transform().position().xy();
    const eng::Vec2 oldAt = oldTorso->transform().position().xy();
    if (then) {
      buffered.errors.push_back((newAt - *then).length());
      buffered.delaySum += mp(1).clock() - *shown;
    }
    buffered.positions.push_back(newAt);
    baseline.errors.push_back((oldAt - ownerNow).length());
    baseline.positions.push_back(oldAt);
  }
  return {figuresOf(buffered, ownerTrack), figuresOf(baseline, ownerTrack)};
}

void print(const char* sync, const Condition& c, const Figures& f) {
  std::printf("%-9s %4.0f %4.0f %4.0f %8.4f %8.4f %8.3f\n", sync, c.delay * 1000.0, c.loss * 100.0, c.jitter * 1000.0,
              f.rms, f.p99, f.jerkRatio);
}

}  // namespace

int main() {
  eng::log::setConsoleLevel(eng::log::Level::Error);
  const Condition conditions[] = {
      {},
      {0.1, 0.05, 0.0},
      {0.2, 0.10, 0.03},
      {0.1, 0.0, 0.0, 5.5, 1.0},
  };
  std::printf("# SYNC DELAY_MS LOSS_PCT JITTER_MS rms_error_u p99_error_u jerk_ratio\n");
  std::pair<Figures, Figures> target;
  for (const Condition& c : conditions) {
    const auto [buffered, baseline] = run(c);
    print("buffered", c, buffered);
    print("baseline", c, baseline);
    std::printf("# buffered copy shown %.0f ms behind its owner on average%s\n", buffered.meanDelay * 1000.0,
                c.outageFor > 0.0 ? " (1 s outage)" : "");
    if (c.delay == 0.1 && c.loss == 0.05) target = {buffered, baseline};
  }
  const auto& [buffered, baseline] = target;
  const bool p99 = buffered.p99 <= 0.25, jerk = buffered.jerkRatio <= 1.5, better = buffered.p99 * 3.0 <= baseline.p99;
  std::printf(
      "# at 100 ms and 5%% loss: p99 %.3f u <= 0.25 %s; jerk ratio %.2f <= 1.5 %s; p99 %.1fx lower than "
      "the baseline's (at least 3x) %s\n",
      buffered.p99, p99 ? "met" : "NOT MET", buffered.jerkRatio, jerk ? "met" : "NOT MET",
      buffered.p99 > 0.0 ? baseline.p99 / buffered.p99 : 0.0, better ? "met" : "NOT MET");
  return p99 && jerk && better ? 0 : 1;
}
