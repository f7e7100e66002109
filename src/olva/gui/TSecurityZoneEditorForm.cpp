/*
 * Shows the unit's security zones in a grid and the selected one in a details panel. KeshZonesLink
 * ties them together: the grid and the number edit are bound to it, SelectedZone reads its current
 * element, and its value change refreshes the description and the actions. Add and Delete change
 * the unit's SecurityZones directly, and the description is edited in the modal phrase builder.
 */
#include "olva/gui/TSecurityZoneEditorForm.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "olva/gui/TPhraseBuilderForm.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTMSGridController.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "olva/model/TdornFirmwareUnit.h"

TSecurityZoneEditorForm::TSecurityZoneEditorForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("SecurityZoneEditorForm");
  setWindowTitle("Security Zone");
  KeshZonesLink =
      Parts.MakeExpressionLink("KeshZonesLink", links.FirmwareUnitLink, "SecurityZones");
  KeshZonesLink->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    KeshZonesLinkValueChange();
  };
  ZoneGrid = new TAdvStringGrid(this);
  ZoneGrid->setObjectName("ZoneGrid");
  ZoneGridController = MakeGridController(Parts, "ZoneGridController", ZoneGrid, KeshZonesLink,
                                          {{"Zone Number", "ZoneNumber"}, {"Description", ""}});
  KeepColumnSizes(ZoneGrid);

  aAdd = Parts.MakeAction(
      "aAdd", "Add",
      [this] {
        // Without a unit the action is disabled. With 79 zones it is still enabled and makes the
        // 80th; at 80 it is disabled. The limit is held here and not in the execute step below.
        TdornFirmwareUnit* unit = GetFirmwareUnit();
        return unit && unit->SecurityZones->GetCount() < MaxSecurityZones;
      },
      [this] {
        TdornFirmwareUnit* unit = GetFirmwareUnit();
        KEL_ASSERT(unit && unit->SecurityZones, "Assertion failure");
        TdornFirmwareSecurityZone* zone = unit->SecurityZones->AddItem();
        // The zone gets its unit before it is selected, so the link is in place by the time the
        // selection shows it.
        zone->FirmwareUnit->SetObject(unit);
        // The new zone is the one the details show, as a new user is on its page.
        KeshZonesLink->GetHandle()->SetItemIndex(unit->SecurityZones->IndexOf(zone));
      });
  aDelete = Parts.MakeAction(
      "aDelete", "Delete", [this] { return SelectedZone() != nullptr; },
      [this] {
        // Relies on the enabled test above having found a selected zone. Delete takes a position,
        // hence the search with IndexOf.
        TdornFirmwareUnit* unit = GetFirmwareUnit();
        unit->SecurityZones->Delete(unit->SecurityZones->IndexOf(SelectedZone()));
      });
  btnDelete = TFormParts::MakeActionButton(aDelete, "btnDelete", this);
  btnAdd = TFormParts::MakeActionButton(aAdd, "btnAdd", this);

  auto* details = new QWidget(this);
  ZoneNumberEdit = MakeBoundEdit(details, "ZoneNumberEdit", KeshZonesLink, "ZoneNumber");
  DescriptionBox = new TPhraseBox(details, "DescriptionMemo", "DescriptionButton", "Edit Message");
  // The box only reports that an edit is wanted; the page does the editing, because it knows which
  // zone is selected.
  DescriptionBox->OnEdit = [this] { EditDescription(); };
  auto* detailLayout = new QGridLayout(details);
  AddLabeledRow(detailLayout, 0, "Zone Number", ZoneNumberEdit);
  AddLabeledRow(detailLayout, 1, "Description", DescriptionBox);
  detailLayout->setColumnStretch(1, 1);

  LayOutListPage(this, ZoneGrid, {btnDelete, btnAdd}, details);
}

// Answers null when the link has no current element or when the element is of another type.
TdornFirmwareSecurityZone* TSecurityZoneEditorForm::SelectedZone() const {
  return dynamic_cast<TdornFirmwareSecurityZone*>(KeshZonesLink->GetHandle()->GetElement());
}

// With no zone selected the box is given a null phrase. The actions are updated as well, because
// Delete depends on the selection.
void TSecurityZoneEditorForm::KeshZonesLinkValueChange() {
  TdornFirmwareSecurityZone* zone = SelectedZone();
  DescriptionBox->ShowPhrase(zone ? zone->Description : nullptr);
  UpdateActions();
}

void TSecurityZoneEditorForm::EditDescription() {
  if (TdornFirmwareSecurityZone* zone = SelectedZone()) {
    // The answer is not needed: after Cancel the phrase is unchanged, and showing it again does no
    // harm. After OK the words were replaced inside the same zone, so the box is refreshed by
    // hand.
    EditPhrase(zone->Description, EntityPhraseWordLimit);
    KeshZonesLinkValueChange();
  }
}

void InitialiseSecurityZoneEditorForm() { RegisterEditorPage<TSecurityZoneEditorForm>(); }
