// What the forms of the shell share with the whole program: one screen cursor (an hourglass
// or the default, never a stack of them), the application's main form, and the pumping of
// pending messages during long work in the GUI thread.
#pragma once

class QWidget;

enum TScreenCursor { crDefault, crHourGlass };

void SetScreenCursor(TScreenCursor cursor);
TScreenCursor ScreenCursor();

// The form that owns forms made without an owner; none until the program sets it.
void SetMainForm(QWidget* form);
QWidget* MainForm();

// Processes the pending events of the application, as a busy loop must now and then: the
// windows paint and timers run, while user input waits for the work's end, so that no other
// command can start inside it.
void ProcessApplicationMessages();

// Keeps a form alive during long work: its pending events (painting, its keys) are handled,
// while input meant for other windows is dropped, so that no other command can start inside
// the work that is running. Safe when the form goes during the pump.
void PumpFormMessages(QWidget* form);
