// What every bound control shares: it owns its controllers and is their owner, it counts
// as being destroyed from its destructor on and while the form that holds it says so, and
// it is activated by the form's explicit activation step once the form has built its
// controls. Qt has no loading phase of its own: a form calls LoadKeshControls last.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

#include "keshxml/Kel_TKeshComponent.h"

class QFocusEvent;
class TKeshExpressionController;
class TViewStep;
class QWidget;

class TKeshBoundControl : public IKeshComponentOwner {
 public:
  TKeshBoundControl(const TKeshBoundControl&) = delete;
  TKeshBoundControl& operator=(const TKeshBoundControl&) = delete;

  // Disables the control at activation and after input while it has no target; the
  // list box and the LED check box use it otherwise (see there).
  bool GetAutoDisable() const { return AutoDisable; }
  virtual void SetAutoDisable(bool value) { AutoDisable = value; }

  // The activation step: the controllers become active and show their values.
  virtual void Loaded() = 0;

  // The control's own destruction, or that of the nearest form (or other owner) above it.
  bool ComponentDestroying() const override;

 protected:
  explicit TKeshBoundControl(QWidget* control);
  ~TKeshBoundControl();

  // Called first by every destructor: nothing the controllers do from here on commits.
  void BeginDestruction() { Destroying = true; }

  // Runs a reaction to a Qt event that writes into the model: what it raises goes to the
  // program's exception hook (a refused value is shown as its numbered error), since
  // nothing in Qt's event delivery may be left by an exception.
  static void Guarded(const std::function<void()>& action);
  // A focus change that leaves the control for another control: not one to its own popup
  // and not the window losing the focus.
  static bool LeavesControl(const QFocusEvent* event);
  // Leaving the control commits an umExit controller.
  void CommitOnExit(const QFocusEvent* event, TKeshExpressionController* controller);
  // What leaving the control writes, guarded: at once when the installer leaves it, once the
  // wait is over when Qt moves the focus inside one (a control the work hides or disables). The
  // control's first write is its only one. A bound control writes the model, never the gateway
  // (that hears of it when the page is saved): its write follows after a wait whether the gateway
  // is lost or not, so that what the page's save stores is what the installer sees.
  void WriteOnExit(std::function<void()> write);

  // The write of the installer's input, which the control's change signal starts (made by the
  // control): at once, or once the wait is over when Qt changes the control inside one, reading
  // the control as it then stands.
  std::unique_ptr<TViewStep> InputStep;
  // The control shows the model's value: an input still to be written is replaced by it, so
  // that the model's own value is never written back as the installer's input.
  void ValueShown();

  bool AutoDisable = false;

 private:
  QWidget* Control;
  bool Destroying = false;
  std::unique_ptr<TViewStep> ExitStep;
};

// The activation step of a form: Loaded of the given components first (links and grid
// controllers, in the order given), then of every bound control under the form, in
// creation order.
void LoadKeshControls(QWidget* form, std::initializer_list<TKeshComponent*> components = {});

// Enables or disables a control and recolours it by its class, so that the state shows.
void SetControlEnabledLook(QWidget* control, bool enabled);
// The control and, recursively, every child control in order.
void EnableControlTree(QWidget* control, bool enabled);
