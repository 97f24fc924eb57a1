#pragma once
// Which of the two input paths a component follows: the touch path (pointer, touches and the on-screen
// sticks) or the action-based path (callbacks of the action map).

namespace ff {

class IInputSystem {
 public:
  virtual ~IInputSystem() = default;
  /// True when the component follows the action-based path, false for the touch path.
  virtual bool UseNewInputSystem() const = 0;
  virtual void SetUseNewInputSystem(bool useNewInputSystem) = 0;
};

}  // namespace ff
