#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/TimerPump.h"

namespace {

// Counts the ticks that reach timers of no window, ahead of the gate that refuses them.
class TWindowlessTicks : public QObject {
 public:
  int Count = 0;
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(receiver) && !receiver->parent())
      ++Count;
    return false;
  }
};

}  // namespace

// A save of the model's falls due while a question that a run asked is open: it waits for the
// answer, and the pump arms nothing meanwhile, rather than have the refused tick come round on
// every pass of the question's loop. Once the question and the run are over, it ticks.
TEST(TimerPump, ATickDueInAQuestionARunAskedWaitsWithoutComingRound) {
  int ticks = 0;
  TTimerPump pump([] { return 0u; }, [&] { ++ticks; });
  int ticksInside = -1;
  int refusedInside = -1;
  SetModalAnswerer([&](QDialog& dialog) {
    TWindowlessTicks windowless;
    QCoreApplication::instance()->installEventFilter(&windowless);
    // The question's own timer turns its loop over.
    QTimer own(&dialog);
    int passes = 0;
    QObject::connect(&own, &QTimer::timeout, [&] { ++passes; });
    own.start(0);
    while (passes < 20) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::instance()->removeEventFilter(&windowless);
    ticksInside = ticks;
    refusedInside = windowless.Count;
    dialog.done(0);
  });
  {
    QWidget runForm;
    TWorkForm run(&runForm);
    QDialog question;
    ExecModal(question);
  }
  SetModalAnswerer(nullptr);
  EXPECT_EQ(ticksInside, 0);
  EXPECT_LE(refusedInside, 1);
  while (ticks == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
