// The one listener list: order, changes while raising, listeners tied to an owner's life, shared ids.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace {

TEST(Events, ListenersRunInOrderAndChangesDuringARaiseCountFromTheNext) {
  eng::Event<int> event;
  std::vector<std::string> calls;
  // Captured by reference and filled in only after the first listener is added, but before the
  // first raise reads it.
  int second = 0;
  // This runs in both raises. In the first it removes "second", which is still called, and adds a
  // "late" that is not. In the second it adds another "late", which again has to wait, so just one
  // "late 2" shows.
  event.addListener([&](int v) {
    calls.push_back("first " + std::to_string(v));
    event.removeListener(second);
    event.addListener([&](int w) { calls.push_back("late " + std::to_string(w)); });
  });
  second = event.addListener([&](int v) { calls.push_back("second " + std::to_string(v)); });
  event.invoke(1);
  event.invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "first 2", "late 2"}));
}

TEST(Events, AListenerTiedToAnOwnerGoesWithIt) {
  eng::Event<> event;
  int calls = 0;
  auto owner = std::make_shared<char>(0);
  event.addListener([&] { ++calls; }, owner);
  event.invoke();
  // The test holds the only strong reference, so the event must not keep the owner alive itself.
  // The next raise finds it gone and drops the entry.
  owner.reset();
  event.invoke();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(event.listenerCount(), 0u);
}

TEST(Events, AnOwnerDroppedByAnEarlierListenerIsNotCalledInThatRaise) {
  eng::Event<> event;
  auto owner = std::make_shared<char>(0);
  bool lateCalled = false;
  // Added first, so the owner is already gone when its listener's turn comes. Unlike a removal by
  // id, this takes effect within the same raise.
  event.addListener([&] { owner.reset(); });
  event.addListener([&] { lateCalled = true; }, owner);
  event.invoke();
  EXPECT_FALSE(lateCalled);
}

TEST(Events, EventsSharingIdsRemoveOnlyTheirOwn) {
  // Both events draw from this one source, so an id never stands for a listener in each of them.
  eng::ListenerIds ids;
  eng::Event<> a{ids}, b{ids};
  int aCalls = 0, bCalls = 0;
  int idA = a.addListener([&] { ++aCalls; });
  int idB = b.addListener([&] { ++bCalls; });
  EXPECT_NE(idA, idB);
  a.removeListener(idB);  // not a's: ignored
  b.removeListener(idB);
  a.invoke();
  b.invoke();
  EXPECT_EQ(aCalls, 1);
  EXPECT_EQ(bCalls, 0);
}

}  // namespace
