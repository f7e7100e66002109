/*
 * Keeps numbered error records and turns them into dialogs, message boxes and remembered answers.
 * ShowError looks a number up, answers from the stored choice when the error is suppressed, and
 * otherwise goes through ShowErrorDialog, which fills in the parameters, logs the exchange and
 * calls the installed hook or writes to stderr. HandleException leads exceptions to the same
 * ShowError unless they are dropped or handled earlier. The manager and both hooks are file-wide
 * variables, so InitialiseKelDialogs must run before a dialog exception is built or shown.
 */
#include "kel_common/Kel_Dialogs.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Log.h"
#include "kel_common/Kel_Preferences.h"
#include "platform/KeyStore.h"

using plat::THive;
using plat::TKeyStore;

namespace {

TErrorManager* TheErrorManager = nullptr;
TErrorDialogHook DialogHook;
TMessageBoxHook MessageBoxHook;

const std::string DialogRule(75, '-');

TKeyStore& UserHive() { return TKeyStore::Hive(THive::User); }

// The program's own exceptions name themselves through their metaclass; others have their runtime
// type name demangled, or returned raw if that fails. The demangled buffer comes from malloc,
// hence std::free as its deleter.
std::string ClassNameOf(const std::exception& e) {
  if (auto* k = dynamic_cast<const Exception*>(&e)) return k->ClassName();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : typeid(e).name();
}

}  // namespace

// Hands back the previous hook, so a caller can install its own for a while and then restore the
// old one.
TErrorDialogHook SetErrorDialogHook(TErrorDialogHook hook) {
  return std::exchange(DialogHook, std::move(hook));
}
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook) {
  return std::exchange(MessageBoxHook, std::move(hook));
}

int ShowMessageBox(uint8_t dialogType, const std::string& text) {
  if (MessageBoxHook) return MessageBoxHook(dialogType, text);
  std::fprintf(stderr, "%s\n", text.c_str());
  return 0;
}

void AddErrorButtons(TButtonStringList& buttons, const std::vector<std::string>& captions) {
  if (captions.size() > 5)
    throw EKelErrorManager("Too many buttons. A maximum of 4 buttons can be added");
  buttons.insert(buttons.end(), captions.begin(), captions.end());
}

// Replaces %1, %2 and so on, each parameter once: "%1 of %2, %1" with "a" and "b" gives "a of b,
// %1". Inserted text is not scanned again, so a percent sign inside a parameter stays as it is.
// Numbers without a parameter, such as %0, stay in the text.
std::string SubstituteParams(const std::string& text, const std::vector<std::string>& params) {
  std::string out;
  out.reserve(text.size());
  std::vector<bool> used(params.size(), false);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%') {
      // At most nine digits are taken, which keeps std::stoul within range. If a tenth follows,
      // the test below fails and the whole run is copied as plain text.
      size_t j = i + 1;
      while (j < text.size() && j - i <= 9 && text[j] >= '0' && text[j] <= '9') ++j;
      if (j > i + 1 && (j == text.size() || text[j] < '0' || text[j] > '9')) {
        size_t n = std::stoul(text.substr(i + 1, j - i - 1));
        if (n >= 1 && n <= params.size() && !used[n - 1]) {
          used[n - 1] = true;
          out += params[n - 1];
          i = j;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

std::string FormatErrorText(const TKelError* error, const std::vector<std::string>& params) {
  return SubstituteParams(error->MessageText, params);
}

std::string GetErrorTitle(const TKelError* error) {
  if (!error->Title.empty()) return error->Title;
  switch (error->DialogType) {
    case dtWarning: return "Warning";
    case dtInformation: return "Information";
    case dtConfirmation: return "Please confirm the following";
    default: return "An error has occurred";
  }
}

// An empty line separates the message from its bullets: "Failed" with one detail "a" gives
// "Failed", a blank line, then the bullet.
std::string ErrorDialogText(const std::string& message, const std::vector<std::string>& details) {
  std::string text = message;
  if (!details.empty()) text += "\n";
  for (const std::string& line : details) text += "\n\u2022 " + line;
  return text;
}

int CountPipeSeparators(const std::string& text) {
  int n = 0;
  for (char c : text)
    if (c == '|') ++n;
  return n;
}

// The caller sizes parts beforehand. Only text that ends in a bar is stored, so "a|b|" fills two
// parts, and parts for which no bar is left keep their old content.
void SplitPipeList(const std::string& text, std::vector<std::string>& parts) {
  std::string rest = text;
  for (std::string& part : parts) {
    size_t bar = rest.find('|');
    if (bar == std::string::npos) break;
    part = rest.substr(0, bar);
    // 1024 characters, not bytes: a cut inside a letter would leave half of it.
    const std::string_view after = std::string_view(rest).substr(bar + 1);
    rest = std::string(after.substr(0, kel::ByteLengthOfChars(after, 1024)));
  }
}

TKelError* TErrorManager::RegisterError(int32_t number, int32_t helpContext,
                                        const std::string& messageText, uint8_t dialogType) {
  // The single empty caption means no buttons, and -1 as the fixed answer means there is none.
  return RegisterErrorEx(number, helpContext, messageText, false, -1, -1, {""}, dialogType);
}

TKelError* TErrorManager::RegisterErrorEx(int32_t number, int32_t helpContext,
                                          const std::string& messageText, bool allowDontAsk,
                                          int32_t defaultButton, int32_t fixedAnswer,
                                          const std::vector<std::string>& captions,
                                          uint8_t dialogType) {
  if (FindError(number, false))
    throw EKelErrorManagerDuplicateError("Duplicate Error registered:" + std::to_string(number));
  TKelError* error = AddNew();
  error->MessageText = messageText;
  error->HelpContext = helpContext;
  error->Number = number;
  // IsAnswerStored builds its value name from Number, so Number has to be set first. An answer
  // stored in an earlier run also switches AllowDontAsk on, whatever the caller passed.
  error->Suppressed = IsAnswerStored(error);
  error->AllowDontAsk = allowDontAsk || error->Suppressed;
  error->DefaultButton = defaultButton;
  error->StoredAnswer = fixedAnswer;
  error->FixedAnswer = fixedAnswer;
  if (!captions.empty() && !captions.front().empty()) AddErrorButtons(error->Buttons, captions);
  error->DialogType = dialogType;
  return error;
}

TKelError* TErrorManager::AddNew() {
  TKelError* error = New<TKelError>();
  Add(error);
  return error;
}

TKelError* TErrorManager::AddError(TKelError* error) {
  if (IndexOfObject(error, Items) < 0) Add(error);
  return error;
}

// With required set, the result is never null and callers use it unchecked; without it, nullptr
// reports an unknown number.
TKelError* TErrorManager::FindError(int32_t number, bool required) const {
  for (TKelError* error : *this)
    if (error->Number == number) return error;
  if (required)
    throw EKelErrorManager("The internal Error Manager system was unable to locate error number " +
                           std::to_string(number) +
                           "\n\rPlease notify Quarvelco that this error has occurred.");
  return nullptr;
}

int TErrorManager::Show(int32_t number) { return ShowError(number, {}); }

int TErrorManager::ShowError(int32_t number, const std::vector<std::string>& params) {
  TKelError* error = FindError(number, true);
  // The key store is asked again because an answer may have been written since the error was
  // registered. Once set, Suppressed skips both the dialog and its log entry.
  error->Suppressed = error->Suppressed || IsAnswerStored(error);
  if (error->Suppressed) return GetStoredAnswer(error);
  int answer = ShowErrorDialog(error, params);
  // A fixed answer wins over the user's choice for later showings. With 6 fixed, a user who picks
  // 2 and asks not to be asked again gets 2 from this call and 6 from then on.
  if (error->AllowDontAsk && error->Suppressed)
    StoreAnswer(error, error->StoredAnswer != -1 ? error->StoredAnswer : answer);
  return answer;
}

int TErrorManager::ShowErrorWithDetails(int32_t number, const std::vector<std::string>& params,
                                        const std::vector<std::string>& details) {
  TKelError* error = FindError(number, true);
  // The lines tell of this one showing: a later showing of the error, for another cause, shows
  // the registered lines again, never these.
  std::vector<std::string> registered = std::exchange(error->Details, details);
  // A destructor does the restoring so that the registered lines also come back when showing the
  // error throws.
  struct TRestore {
    TKelError* Error;
    std::vector<std::string>& Registered;
    ~TRestore() { Error->Details = std::move(Registered); }
  } restore{error, registered};
  return params.empty() ? Show(number) : ShowError(number, params);
}

int TErrorManager::ShowMessage(int32_t number) { return ShowMessageParams(number, {}); }

// Goes straight to the message box: stored answers, detail lines and the dialog log play no part
// here.
int TErrorManager::ShowMessageParams(int32_t number, const std::vector<std::string>& params) {
  TKelError* error = FindError(number, true);
  return ShowMessageBox(error->DialogType, FormatMessage(error, params));
}

std::string TErrorManager::FormatMessage(const TKelError* error,
                                         const std::vector<std::string>& params) const {
  return SubstituteParams(error->MessageText, params);
}

// The order matters: EAbort ends silently before anything else sees it, then OnFailure may claim
// the exception by returning true, and only then is a dialog chosen.
void TErrorManager::HandleException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  if (OnFailure && OnFailure(e)) return;
  if (auto* d = dynamic_cast<const EKelCustomDialogException*>(&e)) {
    ShowDialogException(*d);
    return;
  }
  // The class name is for whoever reads the log; the installer sees the message.
  if (TZippedLog* log = LogManager() ? &LogManager()->Log() : nullptr; log && log->IsActive())
    log->AddLine("Error class: " + ClassNameOf(e));
  // Parameter 1 is the message and parameter 2 the class name. Error 100000 must be registered by
  // now, or FindError throws out of this handler.
  ShowError(100000, {e.what(), ClassNameOf(e)});
}

std::string TErrorManager::DontAskAgainKey() const { return ApplicationKey + "\\DontAskAgain"; }

std::string TErrorManager::AnswerValueName(const TKelError* error) const {
  return "[ErrorNumber " + std::to_string(error->Number) + "]";
}

// The presence of the value is what suppresses an error; its content is read only by
// GetStoredAnswer.
bool TErrorManager::IsAnswerStored(const TKelError* error) const {
  return UserHive().ValueExists(DontAskAgainKey(), AnswerValueName(error));
}

int32_t TErrorManager::GetStoredAnswer(const TKelError* error) const {
  KEL_ASSERT(error->Suppressed, "aError is not suppressed");
  // The answer held in the record, fixed or given during this run, goes before the key store; -1
  // marks that there is none.
  if (error->StoredAnswer != -1) return error->StoredAnswer;
  return UserHive().ReadInteger(DontAskAgainKey(), AnswerValueName(error));
}

void TErrorManager::StoreAnswer(TKelError* error, int32_t answer) {
  KEL_ASSERT(error, "aError is nil");
  KEL_ASSERT(error->AllowDontAsk, "aError cannot be suppressed");
  KEL_ASSERT(error->Suppressed, "aError is not suppressed");
  // Kept for the run even where the key store cannot take it.
  error->StoredAnswer = answer;
  SaveSettings([&] { UserHive().WriteInteger(DontAskAgainKey(), AnswerValueName(error), answer); });
}

int TErrorManager::ShowErrorDialog(TKelError* error, const std::vector<std::string>& params) {
  KEL_ASSERT(error, "aError is nil");
  // The button is added to the record itself, so it remains for later showings.
  if (error->Buttons.empty()) error->Buttons.push_back("OK");
  TErrorDialogRequest request{error, FormatMessage(error, params), {}, ShowHelp};
  request.Details.reserve(error->Details.size());
  // Each line is substituted on its own, so %1 can be used once in every line as well as in the
  // message.
  for (const std::string& line : error->Details)
    request.Details.push_back(SubstituteParams(line, params));

  TZippedLog* log = LogManager() ? &LogManager()->Log() : nullptr;
  // The heading's 21 characters and 54 hyphens add up to the 75 of DialogRule, which closes the
  // entry after the user's selection.
  if (log && log->IsActive())
    log->AddLine("-----( ERROR DIALOG )" + std::string(75 - 21, '-') + "\r\n" +
                 ErrorDialogText(request.MessageText, request.Details));

  TErrorDialogAnswer result;
  if (DialogHook) {
    result = DialogHook(request);
  } else {
    std::fprintf(stderr, "%s - %d: %s\n", GetErrorTitle(error).c_str(), error->Number,
                 ErrorDialogText(request.MessageText, request.Details).c_str());
  }

  if (log && log->IsActive())
    log->AddLine("  User selection : " + std::to_string(result.Answer) + "\r\n" + DialogRule);
  // The wish not to be asked again counts only where the error allows it. ShowError reads this
  // flag next to decide whether to store the answer.
  error->Suppressed = error->AllowDontAsk && result.DontAskAgain;
  return result.Answer;
}

TErrorManager* ErrorManager() { return TheErrorManager; }

// A second call keeps the existing manager along with the errors registered in it.
void InitialiseKelDialogs() {
  if (!TheErrorManager) TheErrorManager = New<TErrorManager>();
}

// FreeAndNil clears the pointer before destroying the object, so ErrorManager() already returns
// nullptr while the manager is being torn down.
void FinaliseKelDialogs() { FreeAndNil(TheErrorManager); }

// Runs from New after the constructors, since GetErrorID and CreateKelError would not reach a
// descendant's overrides from a base constructor. Message is therefore filled only in exceptions
// built through New.
void EKelCustomDialogException::AfterConstruction() {
  inherited::AfterConstruction();
  KEL_ASSERT(!Params.empty(), "Empty array not supported");
  Message = FormatErrorText(FindOrRegisterExceptionError(*this), Params);
}

int32_t GetExceptionErrorID(const EKelCustomDialogException& e) { return e.GetErrorID(); }

void ShowDialogException(const EKelCustomDialogException& e) {
  ErrorManager()->ShowError(e.GetErrorID(), e.Params);
}

// The first exception with a given number creates the record; later ones reuse it without calling
// their own CreateKelError, so they share its text, title and buttons.
TKelError* FindOrRegisterExceptionError(const EKelCustomDialogException& e) {
  int32_t n = e.GetErrorID();
  KEL_ASSERT(n != 0, "TKelCustomDialogException.GetErrorID must provide a valid error number");
  TErrorManager* manager = ErrorManager();
  KEL_ASSERT(manager, "The error manager has not started");
  if (TKelError* found = manager->FindError(n, false)) return found;
  TKelError* error = e.CreateKelError();
  KEL_ASSERT(error, "TKelCustomDialogException.CreateKelError must provide a valid TKelError");
  return manager->AddError(error);
}
