#include "olva/gui/TOlvaPage.h"

#include <QCloseEvent>

#include "olva/gui/TWupfrmButtons.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "keshgui/ReportingApplication.h"
#include "kel_common/Kel_Preferences.h"

TOlvaPage::TOlvaPage(const TOlvaPageLinks& links, QWidget* parent)
    : QWidget(parent), Parts(this, this), Links(links) {}

// A page freed without having been closed keeps its column widths all the same (the
// derived classes' parts of the close handler are gone by now).
TOlvaPage::~TOlvaPage() {
  if (!Closed) SaveGridLayouts();
  Destroying = true;
  Parts.FreeControls();
}

TdornFirmwareUnit* TOlvaPage::GetFirmwareUnit() const {
  return Links.FirmwareUnitLink
             ? dynamic_cast<TdornFirmwareUnit*>(Links.FirmwareUnitLink->GetKeshObject())
             : nullptr;
}

std::string TOlvaPage::PageClassName() const {
  return ClassName.empty() ? std::string(metaObject()->className()) : ClassName;
}

void TOlvaPage::Activate() {
  Parts.Activate();
  for (const QPointer<TAdvStringGrid>& grid : Grids)
    if (grid) grid->LoadColumnSizes();
  FormCreate();
  UpdateActions();
  // Filled now: the columns the installer has not sized yet fit what they show.
  for (const QPointer<TAdvStringGrid>& grid : Grids)
    if (grid) grid->FitUnstoredColumns();
}

void TOlvaPage::KeepColumnSizes(TAdvStringGrid* grid) {
  grid->ColumnSizeKey = GridLayoutKey;
  grid->ColumnSizeSection = PageClassName();
  // The columns take the page's width: the last one has what the others leave.
  grid->SetColumnStretch(true);
  Grids.emplace_back(grid);
}

void TOlvaPage::SetHelpContext(int context) {
  HelpContext = context;
  SetFormHelpContext(this, context);
}

void TOlvaPage::FormClose() { SaveGridLayouts(); }

void TOlvaPage::SaveGridLayouts() {
  SaveSettings([this] {
    for (const QPointer<TAdvStringGrid>& grid : Grids)
      if (grid) grid->SaveColumnSizes();
  });
}

void TOlvaPage::RunFormClose() {
  if (Closed) return;
  Closed = true;
  FormClose();
}

void TOlvaPage::closeEvent(QCloseEvent* event) {
  RunReporting([&] {
    RunFormClose();
    event->accept();
    deleteLater();
  });
}
