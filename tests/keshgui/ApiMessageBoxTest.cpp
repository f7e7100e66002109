#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "keshgui/APIDlgs.h"
#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_TObjectManager.h"
#include "platform/Environment.h"

namespace {

QPushButton* ApiBoxButton(QDialog& box, const char* name) {
  auto* button = box.findChild<QPushButton*>(name);
  EXPECT_NE(button, nullptr) << name;
  return button;
}

// The buttons of the box from left to right.
std::vector<QPushButton*> ApiBoxRow(QDialog& box) {
  std::vector<QPushButton*> row;
  for (QPushButton* button : box.findChildren<QPushButton*>()) row.push_back(button);
  std::sort(row.begin(), row.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
  return row;
}

QStringList ApiBoxCaptions(QDialog& box) {
  QStringList captions;
  for (QPushButton* button : ApiBoxRow(box)) captions << button->text();
  return captions;
}

// A window that takes the box's help requests; while it handles one it asks for another box.
class THelpTakingWindow : public QWidget {
 public:
  std::vector<int32_t> Contexts;
  TMsgDlgBtn NestedAnswer = TMsgDlgBtn::OK;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != THelpContextEvent::EventType()) return QWidget::event(event);
    Contexts.push_back(static_cast<THelpContextEvent*>(event)->HelpContext);
    NestedAnswer = ShowApiMessageBox(this, "Nested", "Asked during help", 0, ApiIconNone,
                                     TMsgDlgBtn::OK, MsgDlgBit(TMsgDlgBtn::OK));
    return true;
  }
};

class ApiMessageBoxTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetModalAnswerer(nullptr);
    SetHelpContextHandler(nullptr);
  }
  // Answers each box with act; counts the boxes shown.
  void Answer(std::function<void(QDialog&)> act) {
    SetModalAnswerer([this, act](QDialog& box) {
      ++Boxes;
      act(box);
    });
  }
  int Boxes = 0;
};

TEST_F(ApiMessageBoxTest, AnEmptySetShowsOkAloneAndClosingAnswersCancel) {
  struct TCase {
    const char* Name;
    std::function<void(QDialog&)> Act;
    TMsgDlgBtn Expected;
  };
  const TCase cases[] = {
      {"OK pressed", [](QDialog& box) { ApiBoxButton(box, "btnOK")->click(); }, TMsgDlgBtn::OK},
      {"window closed", [](QDialog& box) { box.close(); }, TMsgDlgBtn::Cancel},
      {"Escape", [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); }, TMsgDlgBtn::Cancel},
  };
  const std::string caption = "A caption rather wider than a box of one button would be";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Answer([&](QDialog& box) {
      EXPECT_EQ(ApiBoxCaptions(box), QStringList{"OK"});
      QPushButton* ok = ApiBoxButton(box, "btnOK");
      EXPECT_TRUE(ok->isDefault());
      EXPECT_EQ(box.focusWidget(), ok);
      EXPECT_EQ(box.windowTitle(), QString::fromStdString(caption));
      EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(box.windowTitle()));
      EXPECT_EQ(box.findChild<QLabel*>("imgIcon"), nullptr);
      c.Act(box);
    });
    EXPECT_EQ(ShowApiMessageBox(nullptr, caption, "Text", 0, ApiIconNone, TMsgDlgBtn::OK, 0),
              c.Expected);
  }
  EXPECT_EQ(Boxes, 3);
}

TEST_F(ApiMessageBoxTest, ButtonsStandInKindOrderWithTheirCaptionsOnOneRow) {
  const TMsgDlgButtons set =
      MsgDlgBit(TMsgDlgBtn::YesToAll) | MsgDlgBit(TMsgDlgBtn::Cancel) | MsgDlgBit(TMsgDlgBtn::Yes) |
      MsgDlgBit(TMsgDlgBtn::NoToAll) | MsgDlgBit(TMsgDlgBtn::All) | MsgDlgBit(TMsgDlgBtn::Abort) |
      MsgDlgBit(TMsgDlgBtn::Retry) | MsgDlgBit(TMsgDlgBtn::Ignore) | MsgDlgBit(TMsgDlgBtn::No);
  const std::string text(2000, 'x');
  Answer([](QDialog& box) {
    // A help context brings the Help button; OK is not added to a set that has buttons.
    EXPECT_EQ(ApiBoxCaptions(box), (QStringList{"Yes", "No", "Cancel", "Abort", "Retry", "Ignore",
                                                "All", "No To All", "Yes To All", "Help"}));
    const std::vector<QPushButton*> row = ApiBoxRow(box);
    const int gap = row[1]->x() - row[0]->geometry().right() - 1;
    EXPECT_GT(gap, 0);
    auto* text = box.findChild<QLabel*>("lblText");
    ASSERT_NE(text, nullptr);
    for (QPushButton* button : row) {
      EXPECT_EQ(button->size(), row[0]->size()) << button->text().toStdString();
      EXPECT_EQ(button->y(), row[0]->y());
      EXPECT_GT(button->y(), text->geometry().bottom());
    }
    for (size_t i = 1; i < row.size(); ++i)
      EXPECT_EQ(row[i]->x() - row[i - 1]->geometry().right() - 1, gap);
    EXPECT_GE(row.front()->x(), 0);
    EXPECT_LE(row.back()->geometry().right(), box.width());
    // The text is held to 1023 characters.
    EXPECT_EQ(text->text().size(), 1023);
    // The default kind gets the default style and the focus.
    QPushButton* retry = ApiBoxButton(box, "btnRetry");
    EXPECT_TRUE(retry->isDefault());
    EXPECT_EQ(box.focusWidget(), retry);
    EXPECT_NE(box.findChild<QLabel*>("imgIcon"), nullptr);
    ApiBoxButton(box, "btnNoToAll")->click();
  });
  EXPECT_EQ(ShowApiMessageBox(nullptr, "Kinds", text, 7, ApiIconQuestion, TMsgDlgBtn::Retry, set),
            TMsgDlgBtn::NoToAll);
  EXPECT_EQ(Boxes, 1);
}

TEST_F(ApiMessageBoxTest, HelpTellsTheParentAndLeavesTheBoxOpen) {
  struct TCase {
    const char* Name;
    std::function<void(QDialog&)> AskForHelp;
  };
  const TCase cases[] = {
      {"Help button", [](QDialog& box) { ApiBoxButton(box, "btnHelp")->click(); }},
      // F1 pressed on the focused button reaches the box.
      {"F1",
       [](QDialog& box) {
         QWidget* focus = box.focusWidget();
         QTest::keyClick(focus ? focus : &box, Qt::Key_F1);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THelpTakingWindow parent;
    bool openAfterHelp = false;
    Boxes = 0;
    Answer([&](QDialog& box) {
      // The Help bit alone still brings OK.
      EXPECT_EQ(ApiBoxCaptions(box), (QStringList{"OK", "Help"}));
      c.AskForHelp(box);
      openAfterHelp = box.isVisible();
      ApiBoxButton(box, "btnOK")->click();
    });
    EXPECT_EQ(ShowApiMessageBox(&parent, "Help", "Text", 42, ApiIconNone, TMsgDlgBtn::OK,
                                MsgDlgBit(TMsgDlgBtn::Help)),
              TMsgDlgBtn::OK);
    EXPECT_TRUE(openAfterHelp);
    EXPECT_EQ(parent.Contexts, std::vector<int32_t>{42});
    // The box asked for while the parent handled help was never shown.
    EXPECT_EQ(parent.NestedAnswer, TMsgDlgBtn::Help);
    EXPECT_EQ(Boxes, 1);
  }

  // Without a parent that takes it, the request opens the program's help.
  std::vector<int> opened;
  SetHelpContextHandler([&](int context) { opened.push_back(context); });
  Answer([](QDialog& box) {
    ApiBoxButton(box, "btnHelp")->click();
    ApiBoxButton(box, "btnOK")->click();
  });
  ShowApiMessageBox(nullptr, "Help", "Text", 9, ApiIconNone, TMsgDlgBtn::OK, 0);
  EXPECT_EQ(opened, std::vector<int>{9});
}

// The developer's box of the layers below is this box while the application runs, also after
// the GUI layer has ended, as it has when the lower libraries end and report; the line reaches
// the error stream in every case.
TEST_F(ApiMessageBoxTest, TheUnfreedObjectsReportShowsTheBoxOverTheApplication) {
  plat::ForceDebuggerPresent(true);
  TOwned<TObjectManager> leaked = MakeOwned<TObjectManager>();
  QString title, text;
  QStringList captions;
  bool icon = false;
  Answer([&](QDialog& box) {
    title = box.windowTitle();
    if (auto* label = box.findChild<QLabel*>("lblText")) text = label->text();
    captions = ApiBoxCaptions(box);
    icon = box.findChild<QLabel*>("imgIcon") != nullptr;
    ApiBoxButton(box, "btnOK")->click();
  });
  FinaliseApiDlgs();
  testing::internal::CaptureStderr();
  ReportUnfreedObjects();
  const std::string written = testing::internal::GetCapturedStderr();
  InitialiseApiDlgs();
  leaked.reset();
  plat::ForceDebuggerPresent(std::nullopt);

  EXPECT_EQ(Boxes, 1);
  EXPECT_EQ(title, "Kel Debug");
  EXPECT_EQ(text, "Unfreed Objects. Check Debug Output");
  EXPECT_EQ(captions, QStringList{"OK"});
  EXPECT_TRUE(icon);
  EXPECT_NE(written.find("Kel Debug: Unfreed Objects. Check Debug Output\n"), std::string::npos);
}

TEST_F(ApiMessageBoxTest, WhereNobodyCanAnswerTheReportGoesOnlyToTheErrorStream) {
  // Without an answerer the screenless test platform has nobody to press a button. A box that
  // opened anyway is closed by the first event its loop handles, and counted.
  int opened = 0;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
          ++opened;
          modal->close();
        }
      },
      Qt::QueuedConnection);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowDebugMessageBox("Kel Debug", "screenless"), TMsgDlgBtn::OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kel Debug: screenless\n");
  QCoreApplication::sendPostedEvents(qApp);
  EXPECT_EQ(opened, 0);

  // Outside the GUI thread no box is made, even with an answerer.
  Answer([](QDialog& box) { box.close(); });
  TMsgDlgBtn answer = TMsgDlgBtn::Cancel;
  testing::internal::CaptureStderr();
  std::thread worker([&] { answer = ShowDebugMessageBox("Error", "from a worker"); });
  worker.join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: from a worker\n");
  EXPECT_EQ(answer, TMsgDlgBtn::OK);
  EXPECT_EQ(Boxes, 0);
}

}  // namespace
