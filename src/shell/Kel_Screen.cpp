/*
 * Holds one cursor state and one main form for the whole program, and hands message pumping on to
 * PumpDuringWork.
 */
#include "shell/Kel_Screen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "keshgui/QtMessagePump.h"

namespace {

TScreenCursor Cursor = crDefault;
// Whether this module holds an override cursor of Qt's.
bool Overridden = false;
// Becomes null by itself when the form is destroyed, so MainForm does not return a dangling
// pointer.
QPointer<QWidget> TheMainForm;

}  // namespace

void SetScreenCursor(TScreenCursor cursor) {
  Cursor = cursor;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  // Qt stacks override cursors; pushing only once lets a single crDefault undo any number of
  // crHourGlass calls.
  if (cursor == crHourGlass && !Overridden) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Overridden = true;
  } else if (cursor == crDefault && Overridden) {
    QGuiApplication::restoreOverrideCursor();
    Overridden = false;
  }
}

TScreenCursor ScreenCursor() { return Cursor; }

void SetMainForm(QWidget* form) { TheMainForm = form; }

QWidget* MainForm() { return TheMainForm; }

void ProcessApplicationMessages() { PumpDuringWork(); }

void PumpFormMessages(QWidget* form) {
  if (form) PumpDuringWork(form);
}
