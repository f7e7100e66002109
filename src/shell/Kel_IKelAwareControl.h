// What a dialog director needs of a data-aware control: whether it shows an attribute, and
// the write of its value back to that attribute.
#pragma once

class IKelAwareControl {
 public:
  virtual bool IsBound() const = 0;
  // Writes the control's value to its attribute; raises when the attribute refuses it.
  virtual void UpdateKeshAttribute() = 0;

 protected:
  ~IKelAwareControl() = default;
};
