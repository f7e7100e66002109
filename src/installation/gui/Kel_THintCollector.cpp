/*
 * Keeps one collector between initialise and finalise, and writes its stored hints to a form's
 * child widgets as tooltips.
 */
#include "installation/gui/Kel_THintCollector.h"

#include <QWidget>
#include <memory>

namespace {

std::unique_ptr<THintCollector> TheCollector;

}  // namespace

void THintCollector::ApplyHints(QWidget* form) const {
  if (!form) return;
  const std::string className = form->metaObject()->className();
  // Entries apply in order: a later one for the same control replaces the earlier tooltip.
  for (const THintCollectorItem& item : Items) {
    if (item.FormClassName != className) continue;
    if (auto* control = form->findChild<QWidget*>(QString::fromStdString(item.ComponentName)))
      control->setToolTip(QString::fromStdString(item.Hint));
  }
}

THintCollector* HintCollector() { return TheCollector.get(); }

void InitialiseHintCollector() {
  if (!TheCollector) TheCollector = std::make_unique<THintCollector>();
}

void FinaliseHintCollector() { TheCollector.reset(); }
