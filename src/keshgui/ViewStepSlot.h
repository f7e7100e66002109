// The slot of a view's signal that goes the one road of view steps.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "keshgui/QtMessagePump.h"

class QObject;

// A slot whose step goes through one TViewStep: at once from the installer's click or key, once
// after the work when Qt emits the signal inside a work wait. The step lives as long as the
// connection; a step put off past it does not run. Wrap it in Reporting as any slot.
// Each step says what it needs. One that makes the dialog agree with itself from what the
// program holds (a name that follows an address, a list that follows a choice) needs the view
// only, and runs after the wait whether the gateway is lost or not: the dialog never shows one
// choice beside what belongs to another for its OK to store. Only a step that reads the gateway
// (a page that reads the unit) waits for it, and nothing its OK stores may hang on it.
inline auto ViewStepSlot(QObject* context, TStepNeeds needs, std::function<void()> step) {
  auto shared = std::make_shared<TViewStep>(context, std::move(step), needs);
  return [shared] { (*shared)(); };
}
