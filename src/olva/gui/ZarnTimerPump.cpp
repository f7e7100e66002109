#include "olva/gui/ZarnTimerPump.h"

#include <QAbstractEventDispatcher>
#include <algorithm>
#include <limits>

#include "installation/entity/TZarnTimer.h"

TZarnTimerPump::TZarnTimerPump(QObject* parent) : QObject(parent) {
  Timer.setSingleShot(true);
  Timer.setTimerType(Qt::PreciseTimer);
  connect(&Timer, &QTimer::timeout, this, [] { CheckZarnTimers(); });
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { Arm(); });
}

void TZarnTimerPump::Arm() {
  const uint32_t wait = ZarnTimerWait();
  if (wait == NoZarnTimerDue) return Timer.stop();
  const int interval = static_cast<int>(std::min<uint32_t>(wait, std::numeric_limits<int>::max()));
  if (!Timer.isActive() || Timer.remainingTime() > interval) Timer.start(interval);
}
