// The page of the "Lighting Devices" node: the lighting devices the unit reports on and
// controls, with the bus group each one is bound to, its report style, its announcement and
// remote-control options, its spoken description and its notification message. Every
// control writes straight into the model.
#pragma once

#include "olva/gui/TOlvaPage.h"

class QAction;
class QCheckBox;
class QGroupBox;
class TPhraseBox;
class QPushButton;
class TAdvStringGrid;
class TKeshCheckBox;
class TKeshComboBox;
class TKeshEdit;
class TKeshExpressionLink;
class TKeshTMSGridController;
class TdornFirmwareDevice;
class TdornFirmwareWordRefCollection;
class TKeshElement;

// The most devices a unit holds.
inline constexpr int MaxDevices = 32;

// The three words of a new device's notification message, by their fixed OIDs:
// <Device Description>, is, <Device Level>.
extern const char* const NewDeviceMessageWords[3];

inline constexpr const char* DeleteModeDeviceText =
    "The Device you have selected to delete is currently being used \r\n"
    "to control DORN mode changes. If you delete it then these mode \r\n"
    "changes will be disabled.\r\n\r\n"
    "Do you want to delete the selected device?";

class TDeviceEditorForm : public TOlvaPage {
  Q_OBJECT
 public:
  TDeviceEditorForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  // The device selected in the grid, or none.
  TdornFirmwareDevice* SelectedDevice() const;

  TKeshExpressionLink* DevicesLink;
  TKeshExpressionLink* ReportStatusLink;
  TKeshExpressionLink* DescriptionLink;
  TKeshExpressionLink* MessageLink;
  TKeshTMSGridController* DeviceGridController;

  TAdvStringGrid* DeviceGrid;
  QAction* aAddDevice;
  QAction* aDeleteDevice;
  QAction* aMoveDeviceUp;
  QAction* aMoveDeviceDown;
  QPushButton* btnAdd;
  QPushButton* btnDelete;
  QPushButton* btnMoveUp;
  QPushButton* btnMoveDown;

  TKeshEdit* NetworkEdit;
  TKeshComboBox* ApplicationComboBox;
  TKeshComboBox* GroupComboBox;
  TKeshComboBox* ReportStyleComboBox;
  TKeshCheckBox* ReportStatusCheckBox;
  QGroupBox* OptionsGroupBox;
  TKeshComboBox* AnnounceModeComboBox;
  TKeshComboBox* Group1ModeComboBox;
  TKeshComboBox* Group2ModeComboBox;
  TKeshCheckBox* AllowControlCheckBox;
  QCheckBox* RemoteStatusCheckBox;
  TPhraseBox* DescriptionBox;
  TPhraseBox* MessageBox;

 protected:
  void FormClose() override;

 private:
  void DevicesLinkValueChange();
  void ReportStatusLinkValueChange(TKeshElement* element);
  void ShowPhrases();
  void EditDevicePhrase(TdornFirmwareWordRefCollection* TdornFirmwareDevice::*phrase);
  int SelectedIndex() const;

  void AddDeviceExecute();
  void DeleteDeviceExecute();
  void MoveDevice(int step);
};

void InitialiseDeviceEditorForm();
