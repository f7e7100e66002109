// The data-aware combo box: shows its attribute, and writes back either the text of the
// chosen item (without an item source), the key attribute's text of the chosen item's
// object, or the chosen object itself into an object attribute. A typed text is never
// written: without a chosen item the attribute's value is shown again.
#pragma once

#include <QComboBox>
#include <string>

#include "shell/Kel_IKelAwareControl.h"
#include "shell/Kel_TKelAwareBinding.h"
#include "kel_common/Kel_Exception.h"
#include "keshxml/Kel_TKeshObjectCollection.h"

KEL_EXCEPTION(EKelCombo, Exception)

class TKelCombo : public QComboBox,
                  public TKelAwareBinding,
                  public IKelAwareControl,
                  public TKeshListControl {
  Q_OBJECT
 public:
  explicit TKelCombo(QWidget* parent = nullptr);

  std::string KeyAttributeName;
  // Fills the list when it drops down; not owned.
  TKeshRenderingCollection* ItemSource = nullptr;

  // With KeyAttributeName, the attribute's text; else, for an object attribute, the display
  // text of the object it holds (empty without one); else the attribute's text.
  std::string DisplayValue() const;
  void Refresh() override;
  // The object attached to an item, or none.
  TObject* ItemObject(int index) const;
  // The chosen item; none once the user has typed.
  int SelectedIndex() const;

  bool IsBound() const override { return Attribute != nullptr; }
  void UpdateKeshAttribute() override;

  // TKeshListControl
  void ClearItems() override;
  void AddItem(const std::string& text, TObject* data) override;

  void showPopup() override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowText(const std::string& text);
  bool Typed = false;
};
