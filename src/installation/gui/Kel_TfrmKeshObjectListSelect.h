// A two-list chooser for model objects: the user moves objects between an available and a
// selected list, within an upper and a lower limit on the number selected, and the caller
// may veto single moves. The caller fills Available and Selected before Execute and reads
// Selected afterwards.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "keshxml/Kel_TKeshComponent.h"

class QLabel;
class QPushButton;
class TKeshCollectionVariable;
class TKeshListBox;
class TKeshObject;
class TfrmKeshObjectListSelect;

using TListSelectLimitEvent = std::function<void(TfrmKeshObjectListSelect* Sender)>;
using TListSelectAllowEvent =
    std::function<void(TfrmKeshObjectListSelect* Sender, TKeshObject* Object, bool& Allow)>;

class TfrmKeshObjectListSelect : public QDialog, public IKeshComponentOwner {
  Q_OBJECT
 public:
  explicit TfrmKeshObjectListSelect(QWidget* parent = nullptr);
  ~TfrmKeshObjectListSelect() override;

  QLabel* lblHeader;
  QLabel* lblDetail;
  QLabel* imgGraphic;
  QLabel* lblAvailable;
  TKeshListBox* lstAvailable;
  QLabel* lblSelectedItems;
  TKeshListBox* lstSelected;
  QPushButton* btnAdd;
  QPushButton* btnAddAll;
  QPushButton* btnRemove;
  QPushButton* btnRemoveAll;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // Owned by the form.
  TKeshCollectionVariable* Available;
  TKeshCollectionVariable* Selected;
  // 0: no upper limit, for the buttons too.
  int32_t MaxSelected = 0;
  int32_t MinSelected = 0;
  std::string ItemNoun = "Item";
  std::string DetailText;
  TListSelectLimitEvent OnSelectLimit;
  TListSelectLimitEvent OnUnselectLimit;
  TListSelectAllowEvent OnCanUnselect;
  TListSelectAllowEvent OnCanSelect;

  // True when the form closes with OK.
  bool Execute();
  void ShowAddRemoveAll(bool visible);

  void AddAction();
  void AddAllAction();
  void RemoveAction();
  void RemoveAllAction();
  void UpdateButtons();

  bool ComponentDestroying() const override { return Destroying; }

 private:
  bool AtUpperLimit() const;
  bool AboveLowerLimit() const;
  void SelectLimit();
  void UnselectLimit();
  // False when vetoed (or no object is at the row).
  bool MoveIn(int row);
  bool MoveOut(int row);
  bool Allowed(const TListSelectAllowEvent& event, TKeshObject* object);
  static TKeshObject* ObjectAt(TKeshCollectionVariable* variable, int row);

  bool Destroying = false;
};
