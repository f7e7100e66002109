// The slot of a view's signal that goes the one road of view steps.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "keshgui/QtMessagePump.h"

class QObject;

// A slot whose step goes through one TViewStep: at once from the installer's click or key, once
// after the work when Qt emits the signal inside a work wait. The step lives as long as the
// connection; a step put off past it does not run. Wrap it in Reporting as any slot. A dialog's
// step may start what reads the gateway (a page that reads the unit): it counts as one that does.
inline auto ViewStepSlot(QObject* context, std::function<void()> step) {
  auto shared = std::make_shared<TViewStep>(context, std::move(step), TStepNeeds::Gateway);
  return [shared] { (*shared)(); };
}
