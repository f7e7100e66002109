// The page of the "Installer" node: the installer's details, which can be kept as the
// defaults of every new project and taken from them.
#pragma once

#include "olva/gui/TOlvaPage.h"

class QPushButton;
class TKeshEdit;
class TKeshExpressionLink;

inline constexpr const char* MakeDefaultInstallerText =
    "Would you like to save these Installer details as your default?\r\n\r\n"
    "If you answer \"Yes\" then all new Olva projects will use these settings.";
inline constexpr const char* LoadDefaultInstallerText =
    "Would you like to load the default Installer details?\r\n\r\n"
    "If you answer \"Yes\" then the current Installer details will be over written\r\n"
    "with the default settings.";

class TInstallerEditForm : public TOlvaPage {
  Q_OBJECT
 public:
  TInstallerEditForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  TKeshExpressionLink* InstallerDetailsLink;
  // In the order of the installer default preferences.
  TKeshEdit* Edits[12];
  QPushButton* MakeDefaultButton;
  QPushButton* LoadDefaultButton;

  void MakeDefaultButtonClick();
  void LoadDefaultButtonClick();
};

void InitialiseInstallerEditForm();
