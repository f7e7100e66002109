// What the data-aware controls that show their attribute share: the attribute, the state
// subscriber that watches it (a change refreshes the control, at once or through its control
// element and so deferred while the GUI refresh controller is locked; the attribute's end
// unbinds the control), AutoDisable, and the write-back when the control is left.
#pragma once

#include <QFocusEvent>
#include <functional>
#include <memory>
#include <string>

#include "kel_common/Kel_Class.h"

class QWidget;
class TControlElement;
class TKeshAttribute;
class TKeshElementStateSubscriber;
class TViewStep;

class TKelAwareBinding {
 public:
  TKelAwareBinding(const TKelAwareBinding&) = delete;
  TKelAwareBinding& operator=(const TKelAwareBinding&) = delete;

  // The control is enabled exactly while it is bound.
  bool AutoDisable = false;
  // Write back when the control is left.
  bool AutoUpdateKeshAttribute = false;

  TKeshAttribute* GetAttribute() const { return Attribute; }
  // Watches the attribute (none: watches nothing), applies AutoDisable, refreshes.
  void SetAttribute(TKeshAttribute* attribute);
  TControlElement* ControlElement() const { return FControlElement.get(); }
  TKeshElementStateSubscriber* StateSubscriber() const { return FStateSubscriber.get(); }

  // The activation step once the form has built its controls: makes the parts, once.
  void Loaded();
  // Shows the attribute in the control; unbound, clears it.
  virtual void Refresh() = 0;

 protected:
  // Deferred refreshes go through a control element, made when the form has loaded.
  TKelAwareBinding(QWidget* control, bool deferred);
  virtual ~TKelAwareBinding();

  // The attribute's description, or empty.
  std::string Hint() const;
  // A focus change that leaves the control (not one to its own popup or to another window).
  static bool LeavesControl(const QFocusEvent* event);
  // Runs a write-back of a focus change: at once when the installer leaves the control, once
  // the wait is over when Qt moves the focus inside one (a control the work hides or disables).
  // What it raises goes to the program's exception handler, as nothing else waits for a focus
  // change. The control's first write-back is its only one.
  void RunOnExit(std::function<void()> writeBack);

  TKeshAttribute* Attribute = nullptr;  // not owned

 private:
  void MakeSubscriber();
  // The control shows its attribute: a write-back put off for after a wait, which would read the
  // control, would take the attribute's own value (or another attribute's) for the installer's
  // input, and is dropped.
  void ShowAttribute();

  QWidget* Control;
  bool Deferred;
  TOwned<TControlElement> FControlElement;
  TOwned<TKeshElementStateSubscriber> FStateSubscriber;
  std::unique_ptr<TViewStep> ExitStep;
};
