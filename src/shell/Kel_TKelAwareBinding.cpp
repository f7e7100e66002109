/*
 * Ties one control to one attribute. SetAttribute makes the parts if needed, points the subscriber
 * at the attribute and shows it; from then on the subscriber turns a change into a refresh and the
 * attribute's end into an unbinding. Refreshes from either route end in ShowAttribute, which first
 * drops a write-back still waiting from RunOnExit.
 */
#include "shell/Kel_TKelAwareBinding.h"

#include <QWidget>

#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/QtMessagePump.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "vantex/Kel_TGuiController.h"

TKelAwareBinding::TKelAwareBinding(QWidget* control, bool deferred)
    : Control(control), Deferred(deferred) {
  if (!deferred) MakeSubscriber();
}

TKelAwareBinding::~TKelAwareBinding() {
  // The subscriber goes first: no change may reach a control element that is gone.
  FStateSubscriber.reset();
  FControlElement.reset();
}

void TKelAwareBinding::MakeSubscriber() {
  FStateSubscriber = MakeOwned<TKeshElementStateSubscriber>();
  FStateSubscriber->OnChanged = [this](TSubscriber*, TObject*, TMessageResult*, TClass) {
    // Only a deferred binding has a control element, which Loaded makes before the subscriber; the
    // others refresh at once, inside the notification.
    if (FControlElement)
      FControlElement->RequestRefresh();
    else
      ShowAttribute();
  };
  FStateSubscriber->OnDestroyed = [this](TSubscriber*, TObject*, TMessageResult*, TClass) {
    // Besides clearing the pointer, this empties the control and, with AutoDisable, disables it.
    SetAttribute(nullptr);
  };
}

void TKelAwareBinding::Loaded() {
  if (Deferred && !FControlElement) {
    FControlElement = MakeOwned<TControlElement>();
    FControlElement->OnRefresh = [this](TControlElement*) { ShowAttribute(); };
  }
  if (!FStateSubscriber) MakeSubscriber();
}

void TKelAwareBinding::SetAttribute(TKeshAttribute* attribute) {
  // An attribute may be set before the form has called Loaded. Parts that exist are kept, so
  // calling it again is harmless.
  Loaded();
  Attribute = attribute;
  if (attribute) {
    FStateSubscriber->SetObserved(attribute);
    FStateSubscriber->Activate();
  } else {
    FStateSubscriber->Deactivate();
    FStateSubscriber->SetObserved(nullptr);
  }
  if (AutoDisable) Control->setEnabled(attribute != nullptr);
  ShowAttribute();
}

void TKelAwareBinding::ShowAttribute() {
  if (ExitStep) ExitStep->Drop();
  Refresh();
}

std::string TKelAwareBinding::Hint() const { return Attribute ? Attribute->Description : ""; }

bool TKelAwareBinding::LeavesControl(const QFocusEvent* event) {
  return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

void TKelAwareBinding::RunOnExit(std::function<void()> writeBack) {
  // Later calls run the first closure again, so it may capture only what lives as long as the
  // control, such as its this pointer, and no state of a single focus change.
  if (!ExitStep)
    ExitStep = std::make_unique<TViewStep>(
        Control,
        [writeBack = std::move(writeBack)] {
          try {
            writeBack();
          } catch (...) {
            ExceptionHook().HandleException(std::current_exception());
          }
        },
        TStepNeeds::View);
  (*ExitStep)();
}
