// Every question the program has registered (a numbered error with more than one answer), as
// the error dialog shows it: within the screen, and Escape gives an answer that backs out.
// For the suites whose library draws (it uses the error dialog of keshgui).
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "kel_common/Kel_Dialogs.h"
#include "support/BackOut.h"
#include "keshgui/Kel_TfrmError.h"

// The box of the error, its parameters long names, fits the available part of the screen.
inline void ExpectBoxFitsTheScreen(const TfrmError& box) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(box.frameGeometry().width(), screen.width());
  EXPECT_LE(box.frameGeometry().height(), screen.height());
  for (const QPushButton* answer : box.findChildren<QPushButton*>()) {
    if (!answer->isVisible()) continue;
    EXPECT_TRUE(screen.contains(QRect(answer->mapToGlobal(QPoint(0, 0)), answer->size())))
        << answer->text().toStdString() << " is off the screen";
  }
}

// Registered, and never asked by either program (learn mode is not theirs): none of its answers
// backs out, and Escape leaves it open.
inline constexpr int32_t LearnModeEndedQuestion = 2003;

inline void ExpectEveryQuestionFitsAndEscapeBacksOut() {
  const std::vector<std::string> names(9, "Network (254) - Ground Floor \\ Kitchen Dimmer 12");
  bool asked = false;
  for (TKelError* error : *ErrorManager()) {
    if (error->Buttons.size() < 2 || error->Number == LearnModeEndedQuestion) continue;
    asked = true;
    SCOPED_TRACE(error->Number);
    TfrmError box;
    box.Setup(error, FormatErrorText(error, names), error->Details);
    box.move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    box.show();
    ExpectBoxFitsTheScreen(box);
    PressEscape(box);
    EXPECT_FALSE(box.isVisible()) << "Escape leaves the question open";
    const int answer = box.result();
    ASSERT_GE(answer, 1);
    ASSERT_LE(answer, static_cast<int>(error->Buttons.size()));
    const QString caption = QString::fromStdString(error->Buttons[answer - 1]);
    EXPECT_TRUE(caption.compare("No", Qt::CaseInsensitive) == 0 ||
                caption.compare("Cancel", Qt::CaseInsensitive) == 0 ||
                caption.compare("Close", Qt::CaseInsensitive) == 0)
        << caption.toStdString();
  }
  EXPECT_TRUE(asked);
}
