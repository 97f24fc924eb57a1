// A synced body: what the owner sends and what a receiver refuses; the pose a copy takes from its buffer
// of timed states (the curve between two, running on past the newest and then holding, no curve over a
// gap); and copies over the in-memory room service: shown a fixed interval behind their owner, corrected
// by time and not by frames, jumping with their limbs when far off, held when states stop, turned as the
// owner's body is whatever their own muscles would, and given back to physics when they become ours.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "match/rigidbody_sync.h"
#include "match/room_manager.h"
#include "platform/network_view.h"
#include "support/fighters.h"
#include "support/room.h"

namespace fftest {
namespace {

/// One body with its view and sync, built in place with view id 1001 (owned by participant 1), and,
/// with `limb`, a second body beside it under the same root.
ff::RigidbodySync& buildSynced(eng::World& world, eng::Vec2 at = {}, bool limb = false) {
  // The crate hangs under a root because the jump test puts a second body under that same root and
  // expects it to be carried along.
  eng::Entity& root = world.create("Thing");
  eng::Entity& e = world.create("Crate", &root);
  e.transform().setPosition({at.x, at.y, 0.0f});
  e.add<eng::RigidBody>().setGravityScale(0.0f);
  e.add<eng::BoxCollider>().setSize({1.0f, 1.0f});
  auto& view = e.add<ff::NetworkView>();
  view.viewID = 1001;
  view.owner = 1;
  if (limb) {
    eng::Entity& other = world.create("Limb", &root);
    other.transform().setPosition({at.x, at.y + 2.0f, 0.0f});
    other.add<eng::RigidBody>().setGravityScale(0.0f);
  }
  return e.add<ff::RigidbodySync>();
}

// Lays out one state as the stream test expects it: position at indices 0 to 2, quaternion at 3 to
// 6 with w last, velocity at 7 and 8, spin at 9. The refusal test edits values by these indices.
ff::RpcArgs state(eng::Vec3 p, float degrees, eng::Vec2 v, float w) {
  const eng::Quat q = eng::Quat::fromZ(degrees);
  ff::RpcArgs out;
  for (float value : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, w}) out.emplace_back(value);
  return out;
}

ff::SyncedPose pose(eng::Vec2 p, eng::Vec2 v = {}, float angle = 0.0f, float spin = 0.0f) {
  return {p, angle, v, spin};
}

// --- The stream ------------------------------------------------------------------------------------------

TEST(SyncedBody, TheOwnerWritesTenFloatsPositionRotationVelocityAndSpin) {
  eng::World world;
  ff::RigidbodySync& sync = buildSynced(world, {1.5f, -2.0f});
  sync.entity().transform().setAngle(60.0f);
  // The velocities are set after this frame of no length, so they move nothing and the position
  // written is still (1.5, -2).
  world.frame(0.0f);
  sync.r->setVelocity({0.25f, 4.0f});
  sync.r->setAngularVelocity(-30.0f);
  ff::RpcArgs out;
  sync.writeStream(out);
  ASSERT_EQ(out.size(), ff::RIGIDBODY_SYNC_VALUES);
  // Sixty degrees about z gives z = sin 30° = 0.5 and w = cos 30° ≈ 0.866, with x and y zero.
  const eng::Quat q = eng::Quat::fromZ(60.0f);
  const float expected[] = {1.5f, -2.0f, 0.0f, q.x, q.y, q.z, q.w, 0.25f, 4.0f, -30.0f};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float* value = std::get_if<float>(&out[i]);
    ASSERT_NE(value, nullptr) << i;
    EXPECT_NEAR(*value, expected[i], 1e-4f) << i;
  }
  // What one side writes the other reads, into its buffer.
  ff::RigidbodySync& copy = buildSynced(world);
  std::size_t at = 0;
  EXPECT_TRUE(copy.readStream(out, at, true));
  EXPECT_NEAR(copy.latestRot.zDegrees(), 60.0f, 1e-3f);
  EXPECT_EQ(copy.buffered(), 1u);
}

TEST(SyncedBody, RefusesAStateThatIsNotOneWhole) {
  eng::World world;
  ff::RigidbodySync& sync = buildSynced(world);
  world.frame(0.0f);
  std::size_t at = 0;
  // A good state goes in first so that the refusals have something to spoil. None of the bad
  // states has 2 as its x, so one applied as far as its position would show.
  ASSERT_TRUE(sync.readStream(state({2.0f, 4.0f, 0.0f}, 90.0f, {3.0f, -1.0f}, 45.0f), at, true));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    ff::RpcArgs values;
  };
  // At 0 degrees the quaternion is (0, 0, 0, 1); clearing index 6, its w, leaves four zeros, which
  // cannot be scaled to a rotation.
  ff::RpcArgs zeroRotation = state({1.0f, 1.0f, 0.0f}, 0.0f, {}, 0.0f);
  zeroRotation[6] = 0.0f;
  ff::RpcArgs shortOne = state({1.0f, 1.0f, 0.0f}, 0.0f, {}, 0.0f);
  shortOne.pop_back();
  ff::RpcArgs wrongType = state({1.0f, 1.0f, 0.0f}, 0.0f, {}, 0.0f);
  // The integer 1 equals the float it replaces, so the type alone can be the reason for the
  // refusal.
  wrongType[0] = std::int32_t{1};
  const Case cases[] = {
      {"a position that is not a number", state({nan, 0.0f, 0.0f}, 0.0f, {}, 0.0f)},
      {"a position far out", state({0.0f, 1e9f, 0.0f}, 0.0f, {}, 0.0f)},
      {"an endless speed", state({0.0f, 0.0f, 0.0f}, 0.0f, {inf, 0.0f}, 0.0f)},
      {"a spin that is not a number", state({0.0f, 0.0f, 0.0f}, 0.0f, {}, nan)},
      {"a rotation of no length", zeroRotation},
      {"nine values", shortOne},
      {"a whole number among the floats", wrongType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    at = 0;
    EXPECT_FALSE(sync.readStream(c.values, at, false));
    EXPECT_EQ(sync.latestPos.x, 2.0f) << "the last good state stands";
    EXPECT_EQ(sync.buffered(), 1u);
  }
}

// --- The pose from the buffer ----------------------------------------------------------------------------

TEST(SyncedBuffer, BetweenTwoStatesThePoseFollowsTheirPositionsAndVelocities) {
  struct Case {
    const char* name;
    ff::SyncedPose a, b;  // 0.1 s apart
    double at;            // seconds after a
    ff::SyncedPose expected;
  };
  // The expected values are those of a cubic through both positions and velocities. Halfway, with
  // h = 0.1, its velocity is 1.5 · (b - a) / h less a quarter of the summed end velocities: the
  // walk gives 1.5 · 2 - 1 = 2, the jump 0.
  const Case cases[] = {
      {"a steady walk lies on its line", pose({0.0f, 0.0f}, {2.0f, 0.0f}), pose({0.2f, 0.0f}, {2.0f, 0.0f}), 0.05,
       pose({0.1f, 0.0f}, {2.0f, 0.0f})},
      // Up at 4 u/s, down at 4 u/s, level again: the top of the arc lies above both ends, h/8 · (4 + 4).
      {"a jump's top rises above both ends", pose({0.0f, 0.0f}, {0.0f, 4.0f}), pose({0.0f, 0.0f}, {0.0f, -4.0f}), 0.05,
       pose({0.0f, 0.1f}, {0.0f, 0.0f})},
      {"at a state it is that state", pose({1.0f, 2.0f}, {3.0f, 0.0f}, 10.0f, 5.0f),
       pose({1.3f, 2.0f}, {3.0f, 0.0f}, 10.5f, 5.0f), 0.0, pose({1.0f, 2.0f}, {3.0f, 0.0f}, 10.0f, 5.0f)},
      // From 170° turning at 400°/s, 210° lies ahead and -150° is the same angle: it goes up through 180°.
      {"a fast turn goes the way it spins", pose({}, {}, 170.0f, 400.0f), pose({}, {}, -150.0f, 400.0f), 0.05,
       pose({}, {}, 190.0f, 400.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty buffer: in a shared one, the state at 5.0 would come after the last
    // case's 5.1 and be dropped as older.
    eng::World world;
    ff::RigidbodySync& sync = buildSynced(world);
    sync.receive(5.0, c.a);
    sync.receive(5.1, c.b);
    const std::optional<ff::SyncedPose> p = sync.poseAt(5.0 + c.at);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->position.x, c.expected.position.x, 1e-4f);
    EXPECT_NEAR(p->position.y, c.expected.position.y, 1e-4f);
    EXPECT_NEAR(p->velocity.x, c.expected.velocity.x, 1e-3f);
    EXPECT_NEAR(p->velocity.y, c.expected.velocity.y, 1e-3f);
    // The angle is compared unwrapped, so the fast turn must yield 190 and not the equal angle
    // -170.
    EXPECT_NEAR(p->angle, c.expected.angle, 1e-2f);
    EXPECT_NEAR(p->spin, c.expected.spin, 1e-2f);
  }
}

TEST(SyncedBuffer, PastTheNewestStateItRunsOnForAShortTimeThenHolds) {
  eng::World world;
  ff::RigidbodySync& sync = buildSynced(world);
  EXPECT_FALSE(sync.poseAt(1.0)) << "nothing before the first state";
  sync.receive(1.0, pose({1.0f, 0.0f}, {2.0f, 1.0f}, 0.0f, 90.0f));
  // A tenth of a second past the state, x is 1 + 2 · 0.1 = 1.2 and the angle 90 · 0.1 = 9, with
  // the velocity unchanged.
  const auto soon = sync.poseAt(1.1);
  EXPECT_NEAR(soon->position.x, 1.2f, 1e-5f);
  EXPECT_NEAR(soon->position.y, 0.1f, 1e-5f);
  EXPECT_NEAR(soon->angle, 9.0f, 1e-4f);
  EXPECT_EQ(soon->velocity.x, 2.0f);
  const auto limit = static_cast<float>(ff::RIGIDBODY_SYNC_MAX_EXTRAPOLATION);
  // The first time lies 0.01 s past the limit, the others far beyond it. All must give the pose
  // reached at the limit, not a return to the last state received.
  for (double later : {1.01 + ff::RIGIDBODY_SYNC_MAX_EXTRAPOLATION, 2.0, 100.0}) {
    SCOPED_TRACE(later);
    const auto held = sync.poseAt(later);
    EXPECT_NEAR(held->position.x, 1.0f + 2.0f * limit, 1e-5f);
    EXPECT_NEAR(held->angle, 90.0f * limit, 1e-3f);
    EXPECT_EQ(held->velocity.x, 0.0f) << "a held copy stands still";
    EXPECT_EQ(held->spin, 0.0f);
  }
  // There is no running backwards: at 2 units a second, half a second earlier would have given x =
  // 0.
  EXPECT_EQ(sync.poseAt(0.5)->position.x, 1.0f) << "before the first state, the first";
}

TEST(SyncedBuffer, NoCurveJoinsStatesAGapApartAndTheBufferKeepsItsBound) {
  eng::World world;
  ff::RigidbodySync& sync = buildSynced(world);
  sync.receive(0.0, pose({0.0f, 0.0f}, {1.0f, 0.0f}));
  sync.receive(ff::RIGIDBODY_SYNC_MAX_GAP + 0.1, pose({5.0f, 0.0f}, {1.0f, 0.0f}));
  // As while the later state was missing: run on from the earlier, then held.
  EXPECT_NEAR(sync.poseAt(0.1)->position.x, 0.1f, 1e-5f);
  // The later state is buffered but not yet reached. At a speed of 1 the distance run equals the
  // time, so the held x is the extrapolation limit itself.
  EXPECT_NEAR(sync.poseAt(ff::RIGIDBODY_SYNC_MAX_GAP)->position.x,
              static_cast<float>(ff::RIGIDBODY_SYNC_MAX_EXTRAPOLATION), 1e-5f);

  // This time lies a little before the newest state, so it counts as late. The 0.5 sent after 3.0
  // further down is a much larger step back and empties the buffer instead.
  sync.receive(0.3, pose({9.0f, 9.0f}));
  EXPECT_EQ(sync.buffered(), 2u) << "a state older than the newest is not taken";
  // The forty states run from 1.05 to 3.0, more than the buffer holds, and the last falls on the
  // very time used for the replacement below.
  for (int i = 1; i <= 40; ++i) sync.receive(1.0 + 0.05 * i, pose({static_cast<float>(i), 0.0f}));
  EXPECT_EQ(sync.buffered(), ff::RIGIDBODY_SYNC_BUFFER);
  sync.receive(3.0, pose({-1.0f, 0.0f}));
  EXPECT_EQ(sync.poseAt(3.0)->position.x, -1.0f) << "one at the same time replaces the newest";
  sync.receive(0.5, pose({7.0f, 0.0f}));
  EXPECT_EQ(sync.buffered(), 1u) << "the owner's clock started again";
  EXPECT_EQ(sync.poseAt(0.5)->position.x, 7.0f);
}

// --- Copies over the service -----------------------------------------------------------------------------

/// An owner and a copy of one synced body (view 1001, owned by participant 1) over the in-memory service.
struct SyncedPair {
  explicit SyncedPair(ff::InMemoryRoomService::Config config = {}, bool limb = false) : room(2, config) {
    room.joinAll();
    // Both worlds build the same body with the same view id and owner, so nothing has to be
    // spawned over the service for the states to find their copy.
    room.everywhere([limb](eng::World& w, int) { buildSynced(w, {0.0f, 2.0f}, limb); });
    room.step(0.1f);
    // The limb has no sync of its own, so the first one found is the crate's in either world.
    owner = room.world(0).findFirst<ff::RigidbodySync>();
    copy = room.world(1).findFirst<ff::RigidbodySync>();
  }
  eng::Vec2 ownerAt() const { return owner->entity().transform().position().xy(); }
  eng::Vec2 copyAt() const { return copy->entity().transform().position().xy(); }

  Room room;
  ff::RigidbodySync* owner = nullptr;
  ff::RigidbodySync* copy = nullptr;
};

TEST(SyncedCopies, ACopyShowsWhereItsOwnerWasAFixedIntervalEarlier) {
  // The fixed seed makes the link's losses repeat from run to run, which the tight bound on the
  // worst error relies on.
  SyncedPair pair({.delay = 0.1, .loss = 0.05, .seed = 7});
  ASSERT_TRUE(pair.owner && pair.copy);
  std::vector<std::pair<double, eng::Vec2>> track;  // the owner's clock, its body there
  float worst = 0.0f;
  double behind = 0.0;
  int measured = 0;
  for (int f = 0; f < 200; ++f) {
    const float t = static_cast<float>(f) * 0.02f;
    // The velocity keeps changing in both axes, so a copy that merely held its last pose, or ran
    // on at an old speed, would leave the owner's path.
    pair.owner->r->setVelocity({3.0f * std::cos(t * 2.0f), 2.0f * std::sin(t * 3.0f)});
    pair.room.frame();
    track.emplace_back(pair.room.mp(0).clock(), pair.ownerAt());
    const std::optional<double> shown = pair.copy->shownTime();
    // The first 30 frames are recorded but not judged, giving the delayed states time to arrive
    // and fill the copy's buffer.
    if (f < 30 || !shown) continue;
    // The owner's pose at the time shown, between the two frames around it.
    for (std::size_t i = 1; i < track.size(); ++i) {
      if (track[i].first < *shown) continue;
      // The share of the way from one recorded frame to the next: a time of 1.03 between frames at
      // 1.02 and 1.04 gives 0.5, the point halfway between the two positions.
      const auto s = static_cast<float>((*shown - track[i - 1].first) / (track[i].first - track[i - 1].first));
      const eng::Vec2 then = track[i - 1].second + (track[i].second - track[i - 1].second) * s;
      worst = std::max(worst, (pair.copyAt() - then).length());
      break;
    }
    behind += pair.room.mp(1).clock() - *shown;
    ++measured;
  }
  // Of the 170 frames that could be measured more than 100 must be, or the bounds below would pass
  // on few samples and the average could divide by zero.
  ASSERT_GT(measured, 100);
  EXPECT_LT(worst, 0.05f) << "the copy strayed from its owner's path";
  // The link's delay and the interval behind the newest state.
  EXPECT_NEAR(behind / measured, 0.1 + ff::RIGIDBODY_SYNC_DELAY, 0.03);
  EXPECT_TRUE(pair.copy->r->isKinematic()) << "the owner alone moves its copies";
  EXPECT_FALSE(pair.owner->r->isKinematic());
  EXPECT_FALSE(pair.owner->shownTime()) << "the owner's body is never moved by its sync";
}

TEST(SyncedCopies, ACorrectionShrinksByTheTimePassedWhateverTheFrameAndStepTimes) {
  struct Case {
    float frame;
    float step;
  };
  // The pairs cover a frame equal to the step, frames shorter than a step, and one frame holding
  // ten steps. A correction by a fixed share per frame would leave a different remainder in each.
  for (Case c : {Case{0.02f, 0.02f}, Case{1.0f / 60.0f, 0.02f}, Case{1.0f / 144.0f, 0.01f}, Case{0.05f, 0.005f}}) {
    SCOPED_TRACE("frame " + std::to_string(c.frame) + ", step " + std::to_string(c.step));
    SyncedPair pair;
    pair.room.frameTime = c.frame;
    pair.room.everywhere([&](eng::World& w, int) { w.clock().setFixedDeltaTime(c.step); });
    pair.room.step(0.5f);  // the owner stands still: so does its copy
    ASSERT_LT((pair.copyAt() - pair.ownerAt()).length(), 1e-3f);
    // Knocked off by a unit, less than the snap distance, it catches up over the correction time.
    pair.copy->entity().transform().translate({1.0f, 0.0f, 0.0f});
    pair.room.step(ff::RIGIDBODY_SYNC_CORRECTION_TIME);
    // Decay by time leaves exp(-t / T) of the error, about 0.37 of the unit after one correction
    // time T. The tolerance allows for time being counted in whole frames and steps.
    EXPECT_NEAR((pair.copyAt() - pair.ownerAt()).length(), std::exp(-1.0f), 0.12f);
    pair.room.step(1.0f);
    EXPECT_LT((pair.copyAt() - pair.ownerAt()).length(), 1e-3f);
  }
}

TEST(SyncedCopies, AFarCopyJumpsToItsPoseWithTheBodiesBesideIt) {
  SyncedPair pair({}, true);
  pair.room.step(0.3f);
  eng::Entity* limb = pair.room.world(1).findByName("Limb");
  ASSERT_TRUE(limb);
  const eng::Vec2 limbBefore = limb->transform().position().xy();
  // Only the owner's crate is moved, not the limb beside it, and the limb is not synced. The
  // copy's limb can therefore reach its new place only by being taken along in the copy's jump.
  pair.owner->entity().transform().translate({6.0f, 0.0f, 0.0f});
  pair.room.step(0.04f);  // the owner's body there, its state sent
  float largestStep = 0.0f;
  // Taken before the delayed copy shows the move; if the jump had already happened here, no later
  // frame could measure it.
  eng::Vec2 last = pair.copyAt();
  for (int f = 0; f < 20; ++f) {
    pair.room.frame();
    largestStep = std::max(largestStep, (pair.copyAt() - last).length());
    last = pair.copyAt();
  }
  EXPECT_LT((pair.copyAt() - pair.ownerAt()).length(), 1e-3f);
  // The whole move is 6 units, so a single frame of more than 5.9 leaves no room for a sweep
  // spread over several.
  EXPECT_GT(largestStep, 5.9f) << "it swept there instead of jumping";
  EXPECT_NEAR(limb->transform().position().x - limbBefore.x, 6.0f, 0.05f) << "its limb stayed behind";
}

TEST(SyncedCopies, WhenStatesStopACopyRunsOnBrieflyAndThenHolds) {
  SyncedPair pair;
  for (int f = 0; f < 50; ++f) {
    pair.owner->r->setVelocity({4.0f, 0.0f});
    pair.room.frame();
  }
  pair.room.service.setLoss(1.0);
  // The copy is shown behind its newest state, so after the loss it may still cover that delay and
  // then the extrapolation limit, both at 4 units a second. The bound below adds 0.05 s of slack.
  const float lastSeen = pair.copyAt().x;
  pair.room.step(1.0f);
  const float held = pair.copyAt().x;
  pair.room.step(1.0f);
  // The comparison is exact on purpose: a held copy must not creep, not even by the tail of a
  // correction.
  EXPECT_EQ(pair.copyAt().x, held) << "it ran on for ever";
  EXPECT_LT(held - lastSeen,
            4.0f * (static_cast<float>(ff::RIGIDBODY_SYNC_DELAY + ff::RIGIDBODY_SYNC_MAX_EXTRAPOLATION) + 0.05f));
  EXPECT_EQ(pair.copy->r->velocity().x, 0.0f);
  pair.room.service.setLoss(0.0);
  pair.room.step(0.5f);
  EXPECT_LT((pair.copyAt() - pair.ownerAt()).length(), 0.5f) << "it did not come back to its owner";
}

TEST(SyncedCopies, SendTimesThatRunBackwardsOrFarAheadAreRefusedWhereTheyEnter) {
  Room room(2);
  room.joinAll();
  // The raw participant writes its own send times into its requests, which lets the test send
  // times that run backwards or leap ahead.
  RawParticipant raw(room);
  const std::int32_t view = raw.actor * ff::VIEW_IDS_PER_ACTOR + 1;
  ff::RigidbodySync& copy = buildSynced(room.world(0));
  copy.entity().get<ff::NetworkView>()->viewID = view;
  copy.entity().get<ff::NetworkView>()->owner = raw.actor;
  room.step(0.1f);
  struct Sent {
    std::int32_t ms;
    bool taken;
  };
  const std::int64_t droppedBefore = room.mp(0).dropped().malformed;
  float lastTaken = 0.0f;
  float x = 0.0f;
  // The 5'200 after the refused far-ahead time is the telling one: had that time been kept as the
  // newest, everything after it would look late and be refused too.
  for (Sent s : {Sent{5'000, true}, Sent{4'000, false}, Sent{5'100, true}, Sent{ff::MAX_STREAM_SENT_MS, false},
                 Sent{5'200, true}}) {
    SCOPED_TRACE(s.ms);
    // Each send has its own x, so the latest position tells which state was taken last: 1, 1, 3,
    // 3, 5 over the five sends.
    x += 1.0f;
    raw.send(ff::request::Stream{view, state({x, 2.0f, 0.0f}, 0.0f, {}, 0.0f), s.ms});
    room.step(0.05f);
    if (s.taken) lastTaken = x;
    EXPECT_EQ(copy.latestPos.x, lastTaken);
  }
  EXPECT_EQ(room.mp(0).dropped().malformed - droppedBefore, 2);
  ASSERT_TRUE(room.mp(0).clockOffset(raw.actor));
}

TEST(SyncedCopies, AFighterCopyStandsAsItsOwnerStandsWhileItsOwnMuscleWouldTurnIt) {
  Room room(2);
  room.joinAll();
  room.everywhere([](eng::World& w, int) {
    ff::Multiplayer::of(w).networkedTemplates[ff::PLAYER_CONTROLLER_PATH] = {};
    fftest::addGround(w, "Floor", {0.0f, -0.5f}, {40.0f, 1.0f});
  });
  room.step(0.1f);
  ASSERT_TRUE(room.mp(0).instantiate(ff::PLAYER_CONTROLLER_PATH, {0.0f, 1.15f}));
  room.step(1.0f);
  ff::RigidbodySync* owner = room.world(0).findFirst<ff::RigidbodySync>();
  ff::RigidbodySync* copy = room.world(1).findFirst<ff::RigidbodySync>();
  ASSERT_TRUE(owner && copy);
  // The copy's torso muscle pulls toward 70 degrees each step; the copy stands as its owner does.
  ff::RagdollLimb* muscle = copy->entity().get<ff::RagdollLimb>();
  // An inactive muscle would not pull at all, and the test would pass without showing anything.
  ASSERT_TRUE(muscle && muscle->isMuscleActive);
  for (int f = 0; f < 100; ++f) {
    // The target is set again before each frame, so one written by the fighter's own code during a
    // frame does not last.
    muscle->muscleRotation = 70.0f;
    room.frame();
  }
  const float ownerAngle = eng::wrapAngle(owner->entity().transform().angle());
  ASSERT_LT(std::fabs(ownerAngle), 10.0f) << "the owner fell";
  // The difference is wrapped, not the two angles apart: 359.5 against 0.5 degrees is then -1 and
  // not 359.
  EXPECT_NEAR(eng::wrapAngle(copy->entity().transform().angle() - ownerAngle), 0.0f, 2.0f);
  EXPECT_LT((copy->entity().transform().position().xy() - owner->entity().transform().position().xy()).length(), 0.1f);
}

TEST(SyncedCopies, ACopyThatBecomesThisParticipantsIsGivenBackToItsPhysics) {
  SyncedPair pair;
  pair.room.step(0.3f);
  ASSERT_TRUE(pair.copy->r->isKinematic());
  // The owner is changed in the copy's world alone, to the participant of that world, and the sync
  // must notice it while running.
  pair.copy->entity().get<ff::NetworkView>()->owner = pair.room.actor(1);
  pair.room.step(0.1f);
  EXPECT_FALSE(pair.copy->r->isKinematic());
  // The former owner's states are dropped too, so none of them is left to place a body that
  // physics now moves.
  EXPECT_EQ(pair.copy->buffered(), 0u);
}

}  // namespace
}  // namespace fftest
