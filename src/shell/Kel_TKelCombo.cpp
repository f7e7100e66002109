/*
 * A combo box that shows an attribute and writes back only a chosen item. Items carry object
 * pointers, which AddItem stores and ItemObject recovers; the item source refills them each time
 * the list drops down. The Typed flag separates a choice from typed text: typing sets it, a change
 * of index clears it, and SelectedIndex reports no item while it is set. Refresh and
 * UpdateKeshAttribute both branch on whether there is an item source and a key attribute name.
 */
#include "shell/Kel_TKelCombo.h"

#include <QLineEdit>

#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshgui/QtText.h"
#include "keshgui/ReportingApplication.h"

namespace {

// A null attribute is allowed and gives null, as does an attribute of another kind.
TKeshObject* HeldObject(TKeshAttribute* attribute) {
  auto* objectAttribute = dynamic_cast<TCustomObjectAttribute*>(attribute);
  return objectAttribute ? objectAttribute->GetObject() : nullptr;
}

}  // namespace

TKelCombo::TKelCombo(QWidget* parent) : QComboBox(parent), TKelAwareBinding(this, true) {
  setEditable(true);
  // Otherwise pressing Enter would add the typed text as an item that has no object.
  setInsertPolicy(QComboBox::NoInsert);
  // textEdited fires for the user's typing only, not for setEditText, so text shown by the program
  // does not count as typed.
  connect(lineEdit(), &QLineEdit::textEdited, this, Reporting([this] { Typed = true; }));
  connect(this, &QComboBox::currentIndexChanged, this, Reporting([this] { Typed = false; }));
}

std::string TKelCombo::DisplayValue() const {
  if (!Attribute) return {};
  if (!KeyAttributeName.empty()) return Attribute->GetAsString();
  if (dynamic_cast<TCustomObjectAttribute*>(Attribute)) {
    TKeshObject* object = HeldObject(Attribute);
    return object ? object->GetDisplayText() : std::string();
  }
  // A plain attribute shows its own text, as the refresh does, so that a typed text gives
  // way to the attribute's value rather than to nothing.
  return Attribute->GetAsString();
}

TObject* TKelCombo::ItemObject(int index) const {
  // An item without data, or an index outside the list, yields zero and so a null pointer.
  return reinterpret_cast<TObject*>(itemData(index).value<quintptr>());
}

// Qt keeps the current index while the user edits the text: after choosing item 2 and typing,
// currentIndex is still 2, but the answer here is -1.
int TKelCombo::SelectedIndex() const { return Typed ? -1 : currentIndex(); }

void TKelCombo::ShowText(const std::string& text) {
  // A list that cannot be edited can only show one of its items; a text not found there leaves
  // none selected.
  if (isEditable())
    setEditText(Q(text));
  else
    setCurrentIndex(findText(Q(text)));
}

void TKelCombo::Refresh() {
  if (!Attribute) {
    setCurrentIndex(-1);
    ShowText("");
    setToolTip("");
    return;
  }
  setToolTip(Q(Hint()));
  if (!ItemSource) {
    ShowText(Attribute->GetAsString());
    return;
  }
  // With no items there is nothing to match, and the text shown stays as it is.
  if (count() == 0) return;
  if (!KeyAttributeName.empty()) {
    auto* first = dynamic_cast<TKeshObject*>(ItemObject(0));
    if (!first) return;
    TAttributeManager* attributes = first->Attributes();
    // The key's position is looked up once, in the first item's object, and used for all items, so
    // the objects must list their attributes in the same order. With the key at position 2,
    // attribute 2 of each object is compared and the first match is selected.
    int keyIndex = 0;
    for (int i = 0; i < attributes->GetCount(); ++i)
      if (attributes->GetAttribute(i)->GetName() == KeyAttributeName) {
        keyIndex = i;
        break;
      }
    const std::string value = Attribute->GetAsString();
    for (int i = 0; i < count(); ++i) {
      auto* object = dynamic_cast<TKeshObject*>(ItemObject(i));
      if (!object || keyIndex >= object->Attributes()->GetCount()) continue;
      if (object->Attributes()->GetAttribute(keyIndex)->GetAsString() == value) {
        setCurrentIndex(i);
        break;
      }
    }
  } else if (TKeshObject* held = HeldObject(Attribute)) {
    // The pointer is converted to TObject before it becomes a number, just as AddItem receives it;
    // the address of another base could differ and would not be found.
    setCurrentIndex(
        findData(QVariant::fromValue(reinterpret_cast<quintptr>(static_cast<TObject*>(held)))));
  } else {
    setCurrentIndex(-1);
  }
}

void TKelCombo::UpdateKeshAttribute() {
  if (!Attribute) return;
  const int index = SelectedIndex();
  if (index < 0) {
    const QString display = Q(DisplayValue());
    if (currentText() != display) ShowText(display.toStdString());
    return;
  }
  if (!ItemSource) {
    Attribute->SetAsVariant(TVariant(currentText().toStdString()));
    return;
  }
  auto* object = dynamic_cast<TKeshObject*>(ItemObject(index));
  if (!KeyAttributeName.empty() && object && object->Attributes()->GetCount() > 0) {
    // Writing back expects the key to be the object's first attribute and raises if another name
    // stands there.
    TKelAttribute* key = object->Attributes()->GetAttribute(0);
    if (key->GetName() != KeyAttributeName)
      throw EKelCombo("Returning value to field, failed to find " + KeyAttributeName +
                      " in Foundation Objects loaded in " + objectName().toStdString());
    Attribute->SetAsVariant(TVariant(key->GetAsString()));
    return;
  }
  auto* objectAttribute = dynamic_cast<TCustomObjectAttribute*>(Attribute);
  KEL_ASSERT(objectAttribute, "TKelCombo needs an object attribute to take the chosen object");
  // An item that carries no object passes null here.
  objectAttribute->SetObject(object);
}

void TKelCombo::ClearItems() { clear(); }

void TKelCombo::AddItem(const std::string& text, TObject* data) {
  addItem(Q(text), QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}

void TKelCombo::showPopup() {
  RunReporting([&] {
    if (ItemSource) {
      // The list is filled anew; the text shown stays, and no item is chosen yet.
      const QString text = currentText();
      // Refilling and resetting the index can fire currentIndexChanged, which clears Typed, so the
      // flag is saved and put back afterwards.
      const bool typed = Typed;
      ItemSource->RenderItems(this);
      // With no current item, picking the same entry as before is still a change of index and so
      // counts as a choice.
      setCurrentIndex(-1);
      if (isEditable()) setEditText(text);
      Typed = typed;
    }
    QComboBox::showPopup();
  });
}

void TKelCombo::focusOutEvent(QFocusEvent* event) {
  RunReporting([&] {
    QComboBox::focusOutEvent(event);
    if (AutoUpdateKeshAttribute && LeavesControl(event))
      RunOnExit([this] { UpdateKeshAttribute(); });
  });
}
