// What the add and edit dialogs of applications, groups and levels share: a white band at
// the top with a heading, a longer line and the form's picture; OK, Cancel and Help at the
// bottom right; and combo boxes whose items are bus numbers.
#pragma once

#include <cstdint>
#include <functional>

#include "installation/gui/Kel_TfrmHint.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"

class QComboBox;
class QFrame;
class QPushButton;

// The band across the top of the form, the width given: its two headings and its picture
// ("imgGraphic").
void MakeDialogBand(QWidget* form, int width, const char* heading1Name, const char* heading1Text,
                    const char* heading2Name, const char* heading2Text, QLabel*& heading1,
                    QLabel*& heading2, QLabel*& picture);

// "&OK" (default), "Cancel" (closes with modal result Cancel) and "&Help", their tops at top,
// ending at right.
void MakeDialogButtons(QDialog* form, int top, int right, QPushButton*& ok, QPushButton*& cancel,
                       QPushButton*& help);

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

class TZarnApplication;

// The help topics of the group and level dialogs, chosen by the application the group or
// level belongs to.
enum TAssignHelp : uint8_t { ahGroupAdd = 0, ahGroupEdit = 1, ahLevelAdd = 2, ahLevelEdit = 3 };
int AssignHelpTopic(TZarnApplication* application, TAssignHelp kind);
// Once the form is on screen (after the form-help table has bound its help button), the
// button shows the topic instead.
void BindHelpAfterShow(TfrmHint* form, QObject* context, std::function<int()> topic);
