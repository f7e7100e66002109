// Makes a unit's indicators blink so that the installer finds it on the wall: the unit is
// moved into the identification application, switched on and off every half second, and
// returned to its own application on Stop or when the form closes.
#pragma once

#include <string>
#include <vector>

#include "installation/gui/Kel_TfrmHint.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class TZarnUnit;

class TfrmIdentifyUnit : public TfrmHint {
  Q_OBJECT
 public:
  static constexpr int32_t IdentificationApplication = 251;

  explicit TfrmIdentifyUnit(QWidget* parent = nullptr);

  QLabel* lblDescription2;
  QLabel* lblLongDescription;
  QLabel* imgGraphic;
  QToolButton* btnStart;
  QToolButton* btnStop;
  QFrame* pnlPrepare;
  QFrame* pnlIdentifying;
  QLabel* lblIdentifying;
  QPushButton* btnHelp;
  QPushButton* btnClose;
  QTimer* timID;

  TZarnUnit* Unit = nullptr;
  int32_t SavedApplication = -1;  // -1: not read yet, nothing to restore
  bool Identifying = false;
  bool PhaseOn = false;

  void btnStartClick();
  void btnStopClick();
  void timIDTimer();
  // The free-text lines of one phase.
  std::vector<std::string> PhaseCommands(bool on);
  // The cancel key stops the identification as closing does.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool IsDINRailUnit();
  // Runs Stop when the unit is identified; a failure of it still ends the identification.
  void StopBeforeClosing();
  // Reads the unit's application into SavedApplication unless keepSaved, then moves the unit
  // into the identification application.
  void PrepareUnit(bool keepSaved);
  void SendPhase(bool on);
};

void InitialiseIdentifyUnitMessages();
void FinaliseIdentifyUnitMessages();
