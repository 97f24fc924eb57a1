/*
 * Takes a world's entities and components through their lives and runs its frame. Entities enter
 * through adopt and components through registerComponent; bringUp then calls awake and onEnable,
 * queues start and puts the component into the per-step lists that runStep walks. The flags
 * awoken_, enabledCalled_, started_ and destroyQueued_ decide which hook may still run, so they
 * are set before the hook is called. Destroys wait in a queue until after the late updates;
 * teardown runs the hooks and marks things dead, and removeDestroyed frees them afterwards, so raw
 * pointers held by a running pass stay valid.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registration_list.h"
#include "engine/core/scheduler.h"
#include "engine/core/system_registration.h"

namespace eng {

// The seed is read from config_, since the parameter has been moved from by then; this relies on
// config_ being declared before random_.
World::World(WorldConfig config) : config_(std::move(config)), random_(config_.seed) {
  if (config_.assetsDir.empty()) config_.assetsDir = std::string(FLOPFIGHT_SOURCE_DIR) + "/assets";
  // Made before any system is installed, because scheduler() dereferences this pointer.
  scheduler_ = std::make_unique<Scheduler>();
  // Every registered system, lowest rank first; one rank in the same order in every build.
  std::vector<const SystemRegistrationBase*> registered;
  for (const SystemRegistrationBase* r = RegistrationList::systems(); r; r = r->next()) registered.push_back(r);
  std::sort(registered.begin(), registered.end(), [](const SystemRegistrationBase* a, const SystemRegistrationBase* b) {
    if (a->rank() != b->rank()) return a->rank() < b->rank();
    return std::string_view(a->typeName()) < std::string_view(b->typeName());
  });
  for (const SystemRegistrationBase* r : registered) r->install(*this);
}

World::~World() {
  // Tear everything down through the normal path so components see onDisable/onDestroy and systems
  // release what they hold while the world is still whole.
  for (Entity* root : std::vector<Entity*>(roots_)) tearDown(*root);
  // Entities are freed while systems_ is still filled, so a destructor that reaches for a system
  // finds it.
  removeDestroyed();
  entities_.clear();
  systems_.clear();
}

// Entities ---------------------------------------------------------------------------------------------

Entity& World::create(std::string name, Entity* parent) {
  return adopt(std::make_unique<Entity>(*this, std::move(name)), parent);
}

// Links the entity directly, without converting its position: its local values are from now on
// read relative to `parent`. Entities and components draw serials from one counter, so serial
// order is creation order. The returned reference survives growth of entities_, which holds only
// the owning pointers.
Entity& World::adopt(std::unique_ptr<Entity> entity, Entity* parent) {
  Entity& e = *entity;
  e.serial_ = nextSerial_++;
  entities_.push_back(std::move(entity));
  if (parent) {
    e.transform_.parent_ = &parent->transform_;
    e.transform_.noteWrite();
    parent->transform_.children_.push_back(&e.transform_);
  } else {
    roots_.push_back(&e);
  }
  return e;
}

// typeid(c) yields the dynamic type, so the object must be fully constructed: called from a base
// constructor, this would file it under the base class and a search for a final T would miss it.
void World::registerComponent(Component& c) {
  c.serial_ = nextSerial_++;
  components_.push_back(&c);
  byType_[std::type_index(typeid(c))].push_back(&c);
}

// Looks up with find, so asking for an absent type adds no map entry; the shared empty vector
// gives the returned reference something to refer to.
const std::vector<Component*>& World::componentsOfType(std::type_index type) const {
  static const std::vector<Component*> none;
  auto it = byType_.find(type);
  return it == byType_.end() ? none : it->second;
}

void World::joinSteppers(Component& c) {
  for (Steppers* s : {&fixedSteppers_, &frameSteppers_, &lateSteppers_}) {
    if ((c.unusedSteps_ | c.steppingIn_) & s->step) continue;
    // This bit prevents duplicates: a component disabled and enabled again before runStep has
    // dropped it is still in the list and must not be inserted twice.
    c.steppingIn_ |= s->step;
    // Creation order: nearly always a new component, which goes last.
    auto at = s->list.end();
    // An older component enabled late is sorted in by serial: with 4, 9, 12 in the list, serial 7
    // goes in at index 1, before 9.
    if (!s->list.empty() && s->list.back()->serial_ > c.serial_)
      at = std::upper_bound(s->list.begin(), s->list.end(), c.serial_,
                            [](std::uint64_t serial, const Component* other) { return serial < other->serial_; });
    // Taken before the insert, which invalidates `at`. With a pass at index 3 and a newcomer
    // placed at 1, the running component shifts to 4; unless s->at follows, the pass would call it
    // a second time.
    std::size_t index = static_cast<std::size_t>(at - s->list.begin());
    s->list.insert(at, &c);
    // One that joins behind a running pass would not have been reached in it: the pass stays on its place.
    if (s->running && index <= s->at) ++s->at;
  }
}

// The searches make a repeated call harmless. A new root goes to the end of roots_; one that gains
// a parent loses its survives_ mark, which keepAcrossScenes sets on roots only.
void World::rootChanged(Entity& e, bool isRoot) {
  auto it = std::find(roots_.begin(), roots_.end(), &e);
  if (isRoot && it == roots_.end()) roots_.push_back(&e);
  if (!isRoot && it != roots_.end()) roots_.erase(it);
  if (!isRoot) e.survives_ = false;
}

void World::keepAcrossScenes(Entity& entity) {
  Entity& root = entity.rootEntity();
  if (&root != &entity)
    log::warning("keepAcrossScenes: \"" + entity.path() + "\" is not a root; its root \"" + root.name() +
                 "\" is kept instead");
  root.survives_ = true;
}

// "Arena/Door" tries each active root named "Arena" and moves on to the next if "Door" is not
// found below it or is inactive. A plain name scans all entities, so the earliest created match
// wins, at whatever depth.
Entity* World::findByName(std::string_view name) const {
  std::size_t slash = name.find('/');
  if (slash != std::string_view::npos) {
    std::string_view first = name.substr(0, slash);
    for (Entity* r : roots_)
      if (r->alive_ && r->name() == first && r->activeSelf())
        if (Entity* e = r->find(name.substr(slash + 1)); e && e->activeInHierarchy()) return e;
    return nullptr;
  }
  for (auto& e : entities_)
    if (e->alive_ && e->name() == name && e->activeInHierarchy()) return e.get();
  return nullptr;
}

Entity* World::findByTag(std::string_view tag) const {
  for (auto& e : entities_)
    if (e->alive_ && e->tag() == tag && e->activeInHierarchy()) return e.get();
  return nullptr;
}

std::vector<Entity*> World::findAllByTag(std::string_view tag) const {
  std::vector<Entity*> out;
  for (auto& e : entities_)
    if (e->alive_ && e->tag() == tag && e->activeInHierarchy()) out.push_back(e.get());
  return out;
}

bool World::visible(const Component& c, Inactive inactive) {
  if (c.destroyQueued_ || !c.entity_ || !c.entity_->alive_) return false;
  return inactive == Inactive::Include || c.isActiveAndEnabled();
}

// Lifecycle --------------------------------------------------------------------------------------------

void World::bringUp(Component& c) {
  if (c.destroyQueued_ || !c.entity_->activeInHierarchy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  // Everything is checked again because awake may have disabled, deactivated or destroyed the
  // component, or already brought it up through a nested call; enabledCalled_ then prevents a
  // second onEnable.
  if (c.enabled_ && !c.enabledCalled_ && !c.destroyQueued_ && c.entity_->activeInHierarchy()) {
    c.enabledCalled_ = true;
    joinSteppers(c);
    c.onEnable();
    // A component toggled before its start can be queued twice; runStarts skips the second entry
    // by started_.
    if (!c.started_) startQueue_.push_back(&c);
  }
}

// Pairs each onDisable with an earlier onEnable. The per-step lists are left alone, as a pass may
// be walking them; runStep drops the component later.
void World::bringDown(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  c.onDisable();
}

void World::activateTree(Entity& root) {
  if (!root.activeInHierarchy()) return;
  // Collect first: awake may add children, which then come up through their own attach.
  std::vector<Entity*> order;
  root.walk(Inactive::Skip, [&](const Entity& e) {
    order.push_back(const_cast<Entity*>(&e));
    return true;
  });
  // Held as Ref because a hook may tear down a component whose turn has not come yet.
  std::vector<Ref<Component>> comps;
  for (Entity* e : order)
    for (auto& c : e->components_) comps.emplace_back(c.get());
  for (auto& ref : comps)
    if (Component* c = ref.get()) bringUp(*c);
}

// `wasActive` is the state in the hierarchy before the change. Switching an entity's own flag
// under an inactive parent leaves that state equal, so no hook runs.
void World::applyActivation(Entity& root, bool wasActive) {
  bool nowActive = root.activeInHierarchy();
  if (nowActive == wasActive) return;
  std::vector<Ref<Component>> comps;
  // The subtree's entities whose own flags are on changed with the root; the others stay inactive.
  std::function<void(Entity&)> collect = [&](Entity& e) {
    if (&e != &root && !e.activeSelf()) return;
    for (auto& c : e.components_) comps.emplace_back(c.get());
    for (Transform* child : e.transform_.children()) collect(child->entity());
  };
  collect(root);
  for (auto& ref : comps) {
    Component* c = ref.get();
    if (!c) continue;
    if (nowActive) {
      bringUp(*c);
    } else {
      bringDown(*c);
      // Deactivation stops these, while componentEnabledChanged, which only disables, does not;
      // cancelAll is left to teardown.
      scheduler_->stopAll(*c);
    }
  }
}

// Nothing to do while inactive or not yet awake: bringUp reads enabled_ itself when the entity
// becomes active.
void World::componentEnabledChanged(Component& c, bool wasEnabled) {
  if (!c.entity_->activeInHierarchy() || !c.awoken_) return;
  if (c.enabled_ && !wasEnabled) bringUp(c);
  if (!c.enabled_ && wasEnabled) bringDown(c);
}

void World::runStarts() {
  while (!startQueue_.empty()) {
    std::vector<Component*> batch;
    // Swapped out because start may enable components that push to startQueue_; the outer loop
    // starts those in the same call.
    batch.swap(startQueue_);
    std::vector<Ref<Component>> refs(batch.begin(), batch.end());
    for (auto& ref : refs) {
      Component* c = ref.get();
      // One disabled before its start is dropped here and queued again by bringUp when next
      // enabled.
      if (!c || c->started_ || c->destroyQueued_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->start();
    }
  }
}

// The frame ----------------------------------------------------------------------------------------------

void World::frame(float unscaledDt) {
  // The negated comparison also catches NaN, for which every ordered comparison is false.
  if (!(unscaledDt >= 0.0f) || !std::isfinite(unscaledDt)) unscaledDt = 0.0f;
  clock_.frameCount_++;
  clock_.unscaledDeltaTime_ = unscaledDt;
  clock_.unscaledTime_ += unscaledDt;
  // The cap applies after scaling and to game time only: with a scale of 1 and a cap of 0.1, a
  // frame of 0.5 s advances game time by 0.1 and unscaled time by 0.5.
  float dt = std::min(unscaledDt * clock_.timeScale_, clock_.maximumDeltaTime_);
  clock_.deltaTime_ = dt;

  forEachSystem([&](WorldSystem& s) { s.beginFrame(unscaledDt); });
  runStarts();

  // Fixed steps carry their own clock: game time advances step by step inside them, so a fixed step
  // reads the time at which it happens.
  double frameStart = clock_.time_;
  // From an empty accumulator, a dt of 0.05 with steps of 0.02 runs two steps, at frameStart +
  // 0.02 and + 0.04, and carries 0.01 into the next frame.
  accumulator_ += dt;
  float fixedDt = clock_.fixedDeltaTime_;
  double stepped = 0.0;
  while (accumulator_ >= fixedDt * (1.0f - 1e-4f)) {
    accumulator_ -= fixedDt;
    clock_.time_ = frameStart + stepped + fixedDt;
    stepped += fixedDt;
    runFixedStep(fixedDt);
  }
  // The tolerance above lets a step run when rounding leaves the sum just short of fixedDt, which
  // can take the accumulator slightly below zero.
  if (accumulator_ < 0.0f) accumulator_ = 0.0f;
  clock_.time_ = frameStart + dt;

  // Starts what the fixed steps created, so that it gets its update in this same frame.
  runStarts();
  forEachSystem([&](WorldSystem& s) { s.preUpdate(); });
  runStep(frameSteppers_, &Component::update);
  scheduler_->run(clock_.time_, clock_.frameCount_);
  runStep(lateSteppers_, &Component::lateUpdate);
  forEachSystem([&](WorldSystem& s) { s.postLateUpdate(); });

  processDestroys(false);
  forEachSystem([&](WorldSystem& s) { s.endFrame(); });
}

void World::runFixedStep(float dt) {
  clock_.inFixedStep_ = true;
  runStarts();
  // Components go before the systems, so a system's fixedStep sees what fixedUpdate has just set.
  // The count rises last: fixedStepCount() reads 0 during the first step.
  runStep(fixedSteppers_, &Component::fixedUpdate);
  forEachSystem([&](WorldSystem& s) { s.fixedStep(dt); });
  fixedSteps_++;
  clock_.inFixedStep_ = false;
}

void World::runStep(Steppers& steppers, void (Component::*call)()) {
  const std::uint8_t step = steppers.step;
  std::vector<Component*>& list = steppers.list;
  bool leaving = false;
  steppers.running = true;
  // By index: components made or enabled during the pass join the list, and those after it run in it too.
  for (steppers.at = 0; steppers.at < list.size(); ++steppers.at) {
    Component* c = list[steppers.at];
    if (!c->enabledCalled_ || c->destroyQueued_) {
      leaving = true;
      continue;
    }
    // A component created during this pass is listed but not started, so it is passed over and
    // stays in the list until runStarts has reached it.
    if (!c->started_ || (c->unusedSteps_ & step)) continue;
    (c->*call)();
    leaving = leaving || (c->unusedSteps_ & step);
  }
  steppers.running = false;
  if (!leaving) return;
  std::erase_if(list, [step](Component* c) {
    if ((c->unusedSteps_ & step) == 0 && c->enabledCalled_ && !c->destroyQueued_) return false;
    // Clearing the bit lets joinSteppers add the component again; otherwise it would get no more
    // calls after being re-enabled.
    c->steppingIn_ &= static_cast<std::uint8_t>(~step);
    return true;
  });
}

// Destroying ---------------------------------------------------------------------------------------------

void World::destroy(Entity& entity, float delay) {
  if (!entity.alive_) return;
  if (delay <= 0.0f) entity.destroying_ = true;
  // Due in game time, so a time scale of 0 halts the countdown. The entity stays alive_ until
  // processDestroys reaches it.
  destroyQueue_.push_back({Ref<Entity>(&entity), {}, clock_.time_ + std::max(0.0f, delay)});
}

void World::destroy(Component& component, float delay) {
  if (component.isDestroyed()) return;
  destroyQueue_.push_back({{}, Ref<Component>(&component), clock_.time_ + std::max(0.0f, delay)});
}

// `all` ignores the due times. After 64 rounds, whatever onDestroy hooks keep queuing waits for
// the next call.
void World::processDestroys(bool all) {
  // onDestroy may destroy more; those due now are carried out in the same pass.
  for (int guard = 0; guard < 64; ++guard) {
    std::vector<PendingDestroy> due;
    // Entries to keep go to the front and due ones to the back, both in queue order. The due ones
    // are moved out before any teardown, since onDestroy may push to destroyQueue_.
    auto split = std::stable_partition(destroyQueue_.begin(), destroyQueue_.end(),
                                       [&](const PendingDestroy& p) { return !all && p.due > clock_.time_; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(destroyQueue_.end()));
    destroyQueue_.erase(split, destroyQueue_.end());
    if (due.empty()) break;
    for (auto& p : due) {
      // An earlier entry may have torn this entity down already, as a duplicate or as part of its
      // parent's subtree.
      if (Entity* e = p.entity.get(); e && e->alive_) tearDown(*e);
      if (Component* c = p.component.get()) tearDownComponent(*c);
    }
  }
  removeDestroyed();
}

void World::tearDown(Entity& root) {
  std::vector<Entity*> subtree;
  root.walk(Inactive::Include, [&](const Entity& e) {
    subtree.push_back(const_cast<Entity*>(&e));
    return true;
  });
  // The whole subtree is marked before the first hook runs, so no hook can bring one of its
  // components up again.
  for (Entity* e : subtree) {
    e->destroying_ = true;
    for (auto& c : e->components_) c->destroyQueued_ = true;
  }
  for (Entity* e : subtree) {
    // By index, since a hook may add a component and so move the vector's storage.
    for (std::size_t i = 0; i < e->components_.size(); ++i) {
      Component& c = *e->components_[i];
      bringDown(c);
      if (c.awoken_) c.onDestroy();
      scheduler_->stopAll(c);
      scheduler_->cancelAll(c);
    }
  }
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
    forEachSystem([&](WorldSystem& s) { s.entityDestroyed(**it); });
  // Detach from the parent; the subtree goes with its root.
  if (Transform* parent = root.transform_.parent_) std::erase(parent->children_, &root.transform_);
  root.transform_.parent_ = nullptr;
  root.transform_.noteWrite();
  std::erase(roots_, &root);
  // Done after all hooks and entityDestroyed calls, so that those still find the whole subtree
  // alive and linked.
  for (Entity* e : subtree) {
    e->alive_ = false;
    e->life_.reset();
    for (auto& c : e->components_) c->life_.reset();
  }
  dirty_ = true;
}

// The entity lives on, so systems get no entityDestroyed call; removeDestroyed later takes the
// component out of its entity.
void World::tearDownComponent(Component& c) {
  c.destroyQueued_ = true;
  bringDown(c);
  if (c.awoken_) c.onDestroy();
  scheduler_->stopAll(c);
  scheduler_->cancelAll(c);
  c.life_.reset();
  dirty_ = true;
}

// Drops a subtree without onDisable, onDestroy, scheduler or system calls, so it suits only
// entities whose components were never brought up.
void World::discard(Entity& root) {
  std::vector<Entity*> subtree;
  root.walk(Inactive::Include, [&](const Entity& e) {
    subtree.push_back(const_cast<Entity*>(&e));
    return true;
  });
  if (Transform* parent = root.transform_.parent_) std::erase(parent->children_, &root.transform_);
  root.transform_.parent_ = nullptr;
  root.transform_.noteWrite();
  std::erase(roots_, &root);
  for (Entity* e : subtree) {
    e->alive_ = false;
    e->life_.reset();
    for (auto& c : e->components_) {
      c->destroyQueued_ = true;
      c->life_.reset();
    }
  }
  // Freed with the frame's other dead: a trial build may run inside an update pass over components_.
  dirty_ = true;
}

void World::removeDestroyed() {
  if (!dirty_) return;
  dirty_ = false;
  // The raw pointer lists are purged first: isDestroyed reads the component, which must not have
  // been freed yet. destroyQueue_ needs no purge, as it holds Refs.
  std::erase_if(components_, [](Component* c) { return c->isDestroyed(); });
  for (auto& [type, list] : byType_) std::erase_if(list, [](Component* c) { return c->isDestroyed(); });
  for (Steppers* s : {&fixedSteppers_, &frameSteppers_, &lateSteppers_})
    std::erase_if(s->list, [](Component* c) { return c->isDestroyed(); });
  std::erase_if(startQueue_, [](Component* c) { return c->isDestroyed(); });
  // Components destroyed on their own leave their entity here.
  for (auto& e : entities_) {
    if (!e->alive_) continue;
    std::erase_if(e->components_, [](const std::unique_ptr<Component>& c) { return c->isDestroyed(); });
  }
  // Children before parents, so a joint on a child lets go before the parent's body.
  std::vector<std::unique_ptr<Entity>> dead;
  for (auto& e : entities_)
    if (!e->alive_) dead.push_back(std::move(e));
  // The emptied slots go before any entity destructor runs, so code reached from one never meets a
  // null in entities_.
  std::erase_if(entities_, [](const std::unique_ptr<Entity>& e) { return !e; });
  while (!dead.empty()) dead.pop_back();
}

}  // namespace eng
