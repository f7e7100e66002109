// Module start and end of the GUI layer: the message pump inside Qt's event loop, and the
// numbered error dialog and plain message box installed into the error manager. Call after
// the application object exists and the error manager has started.
#pragma once

#include <string>

void InitialiseKeshGui();
void FinaliseKeshGui();

// A modal window holding a text, with an "Ok" button; answers the modal result (1 for Ok),
// 0 when anything fails.
int ShowTextWindow(const std::string& text);
