// The status page of a unit dialog: the bus voltage measured at the unit and its status
// LEDs, read live after the gateway has synchronised the unit's parameters. A status
// controller embeds the page into the unit dialog and refreshes it.
#pragma once

#include <QLCDNumber>
#include <cstdint>
#include <functional>
#include <string>

#include "installation/gui/Kel_TfrmHint.h"
#include "kel_common/Kel_Picture.h"

class EQaldoCommandError;
class QGroupBox;
class QAction;
class QPushButton;
class TKeshObjectLink;
class TKeshVRCheckLED;
class TZarnNetwork;
class TZarnUnit;
class TfrmStatus;

// A numeric display of the instrumentation kind: segments lit in the high colour.
class TVrNum : public QLCDNumber {
  Q_OBJECT
 public:
  TVrNum(int digits, int maxValue, QWidget* parent);
  int Value() const { return FValue; }
  // Cut into the range 0..MaxValue.
  void SetValue(int value);
  TColor HighColor() const { return FHighColor; }
  TColor LowColor() const { return FLowColor; }
  void SetColors(TColor high, TColor low);

 private:
  int FValue = 0;
  int MaxValue;
  TColor FHighColor = 0;
  TColor FLowColor = 0;
};

// The voltage on two displays, whole volts and tenths, red outside the good range.
class TVoltageEdit {
 public:
  TVoltageEdit(TVrNum* whole, TVrNum* tenths, QLabel* dot)
      : Whole(whole), Tenths(tenths), Dot(dot) {}
  void SetValue(double volts);
  double GetValue() const;

  TVrNum* Whole;
  TVrNum* Tenths;
  QLabel* Dot;
  double LowestGood = 20.0;
  double HighestGood = 40.0;
};

// The controllers that put a status page into a unit dialog.
class TcdBase {
 public:
  virtual ~TcdBase() = default;
  // Borderless, filling its parent, shown.
  static void EmbedForm(QWidget* form);
};

class TcdStatus : public TcdBase {
 public:
  virtual TZarnUnit* GetUnit() { return nullptr; }
  virtual void BindUnit(TZarnUnit* unit) {}
  virtual bool GetActive() { return Active; }
  virtual void SetActive(bool value) { Active = value; }
  virtual void Embed(QWidget* parent) {}
  virtual void Refresh() {}

 protected:
  bool Active = false;
};

class TcdZarnUnitStatus : public TcdStatus {
 public:
  ~TcdZarnUnitStatus() override;
  TZarnUnit* GetUnit() override;
  void BindUnit(TZarnUnit* unit) override;
  void SetActive(bool value) override;
  void Embed(QWidget* parent) override;
  void Refresh() override;
  void SetShowLearnMode(bool show);
  TfrmStatus* Page() const { return FPage; }

 private:
  TfrmStatus* FPage = nullptr;  // owned
};

class TfrmStatus : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmStatus(QWidget* parent = nullptr);
  ~TfrmStatus() override;

  QWidget* pnlMessage;
  QLabel* lblMessage;
  QPushButton* btnUpdateStatus;
  QGroupBox* gbVoltage;
  QWidget* pnlVoltage;
  TVrNum* edtVoltageInt;
  TVrNum* edtVoltageDec;
  QLabel* stVoltageDot;
  QGroupBox* gbGlobalStatus;
  TKeshVRCheckLED* chkLearnActive;
  TKeshVRCheckLED* chkCLockGenActive;
  TKeshVRCheckLED* chkBurdenActive;
  TKeshVRCheckLED* chkRestartTimingActive;
  QGroupBox* gbRemote;
  TKeshVRCheckLED* chkRemoteOnActive;
  TKeshVRCheckLED* chkRemoteOffActive;
  QGroupBox* gbLocalToggle;
  TKeshVRCheckLED* chkLocalToggleActive;
  TKeshVRCheckLED* chkMainsPresent;
  QWidget* pnlAdvancedParameters;
  QAction* actSupport;
  QAction* actUnitSpecs;
  TKeshObjectLink* ObjectLink;         // owned
  TKeshObjectLink* NetworkObjectLink;  // owned

  std::function<void(QObject* Sender)> OnSupport;
  std::function<void(QObject* Sender)> OnUnitSpecs;
  std::function<void(TfrmStatus* Sender)> OnStatusShown;
  std::function<void(TZarnUnit* Unit)> OnReadAdvancedStatus;
  bool Reachable = true;
  bool TimedOut = false;
  // The gateway's words when it refused a read of the status; empty otherwise.
  std::string Refusal;
  uint32_t ParameterSyncTimeOut = 10000;
  bool LiveUnitPresent = false;
  bool Busy = false;
  bool Updating = false;
  bool SyncFailed = false;
  bool HideLearnMode = false;
  TVoltageEdit* VoltageEdit;  // owned

  TZarnUnit* GetUnit() const;
  void BindUnit(TZarnUnit* unit);
  void SetActive(bool value);
  void UpdateStatus();
  void SyncParameters();
  void ReadStatus();
  void ShowStatus();
  // Without a group: a voltage above 0 counts as status.
  bool HasStatusLEDs(QGroupBox* group = nullptr) const;
  std::string MessageText() const;
  void btnUpdateStatusClick();

 private:
  void ShowVoltage();
  void ShowStatusLeds(TZarnUnit* unit, bool hasBurden, bool hasClock);
  // A flag that was not read shows nothing.
  static void ShowNotRead(TKeshVRCheckLED* led);
  // The status could not be read: unanswered, or refused in the gateway's words.
  void StatusNotRead(const EQaldoCommandError& failure);
  void PlaceUpdateButton();
  bool Active = false;
};

// The unit is a marshalling box (a dimmer-family unit with the marshalling-box mark).
bool IsMarshallingBox(TZarnUnit* unit);
