/*
 * Ties the strip's two buttons to a combo box by chaining onto its element-change and list-change
 * handlers, so that either event ends in UpdateButtons. A control's popup menu is kept in a
 * dynamic property and opened from its custom context menu signal. Clicks run the subclass's DoAdd
 * or DoEdit and raise the matching event only on true. The destructor puts the earlier handlers
 * back, so several strips on one combo must be destroyed in reverse order of creation.
 */
#include "installation/gui/Kel_TcdComboMicroButtons.h"

#include <QMenu>

#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/ContextMenu.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr const char* PopupMenuProperty = "popupMenu";

}  // namespace

QMenu* ControlPopupMenu(const QWidget* control) {
  return qobject_cast<QMenu*>(control->property(PopupMenuProperty).value<QObject*>());
}

void SetControlPopupMenu(QWidget* control, QMenu* menu) {
  // Without this a second call would leave the first menu connected too, and one right click would
  // open both.
  QObject::disconnect(control, &QWidget::customContextMenuRequested, nullptr, nullptr);
  control->setProperty(PopupMenuProperty, QVariant::fromValue<QObject*>(menu));
  if (!menu) {
    control->setContextMenuPolicy(Qt::DefaultContextMenu);
    return;
  }
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(control, &QWidget::customContextMenuRequested, menu,
                   Reporting([control, menu](const QPoint& at) {
                     PopupContextMenu(menu, control->mapToGlobal(at));
                   }));
}

TcdComboMicroButtons::TcdComboMicroButtons(const std::string& noun, bool placeAbove,
                                           TKeshComboBox* combo)
    : TAddRenameMicroButtons(noun, combo, placeAbove), Combo(combo) {
  // A combo with a menu or context policy of its own keeps it; GavePopupMenu tells the destructor
  // whether there is a menu to take back.
  if (!ControlPopupMenu(combo) && combo->contextMenuPolicy() == Qt::DefaultContextMenu) {
    SetControlPopupMenu(combo, PopupMenu);
    GavePopupMenu = true;
  }
  TKeshElementController* value = combo->GetKeshController();
  SavedElementChange = value->GetOnElementChange();
  value->SetOnElementChange([this](TKeshHandle* handle) {
    if (SavedElementChange) SavedElementChange(handle);
    Changed();
  });
  TKeshElementController* list = combo->GetKeshListController();
  SavedListChange = list->OnListChange;
  list->OnListChange = [this](TKeshHandle* handle) {
    if (SavedListChange) SavedListChange(handle);
    Changed();
  };
  Constructing = false;
}

TcdComboMicroButtons::~TcdComboMicroButtons() {
  if (!Combo) return;
  Combo->GetKeshController()->SetOnElementChange(SavedElementChange);
  Combo->GetKeshListController()->OnListChange = SavedListChange;
  // Taken back only while it is still this strip's menu; one set by other code since then stays.
  if (GavePopupMenu && ControlPopupMenu(Combo) == PopupMenu) SetControlPopupMenu(Combo, nullptr);
}

// The handlers run once as they are set, before a subclass is complete.
void TcdComboMicroButtons::Changed() {
  if (!Constructing) UpdateButtons();
}

void TcdComboMicroButtons::UpdateButtons() {
  TAddRenameMicroButtons::UpdateButtons();
  SetButtonEnabled(1, isEnabled() && ButtonAvailable(1));
  SetButtonEnabled(2, isEnabled() && ButtonAvailable(2));
}

void TcdComboMicroButtons::AddClick() {
  // Focus is set again after the work, which may have moved it; Combo is tested a second time
  // because the work may also have destroyed the combo.
  if (Combo) Combo->setFocus();
  if (DoAdd() && OnAdded) OnAdded(this);
  if (Combo) Combo->setFocus();
}

void TcdComboMicroButtons::EditClick() {
  if (Combo) Combo->setFocus();
  if (DoEdit() && OnEdited) OnEdited(this);
  if (Combo) Combo->setFocus();
}
