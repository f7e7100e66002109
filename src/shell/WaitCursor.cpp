/*
 * Shows the hourglass for the life of an object; without a manager, just the first begin and the
 * last end touch the cursor.
 */
#include "shell/WaitCursor.h"

#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"

namespace {

// The nesting without an application manager.
int OwnWaitCount = 0;

TApplicationManager* Manager() { return Kel() ? Kel()->Manager : nullptr; }

}  // namespace

TWaitCursor::TWaitCursor() {
  if (TApplicationManager* manager = Manager())
    manager->BeginWait();
  else if (OwnWaitCount++ == 0)
    SetScreenCursor(crHourGlass);
}

TWaitCursor::~TWaitCursor() {
  // The test above 0 keeps the count from going negative when the begin went to a manager that has
  // since gone.
  if (TApplicationManager* manager = Manager())
    manager->EndWait();
  else if (OwnWaitCount > 0 && --OwnWaitCount == 0)
    SetScreenCursor(crDefault);
}
