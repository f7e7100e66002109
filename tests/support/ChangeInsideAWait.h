// A change to a view as Qt makes one inside a gateway wait (a call posted before the wait and
// delivered by it), for the suites whose library draws: the step the change starts has not run
// by the change's end, and has run once the wait is over.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <functional>

#include "platform/Messages.h"

inline void ExpectItsStepRunsOnceTheWaitIsOver(const std::function<void()>& change,
                                               const std::function<bool()>& stepRan) {
  ASSERT_FALSE(stepRan()) << "the step's effect is there before the change";
  bool changed = false;
  bool ranInside = false;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        change();
        changed = true;
        ranInside = stepRan();
      },
      Qt::QueuedConnection);
  plat::ProcessMessagesWhileWaiting("DBGet 254/56/1 TagName");
  ASSERT_TRUE(changed) << "the wait did not deliver the change";
  EXPECT_FALSE(ranInside) << "the step ran inside the wait";
  // What the wait put off is queued once it is over, however many times it is put off again.
  EXPECT_TRUE(QTest::qWaitFor(stepRan)) << "the step never ran after the wait";
}
