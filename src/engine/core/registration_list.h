#pragma once
// The link-time lists of component and system registrations. Each registration object adds itself
// during static initialisation, before main(); the lists are only read afterwards.

namespace eng {

class ComponentRegistrationBase;
class SystemRegistrationBase;

class RegistrationList {
 public:
  static void add(ComponentRegistrationBase& registration);
  static void add(SystemRegistrationBase& registration);
  static const ComponentRegistrationBase* components();
  static const SystemRegistrationBase* systems();
};

}  // namespace eng
