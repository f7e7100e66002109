// The check box that shows and toggles a boolean attribute; it writes on change.
#pragma once

#include <QCheckBox>

#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshxml/Kel_TKeshExpressionController.h"

class TKeshCheckBox : public QCheckBox, public TKeshBoundControl {
  Q_OBJECT
 public:
  explicit TKeshCheckBox(QWidget* parent = nullptr);
  ~TKeshCheckBox() override;

  // Belongs to the control for its whole life; UpdateMode starts as umChange.
  TKeshBooleanController* GetKeshController() const { return KeshController; }

  void Loaded() override;

 protected:
  // The user toggled the box: the state goes into the controller.
  virtual void ControlChanged();
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowChecked(bool checked);

  TKeshBooleanController* KeshController;  // owned
  bool Showing = false;
};
