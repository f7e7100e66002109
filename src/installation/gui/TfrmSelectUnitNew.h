// The unit catalogue as a list to choose from: filtered by family, category and search text,
// with the number of units of the chosen type to add.
#pragma once

#include <QLineEdit>

#include "installation/gui/Kel_TfrmHint.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TAdvStringGrid;
class TQaldoUnitCatalog;
class TUnitType;

// Digits only; the value is checked against its maximum when validation is on.
class TIntegerEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TIntegerEdit(QWidget* parent = nullptr);
  int32_t MaxValue = 0;
  bool Validation = false;
  int32_t GetValue() const;
  void SetValue(int32_t value);
};

class TfrmSelectUnitNew : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmSelectUnitNew(QWidget* parent = nullptr);

  QLabel* lblFamily;
  QComboBox* cmbFamily;
  QLabel* lblCategories;
  QComboBox* cmbCategories;
  QLabel* lblSearch;
  QLineEdit* edtSearch;
  QLabel* lblCatalog;
  QLineEdit* edtCatalog;
  QLabel* lblCode;
  QLineEdit* edtCode;
  QLabel* lblDescription;
  QLineEdit* edtDescription;
  QCheckBox* chkCombinedSearch;
  TAdvStringGrid* grdUnits;
  QLabel* lblNumberToAdd;
  TIntegerEdit* edtNumberToAdd;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  QCheckBox* chkUseDefaultFirmwareRevision;
  QLabel* ImgSizeGrip;  // holds the size grip
  QLabel* imgGraphic;

  // The catalogue listed; not owned.
  void SetCatalog(TQaldoUnitCatalog* catalog) { Catalog = catalog; }
  TQaldoUnitCatalog* GetCatalog() const { return Catalog; }
  // The target network holds a wireless unit: the wireless family is chosen first.
  bool WirelessNetwork = false;
  // Set on OK.
  TUnitType* SelectedUnitType = nullptr;

  void FillFamilies();
  void SelectDefaultFamily();
  void FillCategories();
  void FillGrid();
  void UpdateSearchMode();
  bool HasSelection() const;
  void btnOKClick();
  void SetupHelpButton(bool withHelp) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void cmbFamilyChange();
  void Realign();

  TQaldoUnitCatalog* Catalog = nullptr;
  bool Filling = false;
  bool WithoutHelp = false;
};
