// The page of the "Project" node: the country whose telephone line rules the unit follows,
// the bus project and network the unit is installed in, and the project's details.
#pragma once

#include <memory>

#include "olva/gui/TOlvaPage.h"

class QComboBox;
class QGroupBox;
class TCountryCodeComboBoxHandler;
class TKeshComboBox;
class TKeshEdit;
class TKeshExpressionLink;
class TKeshMemo;

class TProjectEditForm : public TOlvaPage {
  Q_OBJECT
 public:
  TProjectEditForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);
  ~TProjectEditForm() override;

  TKeshExpressionLink* ModemSettingsLink;
  TKeshExpressionLink* CountryCodeLink;
  TKeshExpressionLink* ProjectDetailsLink;
  QGroupBox* RegionalGroupBox;
  QComboBox* CountyComboBox;
  QGroupBox* ZarnGroupBox;
  TKeshComboBox* ZarnProjectComboBox;
  TKeshComboBox* CurrentNetworkCB;
  QGroupBox* ProjectDetailsGroupBox;
  TKeshEdit* ReferenceEdit;
  TKeshEdit* ConsultantEdit;
  TKeshEdit* ArchitectEdit;
  TKeshEdit* OwnerEdit;
  TKeshEdit* LocationEdit;
  TKeshMemo* NotesMemo;

 protected:
  void FormCreate() override;

 private:
  void ZarnProjectComboBoxBeforeChange();
  void ZarnProjectComboBoxChange();

  std::unique_ptr<TCountryCodeComboBoxHandler> CountryHandler;
};

void InitialiseProjectEditForm();
