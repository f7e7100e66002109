/*
 * Passes each file request to one replaceable hook, shared program-wide.
 */
#include "kel_common/Kel_FileDialogs.h"

namespace {
TFileDialogHook Hook;
}  // namespace

void SetFileDialogHook(TFileDialogHook hook) { Hook = std::move(hook); }

bool ExecuteFileDialog(TFileDialogRequest& request) { return Hook && Hook(request); }
