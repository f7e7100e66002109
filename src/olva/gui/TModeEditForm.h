// The page of the "Mode" node: the unit's initial mode, its ring counts and answering in
// each mode, the link of the mode to the security system, and the bus events that switch it
// to home or away mode.
#pragma once

#include "olva/gui/TOlvaPage.h"

class QLabel;
class TKeshCheckBox;
class TKeshComboBox;
class TKeshEdit;
class TKeshExpressionLink;

inline constexpr const char* EnableSecurityIntegrationText =
    "You have selected to link the DORN mode to the security system. \r\n"
    "However, currently Zarn security integration is not enabled for this project.\r\n\r\n"
    "Would you like to enable Zarn security system integration now?";

class TModeEditForm : public TOlvaPage {
  Q_OBJECT
 public:
  TModeEditForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  TKeshExpressionLink* ModemSettingsLink;
  TKeshExpressionLink* GotoHomeModeLink;
  TKeshExpressionLink* GotoAwayModeLink;
  TKeshComboBox* InitialModeComboBox;
  TKeshEdit* RingsAwayEdit;
  QLabel* RingsAwayRangeLabel;
  TKeshEdit* RingsHomeEdit;
  QLabel* RingsHomeRangeLabel;
  TKeshCheckBox* AnswerAwayCheckBox;
  TKeshCheckBox* AnswerHomeCheckBox;
  TKeshCheckBox* SecurityModeCheckBox;
  TKeshEdit* MinimumRingsEdit;
  TKeshEdit* MaximumRingsEdit;
  TKeshComboBox* HomeDeviceComboBox;
  TKeshEdit* HomeLevelEdit;
  TKeshCheckBox* HomeEventCheckBox;
  TKeshComboBox* AwayDeviceComboBox;
  TKeshEdit* AwayLevelEdit;
  TKeshCheckBox* AwayEventCheckBox;

  void SecurityModeCheckBoxClick();

 protected:
  void FormCreate() override;
};

void InitialiseModeEditForm();
