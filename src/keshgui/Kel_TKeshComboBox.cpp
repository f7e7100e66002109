#include "keshgui/Kel_TKeshComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <optional>

#include "keshxml/Kel_TCustomKeshObject.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshHandle.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "kel_common/Kel_Look.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"

TKeshComboBox::TKeshComboBox(QWidget* parent)
    : TCustomKeshComboBox(parent),
      TKeshBoundControl(this),
      KeshController(New<TKeshElementController>(this)),
      KeshListController(New<TKeshElementController>(this)) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  KeshController->UpdateMode = umChange;
  KeshController->OnValueChange = [this](TObject*, TKeshElement* element, const std::string& text) {
    ShowElement(element, element ? text : NilText());
    if (AutoDisable) UpdateEnabled();
  };
  KeshListController->OnListChange = [this](TKeshHandle*) { ListChanged(); };
  KeshListController->SetOnElementChange([this](TKeshHandle*) { ListChanged(); });
  // Typing while the list is dropped down searches as it does in the closed box.
  view()->installEventFilter(this);
}

TKeshComboBox::~TKeshComboBox() {
  BeginDestruction();
  view()->removeEventFilter(this);
  KeshController->OnValueChange = nullptr;
  KeshListController->OnListChange = nullptr;
  KeshListController->SetOnElementChange(nullptr);
  FreeAndNil(KeshListController);
  FreeAndNil(KeshController);
}

void TKeshComboBox::Loaded() {
  if (AutoDisable) setEnabled(false);
  ShowElement(nullptr, KeshController->GetNilRepresentation());
  KeshListController->SetActive(true);
  KeshController->SetActive(true);
}

void TKeshComboBox::UpdateEnabled() { setEnabled(KeshController->IsEnabled()); }

void TKeshComboBox::ListChanged() {
  RefillNeeded = true;
  if (AutoDisable) UpdateEnabled();
}

// The row that stands for the shown element. Several items may read the same (devices
// without a description all read "<No Description>"), so an object is found by itself: a
// namesake row would rewrite the reference when the list closes. A value that is not an
// object in the list (an enumerated attribute) is found by its text; nothing (nil) by no
// row at all.
int TKeshComboBox::RowOfElement(TKeshElement* element, const QString& text) const {
  if (!element) return -1;
  TKeshHandle* list = KeshListController->GetHandle();
  for (int row = 0; row < count(); ++row)
    if (list->GetItem(itemData(row).toInt()) == element) return row;
  if (dynamic_cast<TCustomKeshObject*>(element)) return -1;
  return findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// The edit shows the text, all of it marked as a combo box marks a chosen text, so that
// typing searches from the start; the element's row (if any) becomes the selected one, so
// that a later choice starts from what is shown rather than from an earlier row.
void TKeshComboBox::ShowElement(TKeshElement* element, const std::string& text) {
  QString shown = QString::fromStdString(text);
  ShowRow(RowOfElement(element, shown), shown);
}

void TKeshComboBox::ShowRow(int row, const QString& shown) {
  {
    QSignalBlocker quiet(this);
    setCurrentIndex(row);
  }
  setEditText(shown);
  lineEdit()->selectAll();
}

void TKeshComboBox::ShowCurrent() {
  TKeshElement* element = KeshController->GetHandle()->GetElement();
  if (auto* attribute = dynamic_cast<TKeshAttribute*>(element); attribute && attribute->IsNil())
    element = nullptr;
  ShowElement(element, element ? element->GetAsString() : NilText());
}

// A reference that resolves to nothing shows what it says of itself, when it says anything,
// rather than nothing.
std::string TKeshComboBox::NilText() {
  auto* reference =
      dynamic_cast<TCustomObjectAttribute*>(KeshController->GetHandle()->GetRootElement());
  return reference && !reference->IsNil() ? reference->GetAsString()
                                          : KeshController->GetNilRepresentation();
}

bool TKeshComboBox::Includes(TKeshElement* item, TKeshHandle* list) {
  if (!BooleanField.empty()) {
    const std::string marker = "<" + UpperCase(BooleanField) + ">TRUE";
    std::string xml = item->GetXML();
    size_t start = 0;
    while (start <= xml.size()) {
      size_t end = xml.find_first_of("\r\n", start);
      if (end == std::string::npos) end = xml.size();
      if (UpperCase(xml.substr(start, end - start)).rfind(marker, 0) == 0) return true;
      start = end + 1;
    }
    return false;
  }
  if (IncludeFunction) return IncludeFunction(item, list);
  if (OnIncludeItem) {
    bool include = true;
    OnIncludeItem(this, item, list, include);
    return include;
  }
  return true;
}

void TKeshComboBox::FillItems() {
  QString shown = currentText();
  {
    QSignalBlocker quiet(this);
    clear();
  }
  // A sorted list sorts afresh when its controller binds again.
  if (KeshListController->GetSort() != fssNone && KeshListController->IsEffective()) {
    KeshListController->SetActive(false);
    KeshListController->SetActive(true);
  }
  TKeshHandle* list = KeshListController->GetHandle();
  {
    QSignalBlocker quiet(this);
    for (int i = 0; i < list->GetCount(); ++i) {
      TKeshElement* item = list->GetItem(i);
      if (item && Includes(item, list)) addItem(QString::fromStdString(item->GetAsString()), i);
    }
  }
  RefillNeeded = false;
  // What the user typed stays; the bound element keeps its own row.
  TKeshElement* element = KeshController->GetHandle()->GetElement();
  if (element && shown == QString::fromStdString(element->GetAsString()))
    ShowCurrent();
  else
    ShowRow(findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive), shown);
}

void TKeshComboBox::FitDropDownWidth() {
  int widest = 0;
  for (int row = 0; row < count(); ++row)
    widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(row)));
  if (widest > 0) view()->setMinimumWidth(widest + 24);
}

void TKeshComboBox::SelectCurrent() {
  if (OnBeforeChange) OnBeforeChange(this);
  {
    std::optional<TLook> look;
    if (!ChoiceLook.empty()) look.emplace(ChoiceLook);
    int row = currentIndex();
    TKeshHandle* list = KeshListController->GetHandle();
    list->SetItemIndex(row >= 0 ? itemData(row).toInt() : -1);
    KeshController->SetElement(list->GetElement());
  }
  emit changed();
  ShowCurrent();
}

void TKeshComboBox::showPopup() {
  RunReporting([&] {
    if (RefillNeeded || OnIncludeItem) FillItems();
    QComboBox::showPopup();
    if (AutoDropDownWidth) FitDropDownWidth();
  });
}

void TKeshComboBox::hidePopup() {
  RunReporting([&] {
    bool wasShown = view()->isVisible();
    QComboBox::hidePopup();
    if (!wasShown || Committing) return;
    // Qt makes the clicked row the current one only after the list has closed. The choice
    // changes the bound element and tells the form: not inside work a handler of the closing
    // list may start, after it.
    AfterWork(this, [this] {
      if (!Committing) Guarded([this] { SelectCurrent(); });
    });
  });
}

void TKeshComboBox::CommitSelection(bool moveFocus) {
  Committing = true;
  Guarded([this] {
    SelectCurrent();
    hidePopup();
    emit changed();
  });
  Committing = false;
  if (moveFocus) focusNextChild();
}

bool TKeshComboBox::event(QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    // Tab chooses the selected row before the focus moves on.
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Tab &&
          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        CommitSelection(true);
        return true;
      }
    }
    return TCustomKeshComboBox::event(event);
  });
}

void TKeshComboBox::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    bool filled = false;
    if (RefillNeeded) {
      FillItems();
      filled = true;
    }
    const int key = event->key();
    if (key == Qt::Key_Delete && SelectFirstItemOnDelete) {
      if (count() > 0) setCurrentIndex(0);
      Guarded([this] { SelectCurrent(); });
      return;
    }
    bool modifierKey =
        key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
    if (modifierKey) {
      TCustomKeshComboBox::keyPressEvent(event);
      return;
    }
    if (key == Qt::Key_Escape) {
      // A closed list leaves Escape to the dialog, whose Cancel it is.
      if (view()->isVisible())
        hidePopup();
      else
        event->ignore();
      return;
    }
    // Every other key drops the list down (AutoDropDownOnFocus would drop it again).
    if (!view()->isVisible()) {
      if (OnIncludeItem && !filled) FillItems();
      showPopup();
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      CommitSelection(false);
      return;
    }
    const QString text = event->text();
    if (key == Qt::Key_Backspace || (!text.isEmpty() && text.at(0).isPrint())) {
      IncrementalSearch(event);
      return;
    }
    TCustomKeshComboBox::keyPressEvent(event);
  });
}

bool TKeshComboBox::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (watched == view() && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      if (key->key() == Qt::Key_Backspace || (!text.isEmpty() && text.at(0).isPrint())) {
        IncrementalSearch(key);
        if (currentIndex() >= 0) view()->setCurrentIndex(model()->index(currentIndex(), 0));
        return true;
      }
    }
    return TCustomKeshComboBox::eventFilter(watched, event);
  });
}

// The typed prefix is the text before the caret with the key applied; the last row that
// begins with it (case ignored) is selected and its remaining text marked.
void TKeshComboBox::IncrementalSearch(const QKeyEvent* event) {
  QLineEdit* edit = lineEdit();
  int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  QString prefix = edit->text().left(caret);
  if (event->key() == Qt::Key_Backspace)
    prefix.chop(1);
  else
    prefix += event->text();
  for (int row = count() - 1; row >= 0; --row) {
    QString item = itemText(row);
    if (!item.startsWith(prefix, Qt::CaseInsensitive)) continue;
    {
      QSignalBlocker quiet(this);
      setCurrentIndex(row);
    }
    edit->setText(item);
    edit->setSelection(static_cast<int>(prefix.size()),
                       static_cast<int>(item.size() - prefix.size()));
    return;
  }
}

void TKeshComboBox::focusOutEvent(QFocusEvent* event) {
  RunReporting([&] {
    TCustomKeshComboBox::focusOutEvent(event);
    if (!LeavesControl(event)) return;
    WriteOnExit([this] {
      if (KeshController->UpdateMode == umExit) KeshController->Commit();
      ShowCurrent();
    });
  });
}
