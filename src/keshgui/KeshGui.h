// Module start and end of the GUI layer: the message pump inside Qt's event loop, the
// numbered error dialog and plain message box installed into the error manager, the rule
// that labels show text as text, and the activation handed back to the window that had it
// when a box or form over it goes, as a window manager hands it back. Call after the
// application object exists and the error manager has started.
//
// The names and messages labels show come from the gateway and the installer, and a label
// left to guess (Qt::AutoText) draws "<B>x</B>" bold and swallows "<FONT". From the start on,
// every label of the application left to guess, a message box's and a tooltip's as well,
// shows plain text once it is polished, before it is first drawn. A caption that means its
// markup says Qt::RichText and escapes the names it holds.
#pragma once

#include <string>

void InitialiseKeshGui();
void FinaliseKeshGui();

// A modal window holding a text, with an "Ok" button; answers the modal result (1 for Ok),
// 0 when anything fails.
int ShowTextWindow(const std::string& text);
