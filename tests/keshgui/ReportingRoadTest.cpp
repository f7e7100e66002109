// Failures inside handlers that Qt calls: each reaches the exception hook from the handler
// itself, never through Qt's frames, and a suite fails the test in which one does reach the
// application. A modal box outlives no window it was parented to.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TddUnhandledException.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"
#include "platform/Messages.h"
#include "support/FreshModule.h"

namespace {

class ReportingRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    SetReportDialogHook(
        [this](const TReportDialogRequest& report) { Reports.push_back(report.Message); });
  }
  void TearDown() override { SetModalAnswerer(nullptr); }
  // The report window the suite's library started gives way to the hook, and comes back.
  TFreshModule<InitialiseKelTddUnhandledException, FinaliseKelTddUnhandledException> ReportWindow{
      true};
  std::vector<std::string> Reports;
};

// A window with a button and a list that answer through the road.
class TFailingWindow : public QWidget {
 public:
  TFailingWindow() : Button(new QPushButton("Go", this)), Choice(new QComboBox(this)) {
    Choice->addItems({"one", "two"});
    connect(Button, &QPushButton::clicked, this, Reporting([] { Fail("clicked"); }));
    connect(Choice, &QComboBox::currentIndexChanged, this,
            Reporting(this, &TFailingWindow::Chosen));
  }
  static void Fail(const std::string& what) { throw std::runtime_error(what); }
  void Chosen(int index) {
    Index = index;
    Fail("chosen " + std::to_string(index));
  }
  QPushButton* Button;
  QComboBox* Choice;
  int Index = -1;
};

TEST_F(ReportingRoad, ASlotsFailureReachesTheHookFromTheSlotItself) {
  TFailingWindow window;
  window.show();
  struct TRoad {
    const char* Name;
    std::function<void()> Deliver;
    std::string Message;
  };
  const std::vector<TRoad> roads = {
      {"a click", [&] { QTest::mouseClick(window.Button, Qt::LeftButton); }, "clicked"},
      {"a member with the signal's argument", [&] { window.Choice->setCurrentIndex(1); },
       "chosen 1"},
      {"a timer",
       [&] {
         bool ran = false;
         QTimer::singleShot(0, &window, Reporting([&] {
                              ran = true;
                              TFailingWindow::Fail("ticked");
                            }));
         while (!ran) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
       },
       "ticked"},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Reports.clear();
    road.Deliver();
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports.front().substr(Reports.front().size() - road.Message.size()), road.Message);
  }
  EXPECT_EQ(window.Index, 1);
}

// The grid asks the program before a cell opens and tells it once a typed text is in: a
// failure of either reaches the hook, and a cell whose question failed stays closed.
TEST_F(ReportingRoad, AGridCellsQuestionAndItsEditReachTheHook) {
  TAdvStringGrid grid;
  grid.SetColCount(1);
  grid.SetRowCount(2);
  grid.SetEditing(true);
  grid.show();
  grid.setCurrentCell(0, 0);
  const auto openEditor = [&grid]() -> QLineEdit* {
    const QPoint cell = grid.visualRect(grid.model()->index(0, 0)).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
      QMouseEvent click(type, cell, grid.viewport()->mapToGlobal(cell), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(grid.viewport(), &click);
    }
    for (QLineEdit* editor : grid.findChildren<QLineEdit*>())
      if (editor->isVisible()) return editor;
    return nullptr;
  };

  grid.OnCanEditCell = [](TAdvStringGrid*, int, int, bool&) { TFailingWindow::Fail("asked"); };
  EXPECT_EQ(openEditor(), nullptr);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports.back().find("asked"), std::string::npos);

  grid.OnCanEditCell = nullptr;
  grid.OnCellsChanged = [](TAdvStringGrid*, const QRect&) { TFailingWindow::Fail("edited"); };
  QLineEdit* editor = openEditor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "typed");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the editor hands its text over after the key
  ASSERT_EQ(Reports.size(), 2u);
  EXPECT_NE(Reports.back().find("edited"), std::string::npos);
  EXPECT_EQ(grid.GetCell(0, 1), "typed");
}

// A window message whose handler fails is told, and the messages queued after it still come.
TEST_F(ReportingRoad, AFailingMessageLeavesTheMessagesAfterItDelivered) {
  std::vector<int> received;
  plat::HWND target = plat::RegisterTarget([&](const plat::TMessage& m) {
    if (m.LParam == 0) TFailingWindow::Fail("message");
    received.push_back(static_cast<int>(m.LParam));
  });
  for (int i = 0; i < 3; ++i) plat::PostMessage(target, plat::WM_USER + 1, 0, i);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  plat::UnregisterTarget(target);
  EXPECT_EQ(received, (std::vector<int>{1, 2}));
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports.front().find("message"), std::string::npos);
}

class TThrowingObject : public QObject {
 public:
  bool event(QEvent*) override { throw std::runtime_error("through Qt"); }
};

void SendToThrowingObject() {
  TThrowingObject target;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&target, &event);
}

TEST(SuiteApplication, AnExceptionThatReachesTheApplicationFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(SendToThrowingObject(), "through Qt");
}

// The box's window goes while the box waits for its answer (a deferred delete of a closed
// form runs in the box's loop): the box closes unanswered, and its owner alone frees it.
TEST(ModalBox, ABoxWhoseWindowGoesWhileItRunsClosesUnansweredAndIsFreedOnce) {
  QPointer<QWidget> window = new QWidget;
  window->show();
  QMessageBox box(QMessageBox::Critical, "Error", "Group address is in use", QMessageBox::Ok,
                  window);
  bool answered = false;
  SetModalAnswerer([&](QDialog& dialog) {
    answered = true;
    delete window.data();
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(ExecModal(box), 0);
  SetModalAnswerer(nullptr);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(box.parent(), nullptr);
}

}  // namespace
