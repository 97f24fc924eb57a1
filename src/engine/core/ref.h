#pragma once
// Weak references: a reference to an entity or component that has been destroyed reads as empty.

#include <memory>

namespace eng {

/// Shared by an owner and its weak references; the owner resets it when it is destroyed.
using LifeToken = std::shared_ptr<const void>;

inline LifeToken makeLifeToken() { return std::make_shared<char>(0); }

/// A weak reference to a T that owns a LifeToken (entities and components). Copyable; `get()`
/// returns nullptr once the target is gone. Never keep the raw pointer beyond the current call.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { reset(target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : life_(other.life()), ptr_(other.rawUnchecked()) {}

  void reset(T* target = nullptr) {
    ptr_ = target;
    life_ = target ? std::weak_ptr<const void>(target->lifeToken()) : std::weak_ptr<const void>();
  }
  T* get() const { return life_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

  const std::weak_ptr<const void>& life() const { return life_; }
  T* rawUnchecked() const { return ptr_; }

 private:
  std::weak_ptr<const void> life_;
  T* ptr_ = nullptr;
};

}  // namespace eng
