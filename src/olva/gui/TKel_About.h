// The program's about box as its owner sets it up: banner, its place, extra lines and the
// optional "Add Info" and "Tech Support" buttons.
#pragma once

#include <QPixmap>
#include <functional>
#include <string>
#include <vector>

#include "olva/gui/TfrmKelAbout.h"

class TKel_About {
 public:
  bool ShowAddInfo = false;
  bool ShowTechsupport = false;
  QPixmap Picture;
  TAboutAlign ImageAlign = aaLeft;
  bool ShowIcon = false;
  std::vector<std::string> Lines;
  // Run by the buttons, with the about form as sender.
  std::function<void(QObject* Sender)> OnAdditionalInfo;
  std::function<void(QObject* Sender)> OnTechSupport;

  // Shows the about box modally.
  void Execute(QWidget* parent = nullptr);
};
