/*
 * Supplies the user-facing texts for failures with project files and with setting the unit's
 * clock. Each exception class builds its own dialog error through one shared helper, while
 * messages that are not exceptions here are registered with the error manager by
 * RegisterProjectFileMessages. The %1 and %2 marks are left in the texts for values filled in
 * later.
 */
#include "olva/project/OlvaExceptions.h"

namespace {

const char* const LoadErrorTitle = "Error loading Olva project file";

// The number also serves as help context, so renumbering an error changes the help topic it points
// to. The new object passes to the caller; nothing here keeps or frees it.
TKelError* NewDialogError(int32_t number, const std::string& title, const std::string& text) {
  TKelError* e = New<TKelError>();
  e->Number = number;
  e->HelpContext = number;
  e->DialogType = dtError;
  e->Title = title;
  e->MessageText = text;
  return e;
}

}  // namespace

TKelError* EIncorrectVersionOlvaProjectFileException::CreateKelError() const {
  return NewDialogError(16001, LoadErrorTitle,
                        "The file \"%1\" is not the correct version.\r\n"
                        "Olva is unable to load the file.");
}

TKelError* EInvalidOlvaProjectFileException::CreateKelError() const {
  TKelError* e = NewDialogError(16002, LoadErrorTitle,
                                "The file \"%1\" is not a valid Olva project file.\r\n"
                                "Olva is unable to load the file.");
  // The second value goes into the details, apart from the main message, so this error takes two
  // values where its neighbours take one or none.
  e->Details = {"%2"};
  return e;
}

TKelError* EOlvaNoZarnProjectLoadFailureError::CreateKelError() const {
  return NewDialogError(16003, LoadErrorTitle,
                        "The Olva project references a Zarn Project that is unavailable.");
}

TKelError* EOlvaSetDateTimeException::CreateKelError() const {
  return NewDialogError(16301, "Error setting unit date and time",
                        "Olva failed to set the unit's date and time.\r\n%1");
}

void RegisterProjectFileMessages() {
  ErrorManager()->RegisterError(
      OldZarnProjectInFileMessage, OldZarnProjectInFileMessage,
      "The selected Project uses a Zarn Bavik Project called \"%1\" that was created with an "
      "old version of Zarn Bavik.\r\n"
      "For OLVA to open this Project the Zarn Bavik Project will need to be upgaded to the "
      "current version. \r\n"
      "Use Zarn Bavik to upgrade the Zarn Bavik Project.",
      dtError);
  ErrorManager()->RegisterError(
      OldZarnProjectChosenMessage, OldZarnProjectChosenMessage,
      "The selected Zarn Bavik Project called \"%1\" was created with an old version of Zarn "
      "Bavik.\r\n"
      "For OLVA to use this Project the Zarn Bavik Project will need to be upgaded to the "
      "current version. \r\n"
      "Use Zarn Bavik to upgrade the Zarn Bavik Project.",
      dtError);
  // Here %1 stands for a list of references on lines of its own, not for a project name as in the
  // two messages above.
  ErrorManager()->RegisterError(
      MissingGroupsNotMadeMessage, MissingGroupsNotMadeMessage,
      "The Zarn project could not create the applications or groups that the references "
      "name:\r\n%1\r\n"
      "The references are kept, shown as missing, and the devices can be bound to other groups.",
      dtError);
}
