/*
 * Keeps one single-shot timer in step with the model: each time the dispatcher is about to block,
 * Arm asks NextDue and sets the timer, whose timeout runs the tick.
 */
#include "keshgui/TimerPump.h"

#include <QAbstractEventDispatcher>
#include <algorithm>

#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"

TTimerPump::TTimerPump(std::function<uint32_t()> nextDue, std::function<void()> tick,
                       QObject* parent)
    : QObject(parent), NextDue(std::move(nextDue)) {
  Timer.setSingleShot(true);
  Timer.setTimerType(Qt::PreciseTimer);
  connect(&Timer, &QTimer::timeout, this, Reporting([tick = std::move(tick)] { tick(); }));
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            Reporting([this] { Arm(); }));
}

void TTimerPump::Arm() {
  const uint32_t wait = NextDue();
  if (wait == NothingDue || WindowlessTicksHeld()) return Timer.stop();
  // QTimer takes a signed int, so a wait of 3000000000 is cut to 2147483647 instead of turning
  // negative.
  const int interval = static_cast<int>(std::min<uint32_t>(wait, std::numeric_limits<int>::max()));
  // With 40 ms remaining, an interval of 100 leaves the timer alone and 10 restarts it.
  if (!Timer.isActive() || Timer.remainingTime() > interval) Timer.start(interval);
}
