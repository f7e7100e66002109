/*
 * Builds the installer page from a table of captions and attributes, binding one edit per row to
 * the unit's Installer element through a single link. The two buttons ask for confirmation and
 * then have that element save its details as the defaults or load them back. The page itself holds
 * no copy of the details.
 */
#include "olva/gui/TInstallerEditForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "olva/gui/MessageDlg.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/ReportingApplication.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "olva/model/TdornFirmwareUnit.h"

namespace {

// Caption, attribute and control name of each installer detail, in the order of the
// installer default preferences.
struct TInstallerField {
  const char* Caption;
  const char* Attribute;
  const char* Name;
};
// The position in this table is also the index in Edits. A new field needs an entry here and in
// ShownOrder and a slot in Edits; a ShownOrder entry left out would be 0 and show Name a second
// time.
constexpr TInstallerField Fields[TdornInstaller::FieldCount] = {
    {"Name", "InstallerName", "NameEdit"}, {"Company", "Company", "CompanyEdit"},
    {"Address", "Address", "AddressEdit"}, {"City", "City", "CityEdit"},
    {"State", "State", "StateEdit"},       {"Post Code", "PostCode", "PostCodeEdit"},
    {"Country", "Country", "CountryEdit"}, {"Phone", "Phone", "PhoneEdit"},
    {"Mobile", "Mobile", "MobileEdit"},    {"Fax", "Fax", "FaxEdit"},
    {"Email", "Email", "EmailEdit"},       {"Website", "WebSite", "WebsiteEdit"}};

// The order of the page, top to bottom.
constexpr int ShownOrder[TdornInstaller::FieldCount] = {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

}  // namespace

TInstallerEditForm::TInstallerEditForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("InstallerEditForm");
  SetHelpContext(7);
  InstallerDetailsLink =
      Parts.MakeExpressionLink("InstallerDetailsLink", links.FirmwareUnitLink, "Installer");
  auto* grid = new QGridLayout;
  for (int row = 0; row < TdornInstaller::FieldCount; ++row) {
    // The row is the place on the page, and ShownOrder turns it into the table index. Row 0 gives
    // 1, Company, and row 1 gives 0, Name; from row 2 on both numbers agree. Edits is filled by
    // table index, so it keeps the order of the preferences whatever the page shows.
    const TInstallerField& field = Fields[ShownOrder[row]];
    TKeshEdit* edit = MakeBoundEdit(this, field.Name, InstallerDetailsLink, field.Attribute);
    Edits[ShownOrder[row]] = edit;
    AddLabeledRow(grid, row, field.Caption, edit);
  }
  grid->setColumnStretch(1, 1);
  MakeDefaultButton = new QPushButton("Make Default", this);
  MakeDefaultButton->setObjectName("MakeDefaultButton");
  LoadDefaultButton = new QPushButton("Load Default", this);
  LoadDefaultButton->setObjectName("LoadDefaultButton");
  for (QPushButton* button : {MakeDefaultButton, LoadDefaultButton}) {
    connect(button, &QPushButton::clicked, this, [this, button] {
      // Qt does not support exceptions leaving a slot, and the work behind both buttons can fail,
      // for instance at the check in InstallerOf.
      DeliverReportingExceptions([&] {
        if (button == MakeDefaultButton)
          MakeDefaultButtonClick();
        else
          LoadDefaultButtonClick();
        return true;
      });
    });
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(MakeDefaultButton);
  buttons->addWidget(LoadDefaultButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->addStretch(1);
}

namespace {

// Looks the element up at each use instead of keeping a pointer, as the link's element can change.
// The assertion covers both no element and one of another class.
TdornInstaller* InstallerOf(TKeshExpressionLink* link) {
  auto* installer = dynamic_cast<TdornInstaller*>(link->GetHandle()->GetElement());
  KEL_ASSERT(installer,
             "InstallerDetailsLink.KeshHandle.CurrentElement should be a TdornInstaller");
  return installer;
}

}  // namespace

void TInstallerEditForm::MakeDefaultButtonClick() {
  // Any answer but Yes, including closing the box, leaves the stored defaults as they are.
  if (MessageDlg(MakeDefaultInstallerText, dtConfirmation, mbYesNo) != mrYes) return;
  InstallerOf(InstallerDetailsLink)->SaveAsDefaults();
}

void TInstallerEditForm::LoadDefaultButtonClick() {
  if (MessageDlg(LoadDefaultInstallerText, dtConfirmation, mbYesNo) != mrYes) return;
  // Changes the model element only; the edits are bound to its attributes, so nothing is copied
  // into them here.
  InstallerOf(InstallerDetailsLink)->LoadDefaults();
}

// The registry must have started, and a second call would raise as a duplicate.
void InitialiseInstallerEditForm() { RegisterEditorPage<TInstallerEditForm>(); }
