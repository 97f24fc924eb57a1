// The hand and the weapon set, offline and online: picking up and dropping items, tracking the nearest
// "Equipable" item, attack requests, weapon selection and the bone-break bonus by view id.

#include <string>

#include "body/rotation_flipper.h"
#include "control/grab.h"
#include "control_fixture.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "platform/equipable.h"

namespace fftest {
namespace {

using eng::Vec2;

/// A local player's fighter in a match.
class HandScene : public ControlScene {
 public:
  // The fighter is registered as the match's local player, so the tests start with one that this
  // device controls.
  HandScene() {
    f = fighter("Player");
    match().localPlayer.reset(f.player);
  }
  /// A loose item tagged "Equipable" lying in the level.
  UseCounter& loose(const std::string& name, Vec2 at) {
    // Created without a parent, which is what makes the item free to be picked up; the tag is what
    // lets the hand's trigger notice it.
    UseCounter& it = item(name, at);
    it.entity().setTag("Equipable");
    return it;
  }
  /// The interact key goes down for one frame.
  void pressInteractKey() {
    eng::InputEvent key;
    key.kind = eng::InputEvent::Kind::KeyDown;
    key.key = eng::keys::letter('e');
    world.input().feed(key);
    step();
  }
  // True only if both the torso and the hand collider ignore the item. A pick-up must switch this
  // on, or the held item would push against its own fighter, and a drop must switch it off.
  bool ignoredByFighter(eng::Entity& itemEntity) const {
    eng::Collider* c = itemEntity.get<eng::Collider>();
    return world.findSystem<eng::PhysicsWorld>()->isIgnoring(*f.torso->collider, *c) &&
           world.findSystem<eng::PhysicsWorld>()->isIgnoring(*f.handLimb->collider, *c);
  }
  Fighter f;
};

// Each test inherits one ready fighter; the table tests build a further HandScene for each case,
// so nothing held or sent carries over.
class ControlHand : public ::testing::Test, public HandScene {};

TEST_F(ControlHand, PickUpAttachesTheNearestLooseItemToTheGrip) {
  UseCounter& gun = loose("Gun", {8.0f, 2.0f});
  auto& flipper = gun.entity().add<ff::RotationFlipper>();
  // The trigger is called directly, so the gun need not physically touch a hand that is several
  // units away.
  f.hand->onTriggerEnter(*gun.entity().get<eng::Collider>());
  ASSERT_EQ(f.hand->nearestInteractable.get(), &gun.entity());

  // Calling the method itself skips the key and the network, so no room or view is needed.
  f.hand->RPC_OnInteract();
  EXPECT_EQ(f.hand->currentInteractable.get(), &gun.entity());
  EXPECT_EQ(gun.entity().transform().parent(), &f.grip->transform());
  EXPECT_EQ(gun.entity().transform().position(), f.grip->transform().position());
  EXPECT_TRUE(gun.entity().get<eng::RigidBody>()->isKinematic());
  EXPECT_TRUE(flipper.activeRotationFlip);
  EXPECT_TRUE(ignoredByFighter(gun.entity()));
  // Picking up does not forget the nearest item: interacting again drops it and picks it up again.
  f.hand->RPC_OnInteract();
  EXPECT_EQ(f.hand->currentInteractable.get(), &gun.entity());
  EXPECT_EQ(gun.entity().transform().parent(), &f.grip->transform());
}

// With an Equipable the result is the grip's angle plus the offset, wrapped into 0 to 360: 300 +
// 90 = 390 gives 30, and 30 - 45 = -15 gives 345. The item's earlier angle drops out. Without one,
// its old angle is kept as the local angle under the grip: 30 + 75 = 105.
TEST_F(ControlHand, APickedUpItemSitsAtTheGripsAngleTurnedByItsOffset) {
  struct Case {
    const char* name;
    float handAngle;  // degrees
    float itemAngle;  // before the pick-up
    bool equipable;
    float offset;
    float expected;  // the item's world angle after it
  };
  const Case cases[] = {
      {"no offset", 30.0f, 75.0f, true, 0.0f, 30.0f},
      {"a quarter turn", 30.0f, 75.0f, true, 90.0f, 120.0f},
      {"past a whole turn", 300.0f, 10.0f, true, 90.0f, 30.0f},
      {"a negative offset", 30.0f, 75.0f, true, -45.0f, 345.0f},
      {"no Equipable keeps its local angle", 30.0f, 75.0f, false, 0.0f, 105.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandScene scene;
    UseCounter& gun = scene.loose("Gun", {8.0f, 2.0f});
    gun.entity().transform().setAngle(c.itemAngle);
    if (c.equipable) gun.entity().add<ff::Equipable>().rotationOffset = c.offset;
    // Has to be turned before the pick-up, which takes the angle the grip has at that moment.
    scene.f.handLimb->entity().transform().setAngle(c.handAngle);
    scene.f.hand->nearestInteractable.reset(&gun.entity());
    scene.f.hand->RPC_OnInteract();
    ASSERT_EQ(scene.f.hand->currentInteractable.get(), &gun.entity());
    EXPECT_NEAR(gun.entity().transform().angle(), c.expected, 1e-3f);
  }
}

TEST_F(ControlHand, InteractDropsWhatItHoldsWhenNothingFreeIsNear) {
  struct Case {
    const char* name;
    bool holdsLooseItem;  // else a weapon of the set (a child of the fighter)
  };
  const Case cases[] = {
      {"a loose item, nothing near", true},
      {"a weapon of the set, nothing near", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandScene scene;
    Fighter& fi = scene.f;
    UseCounter& held = c.holdsLooseItem ? scene.loose("Gun", {8.0f, 2.0f}) : scene.item("Sword", {}, fi.grip);
    if (c.holdsLooseItem) {
      fi.hand->nearestInteractable.reset(&held.entity());
      fi.hand->RPC_OnInteract();
      // Picking up keeps the nearest item remembered, so without this the next interaction would
      // drop the gun and take it straight back.
      fi.hand->nearestInteractable.reset();
    } else {
      // A weapon of the set never went through a pick-up here, so its held state is built by hand:
      // kinematic, and current in the hand. The drop must then undo the first as it does for a
      // loose item.
      held.entity().get<eng::RigidBody>()->setKinematic(true);
      fi.hand->currentInteractable.reset(&held.entity());
    }
    // The world position is taken while the item is still attached; letting go may change its
    // parent but must not move it.
    const eng::Vec3 where = held.entity().transform().position();
    fi.hand->RPC_OnInteract();
    EXPECT_EQ(fi.hand->currentInteractable.get(), nullptr);
    EXPECT_EQ(held.entity().transform().parent(), nullptr);
    EXPECT_EQ(held.entity().transform().position(), where);
    EXPECT_FALSE(held.entity().get<eng::RigidBody>()->isKinematic());
    EXPECT_FALSE(scene.ignoredByFighter(held.entity()));
  }
}

TEST_F(ControlHand, AnItemThatIsNotFreeInTheLevelIsNotPickedUp) {
  eng::Entity& shelf = make("Shelf", {8.0f, 2.0f});
  // Tag and trigger are as for a loose item; only the shelf as its parent makes the gun count as
  // taken.
  UseCounter& gun = item("Gun", {8.0f, 2.5f}, &shelf);
  gun.entity().setTag("Equipable");
  f.hand->onTriggerEnter(*gun.entity().get<eng::Collider>());
  f.hand->RPC_OnInteract();
  EXPECT_EQ(f.hand->currentInteractable.get(), nullptr);
  EXPECT_EQ(gun.entity().transform().parent(), &shelf.transform());
}

TEST_F(ControlHand, InteractWithAnEmptyHandAndNothingNearChangesNothing) {
  f.hand->RPC_OnInteract();
  EXPECT_EQ(f.hand->currentInteractable.get(), nullptr);
  // Reset must cope with an empty hand as well.
  f.hand->Reset();
  EXPECT_EQ(f.hand->currentInteractable.get(), nullptr);
}

TEST_F(ControlHand, InteractKeyOfflineChangesNothing) {
  UseCounter& gun = loose("Gun", {8.0f, 2.0f});
  view(f.handLimb->entity(), 3, 0);
  // An item is near and the hand has a view, so the key would have something to take; offline it
  // still starts no pick-up, unlike the direct call in the tests above.
  f.hand->nearestInteractable.reset(&gun.entity());
  pressInteractKey();
  EXPECT_EQ(f.hand->currentInteractable.get(), nullptr);
  EXPECT_EQ(gun.entity().transform().parent(), nullptr);
}

TEST_F(ControlHand, InteractKeyInARoomPicksUpThroughTheHandsView) {
  goOnline(1);
  UseCounter& gun = loose("Gun", {8.0f, 2.0f});
  // The view belongs to participant 1, which is this device, so the key may act for this hand.
  view(f.handLimb->entity(), 3, 1);
  f.hand->nearestInteractable.reset(&gun.entity());
  pressInteractKey();
  EXPECT_EQ(f.hand->currentInteractable.get(), &gun.entity());
  // One recorded call and an item already in the hand: the call is sent to the others and also
  // runs here.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "RPC_OnInteract");
  EXPECT_EQ(sent[0].viewID, 3);
}

TEST_F(ControlHand, APickUpFromAnotherParticipantThanTheOwnerNeitherDropsNorTakes) {
  goOnline(1);
  UseCounter& held = item("Held", {}, f.grip);
  f.hand->currentInteractable.reset(&held.entity());
  UseCounter& lying = loose("Lying", {8.0f, 2.0f});
  f.hand->nearestInteractable.reset(&lying.entity());
  // Participant 2 owns this hand while the device is participant 1. The last argument of receive
  // is the sender, so 5 is refused and 2 is accepted.
  ff::NetworkView& hand = view(f.handLimb->entity(), 3, 2);
  eng::log::Capture log;
  EXPECT_FALSE(hand.receive("RPC_OnInteract", {}, 5)) << "a participant who does not own the fighter";
  // An interaction drops before it takes, so a refusal must come ahead of both steps; checking
  // only the lying item would miss a lost weapon.
  EXPECT_EQ(f.hand->currentInteractable.get(), &held.entity()) << "still holding its own";
  EXPECT_EQ(lying.entity().transform().parent(), nullptr);
  EXPECT_TRUE(hand.receive("RPC_OnInteract", {}, 2)) << "the owner";
}

TEST_F(ControlHand, NearestItemFollowsEquipableTriggerEnterAndExit) {
  UseCounter& first = loose("First", {8.0f, 2.0f});
  UseCounter& second = loose("Second", {9.0f, 2.0f});
  UseCounter& plain = item("Plain", {10.0f, 2.0f});  // not tagged: ignored
  auto& hand = *f.hand;
  hand.onTriggerEnter(*first.entity().get<eng::Collider>());
  hand.onTriggerEnter(*second.entity().get<eng::Collider>());
  hand.onTriggerEnter(*plain.entity().get<eng::Collider>());
  // The last tagged item to enter wins and replaces the one before.
  EXPECT_EQ(hand.nearestInteractable.get(), &second.entity());
  // Leaving clears the field only if the leaving item is the remembered one, so First going away
  // must not forget Second.
  hand.onTriggerExit(*first.entity().get<eng::Collider>());
  EXPECT_EQ(hand.nearestInteractable.get(), &second.entity());
  hand.onTriggerExit(*second.entity().get<eng::Collider>());
  EXPECT_EQ(hand.nearestInteractable.get(), nullptr);
}

TEST_F(ControlHand, AttackRequestUsesTheItemOfflineAndOnlyTheOwnerSendsOnline) {
  struct Case {
    const char* name;
    bool online;
    int owner;
    bool dead;
    int uses;
    int sentCalls;
  };
  const Case cases[] = {
      {"offline", false, 0, false, 1, 0},
      {"offline, dead", false, 0, true, 0, 0},
      {"online, our fighter", true, 1, false, 1, 1},
      {"online, another participant's fighter", true, 2, false, 0, 0},
      {"online, dead", true, 1, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandScene scene;
    if (c.online) scene.goOnline(1);
    // The attack call travels through the view on the fighter's root, not one on the hand as the
    // interaction does.
    scene.view(*scene.f.root, 9, c.owner);
    UseCounter& gun = scene.item("Gun", {}, scene.f.grip);
    scene.f.hand->currentInteractable.reset(&gun.entity());
    scene.f.hand->dir = {0.5f, -0.25f};
    scene.f.creature->isDead = c.dead;
    scene.f.hand->OnShot();
    // Online, our own fighter gives one use and one sent call: the attack runs here as well as
    // being sent. A dead fighter does neither, online or offline.
    EXPECT_EQ(gun.uses, c.uses);
    ASSERT_EQ(static_cast<int>(scene.sent.size()), c.sentCalls);
    if (c.uses) {
      EXPECT_EQ(gun.lastParent, "Hand");
      EXPECT_EQ(gun.lastDir, (Vec2{0.5f, -0.25f}));
    }
    if (c.sentCalls) {
      EXPECT_EQ(scene.sent[0].method, "RPC_OnAttack");
      Vec2 dir;
      // The aim travels as argument 0, so that other copies can attack in the owner's direction
      // instead of their own.
      ASSERT_TRUE(ff::rpcArg(scene.sent[0].args, 0, dir));
      EXPECT_EQ(dir, (Vec2{0.5f, -0.25f}));
    }
  }
}

TEST_F(ControlHand, SelectingAWeaponMakesItCurrentAndDeselectingKeepsIt) {
  // Eight weapons fill slots 0 to 7, which makes slot 8 below the first one out of range.
  for (int i = 0; i < 8; ++i) f.player->Weapons.emplace_back(&item("W" + std::to_string(i), {}, f.grip).entity());
  auto weapon = [&](int i) { return f.player->Weapons[static_cast<std::size_t>(i)].get(); };
  f.player->SelectWeapon(true, 3);
  EXPECT_TRUE(weapon(3)->activeSelf());
  EXPECT_EQ(f.hand->currentInteractable.get(), weapon(3));
  f.player->SelectWeapon(false, 3);
  EXPECT_FALSE(weapon(3)->activeSelf());
  // Deselecting switches the object off but leaves the hand's reference alone, which is what lets
  // the attack below still use weapon 3.
  EXPECT_EQ(f.hand->currentInteractable.get(), weapon(3));
  // Attacks still reach the inactive current weapon.
  f.player->OnAttack();
  EXPECT_EQ(weapon(3)->get<UseCounter>()->uses, 1);

  eng::log::Capture log;
  f.player->SelectWeapon(true, 8);
  EXPECT_TRUE(log.contains("no weapon slot 8"));
  // A slot out of range is logged and changes nothing, so weapon 3 stays current.
  EXPECT_EQ(f.hand->currentInteractable.get(), weapon(3));

  f.player->SelectWeapon(true, 1);
  f.player->DisableWeapon();
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(weapon(i)->activeSelf());
  // DisableWeapon, too, only deactivates: all eight objects are off, yet the hand still refers to
  // slot 1.
  EXPECT_EQ(f.hand->currentInteractable.get(), weapon(1));
}

TEST_F(ControlHand, RemoteCallsActOnlyForTheMatchingViewId) {
  goOnline(1);
  ff::NetworkView& own = view(*f.root, 11, 1);
  f.player->Weapons.emplace_back(&item("W0", {}, f.grip).entity());
  eng::Entity& popup = make("BonePopup");
  popup.setActive(false);
  gamePlay->boneBonusObj.reset(&popup);

  // The argument names the fighter meant; 12 is not this view's id, 11, so the call arrives but
  // does nothing.
  own.receive("RPC_DisableWeapon", {std::int32_t{12}});
  EXPECT_TRUE(f.player->Weapons[0]->activeSelf());
  own.receive("RPC_DisableWeapon", {std::int32_t{11}});
  EXPECT_FALSE(f.player->Weapons[0]->activeSelf());

  // The bonus goes to the participant whose own fighter has the id and killed the victim as seen here,
  // once per dead fighter: every participant that sees the body land on a spear sends the call.
  auto victim = [&](const char* name, float x, std::int32_t id) {
    Fighter v = fighter(name, {.x = x});
    v.creature->isDead = true;
    // The victim's targetEnemy names its killer. Together with isDead it makes the bonus payable,
    // and the id in the call must then be that killer's view id.
    v.player->targetEnemy.reset(f.root);
    return &view(*v.root, id, 2);
  };
  ff::NetworkView* first = victim("First", 20.0f, 13);
  // The killer's id is 11, so a call naming 12 pays nothing.
  first->receive("RPC_GetBoneBonus", {std::int32_t{12}});
  EXPECT_EQ(gamePlay->earnedCoins, 0);
  first->receive("RPC_GetBoneBonus", {std::int32_t{11}});
  first->receive("RPC_GetBoneBonus", {std::int32_t{11}});
  // Two identical calls for one body pay 5 coins, not 10.
  EXPECT_EQ(gamePlay->earnedCoins, 5);
  EXPECT_TRUE(popup.activeSelf());
  // Another victim pays again.
  ff::NetworkView* second = victim("Second", 40.0f, 14);
  second->receive("RPC_GetBoneBonus", {std::int32_t{11}});
  second->receive("RPC_GetBoneBonus", {std::int32_t{11}});
  // The once-only rule is kept per victim and not per killer: the second body adds its own 5,
  // making 10, and its repeated call adds none.
  EXPECT_EQ(gamePlay->earnedCoins, 10);

  own.receive("RPC_SelectWeapon", {true, std::int32_t{0}});
  EXPECT_TRUE(f.player->Weapons[0]->activeSelf());
  eng::log::Capture log;
  // One int where a bool and an int are expected: the argument types are checked before the method
  // runs, so receive returns false and logs both signatures.
  EXPECT_FALSE(own.receive("RPC_SelectWeapon", {std::int32_t{0}}));
  EXPECT_TRUE(log.contains("refused: expected RPC_SelectWeapon(bool, int), got (int)"));
}

TEST_F(ControlHand, OneDevicesKeysActOnlyThroughItsOwnFighter) {
  goOnline(1);
  // Our fighter and the copy of participant 2's, each with a hand view, a grab and a loose item near.
  Fighter theirs = fighter("Theirs", {.x = 20.0f});
  // One fighter with what its hand is given; grab and loose stay null until the loop below fills
  // them in.
  struct Side {
    Fighter* f;
    int owner;
    int handView;
    ff::Grab* grab = nullptr;
    UseCounter* loose = nullptr;
  };
  Side sides[] = {{&f, 1, 3}, {&theirs, 2, 4}};
  for (Side& side : sides) {
    // The root views get ids 13 and 14, clear of the hand views 3 and 4, because calls are told
    // apart by view id.
    view(*side.f->root, side.handView + 10, side.owner);
    view(side.f->handLimb->entity(), side.handView, side.owner);
    side.grab = &side.f->handLimb->entity().add<ff::Grab>();
    side.loose = &loose("Gun" + std::to_string(side.owner), {side.f->root->transform().position().x + 8.0f, 2.0f});
    // Both hands have something to take, so if theirs stays empty it is because of ownership and
    // not for want of an item.
    side.f->hand->nearestInteractable.reset(&side.loose->entity());
  }
  pressInteractKey();
  eng::InputEvent grab;
  grab.kind = eng::InputEvent::Kind::PointerDown;
  grab.button = 2;
  world.input().feed(grab);
  step();

  // Both fighters saw the same key, yet only one call went out, from hand view 3.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].viewID, 3);
  EXPECT_EQ(f.hand->currentInteractable.get(), &sides[0].loose->entity());
  EXPECT_EQ(theirs.hand->currentInteractable.get(), nullptr);
  EXPECT_TRUE(sides[0].grab->isGrabbing);
  EXPECT_FALSE(sides[1].grab->isGrabbing);
}

TEST_F(ControlHand, AComputerFightersHandNeverReadsTheDevice) {
  // The scene is offline, so no view ownership tells the two apart; being a computer fighter has
  // to be enough to keep the bot's grab off the button.
  Fighter bot = fighter("Bot", {.x = 20.0f, .ai = true});
  auto& botGrab = bot.handLimb->entity().add<ff::Grab>();
  auto& ownGrab = f.handLimb->entity().add<ff::Grab>();
  eng::InputEvent grab;
  grab.kind = eng::InputEvent::Kind::PointerDown;
  grab.button = 2;
  world.input().feed(grab);
  step();
  EXPECT_TRUE(ownGrab.isGrabbing);
  EXPECT_FALSE(botGrab.isGrabbing);
}

TEST_F(ControlHand, TheOwnersCallsRunOnTheCopyOfItsFighter) {
  goOnline(1);
  // Participant 2 owns this view while the device is participant 1, so the fighter acts only on
  // calls it receives.
  ff::NetworkView& theirs = view(*f.root, 21, 2);
  UseCounter& gun = item("Gun", {}, f.grip);
  f.player->Weapons.emplace_back(&gun.entity());
  f.player->Weapons.emplace_back(nullptr);  // an empty slot

  // Selecting arrives first, then the attack with the owner's aim, not this copy's.
  f.hand->dir = {1.0f, 0.0f};
  // The order matters: the attack uses the hand's current item, and that is empty until this
  // selection has run.
  EXPECT_TRUE(theirs.receive("RPC_SelectWeapon", {true, std::int32_t{0}}));
  EXPECT_TRUE(theirs.receive("RPC_OnAttack", {Vec2{0.0f, -1.0f}}));
  EXPECT_EQ(f.hand->currentInteractable.get(), &gun.entity());
  EXPECT_EQ(gun.uses, 1);
  EXPECT_EQ(gun.lastDir, (Vec2{0.0f, -1.0f}));
  // The empty slot leaves the hand as it was, on every copy.
  EXPECT_TRUE(theirs.receive("RPC_SelectWeapon", {true, std::int32_t{1}}));
  EXPECT_EQ(f.hand->currentInteractable.get(), &gun.entity());
  // This copy never sends for the owner.
  f.hand->OnShot();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(gun.uses, 1);
}

}  // namespace
}  // namespace fftest
