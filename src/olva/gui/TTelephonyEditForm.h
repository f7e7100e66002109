// The page of the "Telephony" node: diversion codes, dialling and line options, local
// access and how calls are answered.
#pragma once

#include "olva/gui/TOlvaPage.h"

class QCheckBox;
class QGroupBox;
class TKeshCheckBox;
class TKeshComboBox;
class TKeshEdit;
class TKeshExpressionLink;
class TKeshTrackBar;

class TTelephonyEditForm : public TOlvaPage {
  Q_OBJECT
 public:
  TTelephonyEditForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  TKeshExpressionLink* ModemSettingsLink;
  TKeshEdit* DiversionClearCodeEdit;
  TKeshEdit* DiversionSetCodeStartEdit;
  TKeshEdit* DiversionSetCodeEndEdit;
  TKeshComboBox* DialModeComboBox;
  TKeshEdit* ThresholdEdit;
  TKeshTrackBar* VoiceGainTrackBar;
  TKeshEdit* VoiceGainEdit;
  TKeshCheckBox* BlindDiallingCheckBox;
  TKeshEdit* AccessCodeEdit;
  TKeshEdit* DTMFTimeoutEdit;
  TKeshCheckBox* CheckForAccessCodeCheckBox;
  TKeshComboBox* AnswerModeComboBox;
  TKeshEdit* MultipleRingTimeDelayEdit;
};

void InitialiseTelephonyEditForm();
