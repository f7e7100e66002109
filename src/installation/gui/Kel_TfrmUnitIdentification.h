// The identification page of every unit dialog: who and where the unit is (project, network,
// address, part name, applications, area, firmware, tag name, notes, serial and catalogue
// number), and the add and edit micro buttons placed beside its application combo boxes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "installation/gui/Kel_TcdComboMicroButtons.h"
#include "installation/gui/Kel_TfrmHint.h"
#include "keshxml/Kel_TKeshComponent.h"

class QAction;
class QLineEdit;
class QPushButton;
class TKeshComboBox;
class TKeshEdit;
class TKeshExpressionLink;
class TKeshObjectLink;
class TViewStep;
class TZarnNetwork;
class TZarnUnit;

// What shows in the serial-number edit for a unit without a serial.
inline constexpr const char* NoSerialText = "000000000000";

class TfrmUnitIdentification : public TfrmHint, public IKeshComponentOwner {
  Q_OBJECT
 public:
  explicit TfrmUnitIdentification(QWidget* parent = nullptr);
  ~TfrmUnitIdentification() override;
  bool ComponentDestroying() const override { return Destroying; }

  QLineEdit* edtProject;
  QLineEdit* edtNetwork;
  TKeshEdit* edtUnitAddress;
  TKeshEdit* edtUnitName;
  QLabel* lblApplication;
  TKeshComboBox* cmbApplication;
  QLabel* lblApplication2;
  TKeshComboBox* cmbApplication2;
  QLabel* lblArea;
  TKeshComboBox* cmbArea;
  QLabel* lblFirmwareVersion;
  TKeshEdit* edtFirmwareVersion;
  QLabel* lblVersion2;
  TKeshEdit* edtVersion2;
  QLabel* lblTagName;
  QLabel* lblTagNameDBSuffix;
  TKeshEdit* edtTagname;
  QLabel* lblDescription;
  QLabel* lblDescriptionDBSuffix;
  TKeshEdit* edtDescription;
  QLabel* lblSerial;
  QLineEdit* edtSerial;
  QLabel* lblCatalogNumber;
  QLabel* lblCatalogNumberDBSuffix;
  TKeshEdit* edtCatalogNumber;
  QPushButton* btnSupport;
  QPushButton* btnUnitSpecs;
  QWidget* pnlScan;
  QLabel* lblScanMessage;
  QLabel* lblScanSeconds;
  QLabel* lblScanMessage2;
  QLabel* lblScanHint;
  QAction* actSupport;
  QAction* actUnitSpecs;
  TKeshObjectLink* ObjectLink;                 // owned
  TKeshObjectLink* NetworkObjectLink;          // owned
  TKeshExpressionLink* ApplicationObjectLink;  // owned

  std::function<void(QObject* Sender)> OnSupport;
  std::function<void(QObject* Sender)> OnUnitSpecs;
  std::function<void(QObject* Sender)> OnFieldEnter;
  std::function<void(QObject* Sender)> OnFieldExit;
  int LastSerialKey = 0;

  void BindUnit(TZarnUnit* unit);
  TZarnUnit* GetUnit() const;
  void ConfigureLayout(bool hideArea, bool hideApplication, bool noSecondaryApplication,
                       bool noSecondVersion);
  // The serial edit left: the unit takes its text without blanks, or no serial.
  void edtSerialExit();
  // Activates the links and the bound controls once they are all made.
  void Activate();
  void UpdateActions();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MoveTagAndNotesRows(int dy);
  bool Destroying = false;
  // Leaving the serial or the catalogue number writes the unit: at once when the installer
  // leaves it, once the wait is over when Qt moves the focus inside one (the page hidden or
  // disabled by the work), as every bound control's write.
  std::unique_ptr<TViewStep> SerialLeft;
  std::unique_ptr<TViewStep> CatalogNumberLeft;
};

// The add and edit micro buttons beside an application combo box.
class TcdApplicationComboMicroButtons : public TcdComboMicroButtons {
  Q_OBJECT
 public:
  explicit TcdApplicationComboMicroButtons(TKeshComboBox* combo);
  // Used instead of the one found through the combo box when set.
  TZarnNetwork* Network = nullptr;  // not owned

  bool DoAdd() override;
  bool DoEdit() override;
  bool ButtonAvailable(int button) override;
};

// Whether the program hosting the installation GUI runs in network-only mode; the browser
// program never sets it.
bool NetworkOnlyMode();
void SetNetworkOnlyMode(bool value);
