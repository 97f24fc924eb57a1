#pragma once
// Registering a world system that every world of the program installs at its creation, lowest rank
// first, in its own source file:
//   const eng::SystemRegistration<PhysicsWorld> registration(eng::SystemRank::PHYSICS);

#include <typeinfo>

#include "engine/core/world.h"
#include "engine/core/world_system.h"

namespace eng {

class SystemRegistrationBase {
 public:
  SystemRegistrationBase(const SystemRegistrationBase&) = delete;
  SystemRegistrationBase& operator=(const SystemRegistrationBase&) = delete;
  int rank() const { return rank_; }
  const SystemRegistrationBase* next() const { return next_; }
  virtual void install(World& world) const = 0;
  /// The system's C++ type name, which orders systems of one rank the same way in every build.
  virtual const char* typeName() const = 0;

 protected:
  explicit SystemRegistrationBase(int rank);
  virtual ~SystemRegistrationBase() = default;

 private:
  friend class RegistrationList;
  int rank_;
  const SystemRegistrationBase* next_ = nullptr;
};

/// Declare one at namespace scope in the system's source file. T is constructed from the World.
template <class T>
class SystemRegistration final : public SystemRegistrationBase {
 public:
  explicit SystemRegistration(int rank) : SystemRegistrationBase(rank) {}
  void install(World& world) const override;
  const char* typeName() const override { return typeid(T).name(); }
};

}  // namespace eng

template <class T>
void eng::SystemRegistration<T>::install(World& world) const {
  world.installSystem<T>();
}
