#pragma once
// An event: a list of listeners called in the order they were added. The one listener list of the
// engine and the game (scenes, UI controls, actions, player joins, drawing hooks, fighters). Raising it
// with no listeners does nothing. Listeners may add or remove listeners while it is being raised; the
// change takes effect from the next raise. A listener may be tied to an owner's life token: it is
// dropped once the owner is gone, so a destroyed component is never called.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

/// Listener ids, which several events may share (an object with three events removes by one id).
class ListenerIds {
 public:
  int next() { return next_++; }

 private:
  int next_ = 1;
};

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  Event() : ids_(&ownIds_) {}
  /// Draws its ids from `ids`, shared with the other events of one object.
  explicit Event(ListenerIds& ids) : ids_(&ids) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  /// Adds a listener; returns an id for removeListener. With an `owner` token, the listener goes when
  /// the owner does.
  int addListener(Listener listener, const std::shared_ptr<const void>& owner = nullptr) {
    int id = ids_->next();
    entries_.push_back({id, std::move(listener), owner, owner != nullptr});
    return id;
  }
  /// Removes the listener with this id; an id of another event is ignored.
  void removeListener(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  void removeAllListeners() { entries_.clear(); }
  std::size_t listenerCount() const { return entries_.size(); }

  /// Calls every listener in order with `args`.
  void invoke(Args... args) {
    if (entries_.empty()) return;
    std::erase_if(entries_, [](const Entry& e) { return e.owned && e.owner.expired(); });
    auto snapshot = entries_;
    for (const Entry& e : snapshot) {
      if (e.owned && e.owner.expired()) continue;
      e.fn(args...);
    }
  }

 private:
  struct Entry {
    int id;
    Listener fn;
    std::weak_ptr<const void> owner;
    bool owned;
  };
  ListenerIds ownIds_;
  ListenerIds* ids_;
  std::vector<Entry> entries_;
};

}  // namespace eng
