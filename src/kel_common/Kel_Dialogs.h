// Numbered errors: every message shown to the user is registered by number when its module
// starts and shown by number with parameters; the answer is the number of the button pressed.
// An error the user chose not to be asked again answers at once with the stored answer.
//
// The dialog itself belongs to the GUI layer, which installs it here (SetErrorDialogHook);
// tests answer it without a human the same way.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TObjectManager.h"

using TButtonStringList = std::vector<std::string>;
using TContentStrings = std::vector<std::string>;

KEL_EXCEPTION(EKelErrorManager, Exception)
KEL_EXCEPTION(EKelErrorManagerDuplicateError, Exception)

enum : uint8_t { dtWarning = 0, dtError = 1, dtInformation = 2, dtConfirmation = 3 };

class TKelError : public TObject {
  KEL_CLASS(TKelError, TObject)
 public:
  int32_t Number = 0;
  int32_t HelpContext = 0;
  // %1, %2 ... are replaced by the parameters.
  std::string MessageText;
  // Button i answers i.
  TButtonStringList Buttons;
  // Shown as bullets under the message; placeholders allowed.
  std::vector<std::string> Details;
  uint8_t DialogType = dtWarning;
  bool AllowDontAsk = false;
  // 2 to 5 focus that button; anything else button 1.
  int32_t DefaultButton = -1;
  // Empty: a title by dialog type.
  std::string Title;
  int32_t StoredAnswer = -1;
  // Stored instead of the pressed button when the user asks not to be asked again.
  int32_t FixedAnswer = -1;
  bool Suppressed = false;
};

// What the dialog shows, and what it answers.
struct TErrorDialogRequest {
  const TKelError* Error;
  std::string MessageText;           // formatted
  std::vector<std::string> Details;  // formatted
  bool ShowHelp;
};
struct TErrorDialogAnswer {
  int Answer = 0;  // 1 to 5; 0 when the window was closed without a button
  bool DontAskAgain = false;
};
using TErrorDialogHook = std::function<TErrorDialogAnswer(const TErrorDialogRequest&)>;
// The plain message box: dialog type and text; answers the box's result.
using TMessageBoxHook = std::function<int(uint8_t dialogType, const std::string& text)>;

// Installed by the GUI layer (or a test); empty restores the fallback, which prints the
// message on standard error and answers 0. Each answers the hook it replaced.
TErrorDialogHook SetErrorDialogHook(TErrorDialogHook hook);
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);

// A hook for the scope's life: the one it replaced comes back at its end, so that whoever
// answers the dialogs for a while (a test, a batch run) leaves the GUI layer's own in place.
template <class Hook, Hook (*Set)(Hook)>
class THookScope {
 public:
  explicit THookScope(Hook hook) : Replaced(Set(std::move(hook))) {}
  ~THookScope() { Set(std::move(Replaced)); }
  THookScope(const THookScope&) = delete;
  THookScope& operator=(const THookScope&) = delete;

 private:
  Hook Replaced;
};
using TErrorDialogHookScope = THookScope<TErrorDialogHook, SetErrorDialogHook>;
using TMessageBoxHookScope = THookScope<TMessageBoxHook, SetMessageBoxHook>;

// Shows a plain message box of the dialog type through the hook; answers its result.
int ShowMessageBox(uint8_t dialogType, const std::string& text);

class TErrorManager : public TTypedObjectManager<TKelError> {
  KEL_CLASS(TErrorManager, TTypedObjectManager<TKelError>)
 public:
  // Key of the user hive under which the don't-ask-again answers are kept.
  std::string ApplicationKey;
  bool ShowHelp = true;
  // The program's own reading of a failure before HandleException shows it: true when the
  // program has told the user itself (a lost gateway connection, in the browser program).
  std::function<bool(const std::exception&)> OnFailure;

  TKelError* RegisterError(int32_t number, int32_t helpContext, const std::string& messageText,
                           uint8_t dialogType);
  TKelError* RegisterErrorEx(int32_t number, int32_t helpContext, const std::string& messageText,
                             bool allowDontAsk, int32_t defaultButton, int32_t fixedAnswer,
                             const std::vector<std::string>& captions, uint8_t dialogType);
  TKelError* AddNew();
  TKelError* AddError(TKelError* error);
  TKelError* GetError(int index) const { return GetItem(index); }
  TKelError* FindError(int32_t number, bool required) const;

  int Show(int32_t number);
  int ShowError(int32_t number, const std::vector<std::string>& params);
  int ShowErrorWithDetails(int32_t number, const std::vector<std::string>& params,
                           const std::vector<std::string>& details);
  int ShowMessage(int32_t number);
  int ShowMessageParams(int32_t number, const std::vector<std::string>& params);
  std::string FormatMessage(const TKelError* error, const std::vector<std::string>& params) const;
  void HandleException(const std::exception& e);

  void StoreAnswer(TKelError* error, int32_t answer);
  bool IsAnswerStored(const TKelError* error) const;
  int32_t GetStoredAnswer(const TKelError* error) const;
  std::string AnswerValueName(const TKelError* error) const;

 private:
  std::string DontAskAgainKey() const;
  int ShowErrorDialog(TKelError* error, const std::vector<std::string>& params);
};

// The one error manager; nullptr outside the module's life.
TErrorManager* ErrorManager();

// Module start and end of Kel_Dialogs.
void InitialiseKelDialogs();
void FinaliseKelDialogs();

// Appends the captions; more than five in one call raise.
void AddErrorButtons(TButtonStringList& buttons, const std::vector<std::string>& captions);
std::string FormatErrorText(const TKelError* error, const std::vector<std::string>& params);
// Replaces %1 .. %n, the first occurrence of each, in one pass: a parameter is never
// searched again, and %1 is not the start of %10.
std::string SubstituteParams(const std::string& text, const std::vector<std::string>& params);
std::string GetErrorTitle(const TKelError* error);
// The message with one bulleted line per detail, as the dialog and the log show it.
std::string ErrorDialogText(const std::string& message, const std::vector<std::string>& details);
int CountPipeSeparators(const std::string& text);
// The part before each bar, in turn, as many as the array holds; the part after the last
// bar is not stored.
void SplitPipeList(const std::string& text, std::vector<std::string>& parts);

// An exception that carries a registered error number and its parameters: handled, it shows
// that error instead of a crash report. Descendants give the number and, for a number not
// registered yet, the error to register. Raise one as
//   throw MakeDialogException<EMyError>(params...);
// so that the error is found or registered and the message formatted once the object is
// complete.
class EKelCustomDialogException : public Exception {
  KEL_CLASS(EKelCustomDialogException, Exception)
 public:
  explicit EKelCustomDialogException(TContentStrings params) : Params(std::move(params)) {}
  TContentStrings Params;

  virtual int32_t GetErrorID() const = 0;
  // A new error describing this one; the manager takes it.
  virtual TKelError* CreateKelError() const = 0;

  void AfterConstruction() override;
};

template <class E, class... Args>
E MakeDialogException(Args&&... args) {
  E e(std::forward<Args>(args)...);
  e.AfterConstruction();
  return e;
}

int32_t GetExceptionErrorID(const EKelCustomDialogException& e);
void ShowDialogException(const EKelCustomDialogException& e);
TKelError* FindOrRegisterExceptionError(const EKelCustomDialogException& e);
