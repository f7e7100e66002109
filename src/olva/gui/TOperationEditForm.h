// The page of the "Operation" node: the unit's time-outs and whether it follows the
// security system through the bus.
#pragma once

#include "olva/gui/TOlvaPage.h"

class TKeshCheckBox;
class TKeshEdit;

class TOperationEditForm : public TOlvaPage {
  Q_OBJECT
 public:
  TOperationEditForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  TKeshEdit* DialNumberTimeoutEdit;
  TKeshEdit* PromptResponseTimeoutEdit;
  TKeshCheckBox* SecuritySupportCheckBox;
};

// The page of the project tree's root node.
class TSummaryForm : public TOlvaPage {
  Q_OBJECT
 public:
  TSummaryForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);
};

// Registered like the pages, on no node: the unit's mode twice.
class TUnitDisplayForm : public TOlvaPage {
  Q_OBJECT
 public:
  TUnitDisplayForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);
};

void InitialiseOperationEditForm();
