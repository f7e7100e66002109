// The plain message boxes with which the application's forms ask their questions, run
// through the modal seam.
#pragma once

#include <cstdint>
#include <string>

#include "shell/Kel_TDialogDirector.h"

// Yes/No answers No to Escape and the close box; a question whose No discards the installer's
// work has Cancel, which Escape and the close box press.
enum TMessageButtons : uint8_t { mbOKOnly, mbYesNo, mbYesNoCancel };

// The text, the dialog type of the error manager (dtWarning, dtError, dtInformation,
// dtConfirmation) and the buttons; the answer is the button pressed, mrNone when the box
// was closed without one.
int MessageDlg(const std::string& text, uint8_t dialogType, TMessageButtons buttons);
