// What a modal dialog says, as the tests that answer it record it: a message box's text, or
// the texts of a form's labels, each followed by a bar.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <string>

// What one label shows.
inline std::string Text(const QLabel* label) { return label->text().toStdString(); }

inline std::string DialogText(QDialog& dialog) {
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) return box->text().toStdString();
  std::string text;
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (!label->text().isEmpty()) text += label->text().toStdString() + "|";
  return text;
}
