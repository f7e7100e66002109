// What the add and edit dialogs of applications, groups and levels share: a white band at
// the top with a heading, a longer line and the form's picture; OK, Cancel and Help at the
// bottom right; and combo boxes whose items are bus numbers.
#pragma once

#include <cstdint>

#include "Kel_TfrmHint.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"

class QComboBox;
class QFrame;
class QPushButton;

struct TDialogBand {
  QFrame* pnlTop;
  QLabel* Heading1;
  QLabel* Heading2;
  QLabel* imgGraphic;
};
// The band across the top of the form, the width given.
TDialogBand MakeDialogBand(QWidget* form, int width, const char* heading1Name, const char* heading1,
                           const char* heading2Name, const char* heading2);

struct TDialogButtons {
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
};
// "&OK" (default), "Cancel" (closes with modal result Cancel) and "&Help", their tops at top,
// ending at right.
TDialogButtons MakeDialogButtons(QDialog* form, int top, int right);

// A form of the class, made as the application makes its forms when there is an application
// manager.
template <class F>
F* CreateDirectorForm() {
  F* form = nullptr;
  if (Kel() && Kel()->Manager) return Kel()->Manager->CreateForm(form);
  return new F();
}

// An item showing the number as a bus value ("007") that carries the number.
void AddNumberItem(QComboBox* combo, int32_t number);
// The number of the selected item; 0 when nothing is selected.
int32_t SelectedNumber(const QComboBox* combo);
