/*
 * Keeps two intrusive linked lists, one of component and one of system registrations, threaded
 * through the objects' own next_ pointers, so adding one allocates nothing.
 */
#include "engine/core/registration_list.h"

#include "engine/core/registry.h"
#include "engine/core/system_registration.h"

namespace eng {
namespace {

// Function-local heads: a registration in another file may run before this file's own statics.
const ComponentRegistrationBase*& componentHead() {
  static const ComponentRegistrationBase* head = nullptr;
  return head;
}

const SystemRegistrationBase*& systemHead() {
  static const SystemRegistrationBase* head = nullptr;
  return head;
}

}  // namespace

// Pushes at the front: after A and then B are added, a walk meets B first. Only the address is
// stored, so the registration must outlive every walk.
void RegistrationList::add(ComponentRegistrationBase& registration) {
  registration.next_ = componentHead();
  componentHead() = &registration;
}

void RegistrationList::add(SystemRegistrationBase& registration) {
  registration.next_ = systemHead();
  systemHead() = &registration;
}

SystemRegistrationBase::SystemRegistrationBase(int rank) : rank_(rank) { RegistrationList::add(*this); }

const ComponentRegistrationBase* RegistrationList::components() { return componentHead(); }
const SystemRegistrationBase* RegistrationList::systems() { return systemHead(); }

}  // namespace eng
