/*
 * Opens a menu with something to show, and closes an open one.
 */
#include "keshgui/ContextMenu.h"

#include <QAction>
#include <QMenu>
#include <QPoint>

bool PopupContextMenu(QMenu* menu, const QPoint& at) {
  if (!menu) return false;
  bool offers = false;
  // A disabled but visible item counts; separators do not.
  for (const QAction* item : menu->actions())
    offers = offers || (item->isVisible() && !item->isSeparator());
  if (!offers) return false;
  menu->popup(at);
  return true;
}

void CloseOpenMenu(QMenu* menu) {
  if (menu && menu->isVisible()) menu->close();
}
