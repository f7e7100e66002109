/*
 * Hands the base pump ZarnTimerWait and a callback running CheckZarnTimers.
 */
#include "olva/gui/ZarnTimerPump.h"

#include "installation/entity/TZarnTimer.h"

TZarnTimerPump::TZarnTimerPump(QObject* parent)
    : TTimerPump(
          ZarnTimerWait, [] { CheckZarnTimers(); }, parent) {}
