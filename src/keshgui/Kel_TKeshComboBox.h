// The combo box that chooses an element from a list: the controller holds the chosen
// element (an enumerated value for an enumerated attribute, an object for a reference),
// the list controller the list to choose from. The items are filled when the list drops
// down or a key is pressed after the list changed.
#pragma once

#include <QComboBox>
#include <functional>
#include <string>

#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshxml/Kel_TKeshExpressionController.h"

class QKeyEvent;
class TKeshComboBox;

// The platform combo box's own properties and nothing else.
class TCustomKeshComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TCustomKeshComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
};

// IncludeItem enters true; clearing it leaves the item out.
using TKeshItemIncludeEvent = std::function<void(TKeshComboBox* Sender, TKeshElement* AItem,
                                                 TKeshHandle* ACollection, bool& IncludeItem)>;

class TKeshComboBox : public TCustomKeshComboBox, public TKeshBoundControl {
  Q_OBJECT
 public:
  explicit TKeshComboBox(QWidget* parent = nullptr);
  ~TKeshComboBox() override;

  // Both belong to the control for its whole life. The controller's UpdateMode starts as
  // umChange.
  TKeshElementController* GetKeshController() const { return KeshController; }
  TKeshElementController* GetKeshListController() const { return KeshListController; }

  bool AutoDropDownOnFocus = true;
  bool AutoDropDownWidth = true;
  // Lists only the items whose XML holds this element with the value TRUE.
  std::string BooleanField;
  bool SelectFirstItemOnDelete = true;
  // Before the chosen row is handed to the controller; clearing the selection there
  // writes nothing.
  std::function<void(TKeshComboBox* Sender)> OnBeforeChange;
  // Set where a choice only changes what the model shows (kel_common/Kel_Look.h): the bound
  // element is changed as a look of that name, and nothing it sets off writes to a peer.
  std::string ChoiceLook;
  TKeshItemIncludeEvent OnIncludeItem;
  // Set from code: whether to list an item of the list.
  std::function<bool(TKeshElement* item, TKeshHandle* list)> IncludeFunction;

  bool IsRefillNeeded() const { return RefillNeeded; }

  void FillItems();
  void FitDropDownWidth();
  // The selected row becomes the list's current item and the controller's choice.
  void SelectCurrent();
  // Shows the chosen element's text, or NilText.
  void ShowCurrent();

  void Loaded() override;

  void showPopup() override;
  void hidePopup() override;

 signals:
  // The platform's change notification.
  void changed();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Includes(TKeshElement* item, TKeshHandle* list);
  int RowOfElement(TKeshElement* element, const QString& text) const;
  void ShowElement(TKeshElement* element, const std::string& text);
  // What shows without an element: the text of a reference that names an object it cannot
  // find (the number of one that is missing), else NilRepresentation.
  std::string NilText();
  void ShowRow(int row, const QString& shown);
  void ListChanged();
  void IncrementalSearch(const QKeyEvent* event);
  // Enter and Tab: choose the selected row at once; the close-up must not choose again.
  void CommitSelection(bool moveFocus);
  void UpdateEnabled();

  TKeshElementController* KeshController;      // owned
  TKeshElementController* KeshListController;  // owned
  bool RefillNeeded = true;
  bool Committing = false;
};
