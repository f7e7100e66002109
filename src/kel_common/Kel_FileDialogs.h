// The file chooser as the libraries below the GUI ask for it: open or save, with a default
// extension, a filter and an initial folder. The GUI layer installs the real dialog
// (SetFileDialogHook); tests choose a file without a human the same way.
#pragma once

#include <functional>
#include <string>

struct TFileDialogRequest {
  // A save dialog, else an open dialog.
  bool Save = false;
  // Empty: the dialog's own title.
  std::string Title;
  // Without the full stop; added to a chosen name that has no extension.
  std::string DefaultExt;
  // Pairs of description and masks separated by bars: "Text files (*.txt)|*.txt|All|*.*".
  std::string Filter;
  std::string InitialDir;
  // In: the proposed name; out: the chosen file.
  std::string FileName;
};

// Answers true, with FileName set, when the user confirms.
using TFileDialogHook = std::function<bool(TFileDialogRequest&)>;
// Empty: no dialog can be shown, and every request is cancelled.
void SetFileDialogHook(TFileDialogHook hook);
bool ExecuteFileDialog(TFileDialogRequest& request);
