/*
 * Carries a window's frame and state between the form, the fields and the user's key store.
 * SaveBounds measures the form into the fields and calls WriteValues; RestoreBounds calls
 * ReadValues and applies the fields. RegistryKey must be set before either.
 */
#include "shell/TPersistentFormSize.h"

#include <QRect>
#include <QWidget>

#include "keshgui/WindowBounds.h"
#include "platform/KeyStore.h"

namespace {

constexpr const char* Section = "PersistentFormSize";

int ReadInteger(plat::TKeyStore& store, const std::string& key, const char* name, int missing) {
  // A value of another type counts as missing, so the fallback is returned without trying to read
  // it.
  if (store.ValueType(key, name) != plat::TValueType::Integer) return missing;
  return store.ReadInteger(key, name);
}

}  // namespace

void TPersistentFormSize::ReadValues() {
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  const std::string key = RegistryKey + "\\" + Section;
  Left = ReadInteger(user, key, "Left", -1);
  Top = ReadInteger(user, key, "Top", -1);
  Width = ReadInteger(user, key, "Width", -1);
  Height = ReadInteger(user, key, "Height", -1);
  WindowState = ReadInteger(user, key, "WindowState", wsNormal);
}

void TPersistentFormSize::WriteValues() {
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  const std::string key = RegistryKey + "\\" + Section;
  if (WindowState == wsNormal) {
    user.WriteInteger(key, "Left", Left);
    user.WriteInteger(key, "Top", Top);
    user.WriteInteger(key, "Width", Width);
    user.WriteInteger(key, "Height", Height);
  }
  user.WriteInteger(key, "WindowState", WindowState);
}

// The bounds are those of the window's frame, both ways, as the installer sees the window:
// kept bounds as large as the screen then put the whole window on it.
void TPersistentFormSize::RestoreBounds(QWidget* form) {
  ReadValues();
  // With no stored size the fields hold -1, and the form keeps its own bounds and state.
  if (Width <= 0 || Height <= 0) return;
  PlaceWindowFrame(form, QRect(Left, Top, Width, Height));
  switch (WindowState) {
    case wsMaximized: form->setWindowState(Qt::WindowMaximized); break;
    case wsMinimized: form->setWindowState(Qt::WindowMinimized); break;
    // A stored number that is none of the known states opens the window as normal.
    default: form->setWindowState(Qt::WindowNoState); break;
  }
}

void TPersistentFormSize::SaveBounds(QWidget* form) {
  const QRect bounds = WindowFrameBounds(form);
  Left = bounds.x();
  Top = bounds.y();
  Width = bounds.width();
  Height = bounds.height();
  const Qt::WindowStates state = form->windowState();
  // Qt may set both flags, for a maximised window that was then minimised; maximised wins, so it
  // comes back maximised.
  WindowState = state & Qt::WindowMaximized   ? wsMaximized
                : state & Qt::WindowMinimized ? wsMinimized
                                              : wsNormal;
  WriteValues();
}
