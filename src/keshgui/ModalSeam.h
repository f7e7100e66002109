// Every modal question of the program (numbered error dialogs, message boxes, file choosers,
// wizards) is executed through ExecModal, so that tests can answer it without a human: an
// installed answerer is called once the dialog runs its modal loop, and acts on it as a user
// would (clicks, keys, ticks).
#pragma once

#include <functional>
#include <string>

class QDialog;
class QWidget;

// Called inside the dialog's modal loop; a dialog still open when it returns is closed
// without an answer (result 0), so a test that forgets to answer cannot hang.
using TModalAnswerer = std::function<void(QDialog& dialog)>;

// Empty: dialogs wait for the user.
void SetModalAnswerer(TModalAnswerer answerer);
bool ModalAnswererInstalled();
// Runs the dialog modally; answers its result. A dialog whose parent goes while it runs
// closes unanswered (result 0) and leaves the parent first, so that only its owner frees it.
int ExecModal(QDialog& dialog);

// Called when a modal form or question is accepted (its OK or Yes; a message with its OK alone
// is not), in the press that accepted it, before the opener goes on with what it asked for.
// Empty: nothing.
void SetModalAcceptedHook(std::function<void()> hook);

// A window that stays on top of the others (the splash screen of the start) would hide a
// modal box: it is freed before the next box shows. nullptr: none.
void FreeBeforeModal(QWidget* window);

// Opens the application's help at a context; the default reports that no help is installed.
using THelpContextHandler = std::function<void(int context)>;
void SetHelpContextHandler(THelpContextHandler handler);
void ShowHelpContext(int context);
// Opens the application's help at a keyword; the default reports that no help is installed.
using THelpKeywordHandler = std::function<void(const std::string& keyword)>;
void SetHelpKeywordHandler(THelpKeywordHandler handler);
void ShowHelpKeyword(const std::string& keyword);

// Opens a web address (a bare "www.site" as well) in the desktop's browser; when it cannot,
// tells the user so in a box and answers false. Tests install their own opener; empty
// restores the desktop's.
using TUrlOpener = std::function<bool(const std::string& url)>;
void SetUrlOpener(TUrlOpener opener);
bool OpenUrl(const std::string& url);
