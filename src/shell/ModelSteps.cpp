#include "shell/ModelSteps.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <utility>
#include <vector>

#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "keshxml/Kel_TCustomKeshObject.h"
#include "keshxml/Kel_TKeshObject.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"
#include "shell/Kel_TKel.h"

namespace {

struct TWaitingStep {
  THeldModelStep Step;
  // Where it was put off; none: on the application.
  QPointer<QObject> Context;
  bool HadContext = false;
};

std::vector<TWaitingStep>& StepsAfterDialogs() {
  static std::vector<TWaitingStep> steps;
  return steps;
}

TApplicationManager* ModelStepsManager() { return Kel() ? Kel()->Manager : nullptr; }

// Whether a dialog edits the object or an object below it.
bool DialogEditsBranch(const TCustomKeshObject* top) {
  return top && DialogEdits([top](TFoundationObject* edited) {
           for (const TCustomKeshObject* in = edited; in; in = in->GetParent())
             if (in == top) return true;
           return false;
         });
}

}  // namespace

bool DialogEdits(const std::function<bool(TFoundationObject*)>& accepts) {
  TApplicationManager* manager = ModelStepsManager();
  if (!manager) return false;
  for (TDialogDirector* director : manager->OpenDirectors) {
    auto* editor = dynamic_cast<TddFoundationObject*>(director);
    if (editor && editor->EditedObject && accepts(editor->EditedObject)) return true;
  }
  return false;
}

void PutOffModelStep(QObject* context, THeldModelStep step) {
  // One that outlives its road waits on the application whatever its context: it finds its
  // object afresh, and the context's end (the program's window) must not drop it.
  QObject* on = step.OutlivesItsRoad ? QCoreApplication::instance() : context;
  if (!on) {
    step.Run();
    return;
  }
  AfterWork(on, [step = std::move(step), waitOn = QPointer<QObject>(context),
                 hadContext = context != nullptr] {
    RunReporting([&] {
      if (DialogEditsBranch(step.Frees ? step.Frees() : nullptr))
        StepsAfterDialogs().push_back({step, waitOn, hadContext});
      else
        step.Run();
    });
  });
}

void DropModelStepsOn(const QObject* context) {
  std::vector<TWaitingStep>& steps = StepsAfterDialogs();
  std::vector<TWaitingStep> kept;
  for (TWaitingStep& waiting : steps) {
    const bool on = waiting.HadContext && (!waiting.Context || waiting.Context == context);
    if (on && !waiting.Step.OutlivesItsRoad) continue;
    if (on) waiting.HadContext = false;
    kept.push_back(std::move(waiting));
  }
  steps = std::move(kept);
}

void WatchDialogsForModelSteps() {
  if (TApplicationManager* manager = ModelStepsManager())
    manager->OnDirectorsLeft = [] {
      for (TWaitingStep& waiting : std::exchange(StepsAfterDialogs(), {})) {
        // A context gone meanwhile took its steps along, but those that outlive their road.
        if (waiting.HadContext && !waiting.Context && !waiting.Step.OutlivesItsRoad) continue;
        PutOffModelStep(waiting.Context, std::move(waiting.Step));
      }
    };
}

void ForgetModelSteps() { StepsAfterDialogs().clear(); }
