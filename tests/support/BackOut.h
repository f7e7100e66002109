// The two ways the installer backs out of a question without choosing an answer: Escape and the
// window's close box. A question that offers a safe answer gives it to both.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <array>

// Escape as the window system gives it, without the test library's widget half, which a suite
// of a library below the widgets cannot count on.
inline void PressEscape(QDialog& question) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&question, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&question, &release);
}

struct TBackOut {
  const char* Name;
  void (*Press)(QDialog& question);
};

inline const std::array<TBackOut, 2>& BackOutWays() {
  static const std::array<TBackOut, 2> ways{{
      {"Escape", PressEscape},
      {"the close box", [](QDialog& question) { question.close(); }},
  }};
  return ways;
}
