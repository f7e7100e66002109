// Keeps a form's position, size and window state in the current user's hive, under the key
// its owner gives, section "PersistentFormSize".
#pragma once

#include <string>

class QWidget;

enum TWindowState : int { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

class TPersistentFormSize {
 public:
  // Relative to the current user's hive.
  std::string RegistryKey;
  int Left = -1;
  int Top = -1;
  int Width = -1;
  int Height = -1;
  int WindowState = wsNormal;

  // Reads the stored values; when Width and Height are both above 0 the form takes the
  // bounds and then the window state.
  void RestoreBounds(QWidget* form);
  // Takes the form's bounds and state and stores them: the bounds only while the window is
  // in its normal state, so that a maximised window keeps its last normal bounds.
  void SaveBounds(QWidget* form);

  // The stored values into the fields; -1 and normal for those missing.
  void ReadValues();
  void WriteValues();
};
