// The add and edit micro buttons beside a framework combo box, kept enabled in step with the
// combo's chosen element and its list. Subclasses do the adding and editing.
#pragma once

#include <QPointer>
#include <functional>
#include <string>

#include "installation/gui/Kel_TcdMicroButtons.h"
#include "keshxml/Kel_TKeshHandle.h"

class TKeshComboBox;

class TcdComboMicroButtons : public TAddRenameMicroButtons {
  Q_OBJECT
 public:
  // The combo's controllers' handlers are chained; when the combo has no popup menu of its
  // own, the strip's menu becomes its menu.
  TcdComboMicroButtons(const std::string& noun, bool placeAbove, TKeshComboBox* combo);
  // Puts back the handlers it replaced. Destroy the strip before the combo box.
  ~TcdComboMicroButtons() override;

  QPointer<TKeshComboBox> Combo;
  std::function<void(TcdComboMicroButtons* Sender)> OnAdded;
  std::function<void(TcdComboMicroButtons* Sender)> OnEdited;

  // True when an object was added or edited.
  virtual bool DoAdd() { return false; }
  virtual bool DoEdit() { return false; }
  // Button 1 adds, button 2 edits.
  virtual bool ButtonAvailable(int button) { return true; }

  void UpdateButtons() override;
  void AddClick() override;
  void EditClick() override;

 private:
  void Changed();
  TKeshHandleChangeEvent SavedElementChange;
  TKeshHandleChangeEvent SavedListChange;
  bool Constructing = true;
  bool GavePopupMenu = false;
};

// The popup menu a control shows on a right click; none when it has none of its own.
QMenu* ControlPopupMenu(const QWidget* control);
// The control shows the menu on a right click; none: no menu.
void SetControlPopupMenu(QWidget* control, QMenu* menu);
