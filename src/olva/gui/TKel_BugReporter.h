// The problem report as its owner sets it up: the required recipients and the welcome
// page's picture.
#pragma once

#include <QPixmap>
#include <string>
#include <vector>

class QWidget;

class TKel_BugReporter {
 public:
  std::vector<std::string> MailingList;
  QPixmap Image;

  // Runs the technical support wizard in report mode.
  void Execute(QWidget* parent = nullptr);
};
