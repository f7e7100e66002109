// Every context menu of the programs opens through one step, which opens a menu with nothing
// to offer not at all: Qt would take it for an open popup that holds the pointer while the
// screen never shows it, so that the installer's next click went to the hidden popup, and the
// menu's later openings stayed hidden, their items answering clicks nobody saw them take.
#pragma once

class QMenu;
class QPoint;

// Opens the menu at the point of the screen unless no item of it can be seen; true when it
// opened.
bool PopupContextMenu(QMenu* menu, const QPoint& at);
// Closes the menu when it is open, before its items are taken away or replaced: an open menu is
// never rebuilt under the installer's pointer.
void CloseOpenMenu(QMenu* menu);
