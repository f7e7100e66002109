// When a step that takes an object out of the model runs, in every program that shows the
// model: never inside the road that met the object's loss, which may still use it, never while
// work or a question of the installer uses the model, and never under a dialog that edits an
// object of the branch it frees.
#pragma once

#include <functional>

#include "keshxml/ModelStep.h"

class QObject;
class TFoundationObject;

// Whether a dialog open in the application manager edits an object the test accepts: every
// question of what the open dialogs edit walks them here.
bool DialogEdits(const std::function<bool(TFoundationObject*)>& accepts);
// Puts the step off on the context (the program's gateway watch), with which it goes; without
// one, it runs at once. A step that outlives its road waits on the application in any case.
// Due, a step whose branch a dialog edits waits until a dialog has gone, then is put off again.
void PutOffModelStep(QObject* context, THeldModelStep step);
// The context goes: the steps waiting on it for a dialog go too, but those that outlive their
// road, which wait on the application from then on.
void DropModelStepsOn(const QObject* context);
// The steps that wait for a dialog look again whenever directors leave the application
// manager (called once the manager exists, and again whenever it may have been replaced).
void WatchDialogsForModelSteps();
// Nothing waits for a dialog any more.
void ForgetModelSteps();
