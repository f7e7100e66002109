/*
 * Drives the "pp" commands that read and write unit parameters in a programming session, and some
 * single operations on a unit. The names tie the commands together: pp lock takes a lock on a
 * network, pp start opens a session under that lock, and load, get, set, save and reset to
 * defaults then name the session until pp end closes it and pp unlock gives the lock back.
 * Parameter lines pass through SplitParameterLine, and load and save share ReportProgress.
 * Refusals are told apart by their wording, so the matched texts and the order of the tests are
 * part of the behaviour.
 */
#include "qaldo/commands/TqdcPP.h"

#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/commands/QaldoReplyRules.h"

namespace {

// "1/3": count done to the slash, total to the next blank; calls back with the percent when
// the total is above 0.
void ReportProgress(TObject* sender, const TqdcProgressEvent& onProgress, std::string text) {
  // Leading blanks go first, so that the number starts the text; a text of blanks alone is
  // emptied.
  size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  size_t slash = text.find('/');
  // Without a slash the rest stays empty and the total becomes 0, so nothing is reported.
  int32_t done = StrToIntDef(text.substr(0, slash), 0);
  std::string rest = slash == std::string::npos ? std::string() : text.substr(slash + 1);
  int32_t total = StrToIntDef(rest.substr(0, rest.find(' ')), 0);
  // "1/3 read" gives 1 and 3, so 33.33 and a reported 33. The test on the total also guards the
  // division, and the factor 100.0 makes it a floating-point one.
  if (total > 0 && onProgress) onProgress(sender, kel::Round(done * 100.0 / total));
}

// Printable characters (32 to 127) up to a character 255, trimmed.
std::string PrintableValue(const std::string& value) {
  std::string printable;
  for (char c : value) {
    // Plain char may be signed, and then the end mark 255 would read as -1 and be missed.
    auto code = static_cast<unsigned char>(c);
    // Everything from the mark on is dropped, printable or not; other characters out of range are
    // left out one by one.
    if (code == 255) break;
    if (code >= 32 && code <= 127) printable += c;
  }
  return Trim(printable);
}

// The session a command names went (its holder's or another's end, a restart): the gateway's
// refusal, told at once instead of waiting out the command's time.
bool SessionNotFound(const std::string& line) {
  return ReplyBeginsWith(line, "408 Operation failed: Programming session not found");
}

}  // namespace

// Splits a reply such as "315-Level=5" into "Level" and "5". Text up to the first "]" is cut off,
// then the code up to the first hyphen or blank, and the rest is parted at the first "=". Returns
// false, with both results empty, when no hyphen or blank follows. Neither result may be the
// string passed as line, because both are cleared before it is read.
bool SplitParameterLine(const std::string& line, std::string& name, std::string& value) {
  name.clear();
  value.clear();
  std::string_view whole = line;
  size_t bracket = whole.find(']');
  std::string text = Trim(bracket == std::string::npos ? whole : whole.substr(bracket + 1));
  // The hyphen stands after the code in a line with more to follow, the blank in the last one.
  // Later hyphens and blanks belong to the name or value and are kept.
  size_t separator = text.find_first_of("- ");
  if (separator == std::string::npos) return false;
  std::string_view rest = std::string_view(text).substr(separator + 1);
  // Only the first "=" parts the two, so "Mode=a=b" gives the value "a=b". With none, the whole
  // rest is the value and the name stays empty.
  size_t equals = rest.find('=');
  if (equals == std::string::npos) {
    value = rest;
  } else {
    name = rest.substr(0, equals);
    value = rest.substr(equals + 1);
  }
  return true;
}

// --- lock, start ---

void TqdcPPLock::BuildCommandText() {
  inherited::BuildCommandText();
  // The caller chooses LockName; the start and unlock commands have to name the same one.
  CommandText = "pp lock " + LockName + " " + Network;
}

void TqdcPPLock::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "200 OK")) SetCompleted(true);
  if (ReplyBeginsWith(line, "425 Lock failed")) Fail(EQaldoNetworkLockFailed());
}

void TqdcPPStart::BuildCommandText() {
  inherited::BuildCommandText();
  // Brings in SessionName, which the later session commands use, and names the lock it runs under.
  CommandText = "pp start " + SessionName + " " + LockName;
  TimeOut = StartTimeOut;
}

void TqdcPPStart::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "200 OK")) SetCompleted(true);
  if (ReplyContains(line, "408 Operation failed: Unable to create programming session"))
    Fail(EQaldoFailedToStartProgrammingSesssion());
}

// --- load ---

void TqdcPPLoad::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "pp load " + SessionName + " " + Unit + (AllParameters ? " all" : "");
}

// Restarts the clock at each line, as a load reports its progress along the way, and then tests
// the line against each refusal. Only "200 OK" sets ResultCode to qrcDone; a load that completes
// over a number format error leaves it as it was.
void TqdcPPLoad::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  RestartTimeOutClock();
  if (SessionNotFound(line)) Fail(EQaldoProgrammingSessionNotFound());
  // Most lines are progress: the refusal's words are looked for once, not once a rule.
  const bool operationFailed = ReplyContainsAll(line, {"408", "Operation failed"});
  // Tests operationFailed first, so for ordinary progress lines the further texts are not searched
  // at all.
  auto failedWith = [&](std::initializer_list<std::string_view> parts) {
    return operationFailed && ReplyContainsAll(line, parts);
  };
  // These two refusals are matched in any case and need only the code 408, not the words
  // "Operation failed", which is why they do not go through failedWith.
  if (ReplyContainsAllAnyCase(line, {"408", "parsing error"})) Fail(EQaldoUnitSpecParseError());
  if (ReplyContainsAllAnyCase(line, {"408", "no such address"})) Fail(EQaldoUnitAddressNotFound());
  // A value the server cannot read as a number does not spoil the load.
  if (failedWith({"Number format error"})) SetCompleted(true);
  if (failedWith({"Read failed"}) || failedWith({"Address set failed"}) ||
      failedWith({"Recall failed"}))
    Fail(EQaldoUnitFailedToRead());
  if (failedWith({"Value out of range"})) Fail(EQaldoUnitParameterRangeError());
  if (failedWith({"Unit spec file", "not Found"})) Fail(EQaldoNoUnitSpecAvailable());
  if (failedWith({"Set or reset of run/halt flag failed"})) Fail(EQaldoRunHaltFlagFailed());
  // Gateways have sent this refusal both misspelt and spelt right, with any code.
  if (ReplyContainsAnyCase(line, "no unit specifcation") ||
      ReplyContainsAnyCase(line, "no unit specification"))
    Fail(EQaldoNoUnitSpecAvailable());
  if (ReplyContainsAnyCase(line, "bad unit")) Fail(EQaldoBadUnitSpec());
  if (ReplyBeginsWith(line, "200 OK")) {
    ResultCode = qrcDone;
    SetCompleted(true);
  }
  // "120-read " is nine characters long, so "120-read 1/3" leaves "1/3" for ReportProgress. Other
  // lines with code 120 go in whole and report nothing unless a number above 0 follows a slash.
  if (ReplyBeginsWith(line, "120"))
    ReportProgress(this, OnProgress, ReplyBeginsWith(line, "120-read ") ? line.substr(9) : line);
}

// --- get, quickget, set ---

void TqdcPPGet::BuildCommandText() {
  inherited::BuildCommandText();
  // An empty Parameter asks for the whole list with "*"; the handler later uses the same emptiness
  // to decide whether a bad line ends the command.
  CommandText = "pp get " + SessionName + (Parameter.empty() ? std::string(" *") : " " + Parameter);
}

// The cross-cast searches the receiver's whole hierarchy and a unit sends a line a parameter.
// What it finds depends on the object's address and its class alone, so it is kept for both: a
// receiver freed and another made at its address is cast again unless it is of the same class.
IQaldoParameterReceiver* TqdcPPGet::ParameterReceiver() {
  // Receiver must not be null here; the caller asserts it before the call. typeid gives the class
  // of the object itself, not the declared type of the pointer.
  const std::type_info* type = &typeid(*Receiver);
  // A failed cast is remembered as well, so a null result is returned again without another search
  // until the object or its class changes.
  if (Receiver != CastObject || type != CastType) {
    CastReceiver = dynamic_cast<IQaldoParameterReceiver*>(Receiver);
    CastObject = Receiver;
    CastType = type;
  }
  return CastReceiver;
}

// Treats a line in one of two ways: a 315 line delivers a parameter and returns, anything else is
// checked for refusals. Delivery goes to the receiver first, then to OnParameterRead and
// OnParameterLine, and completion is set after them, so listeners run while the command is still
// open.
void TqdcPPGet::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  RestartTimeOutClock();
  if (ReplyBeginsWith(line, "315")) {
    KEL_ASSERT(Receiver, "pp get has no receiver for the parameters");
    ++ParameterCount;
    std::string name, value;
    SplitParameterLine(line, name, value);
    // Value keeps the cleaned text, the same that the receiver gets; after a whole list it holds
    // the last parameter's value.
    Value = PrintableValue(value);
    IQaldoParameterReceiver* receiver = ParameterReceiver();
    // Thrown directly rather than through Fail: the caller supplied an object that cannot take
    // parameters, which is no reply of the gateway.
    if (!receiver) throw Exception("Unsupported class type " + Receiver->ClassName());
    receiver->ReceiveParameter(name, Value);
    if (OnParameterRead) OnParameterRead(this, ParameterCount);
    if (OnParameterLine) OnParameterLine(line);
    // With a blank after the code this is the last parameter; "315-" means that more follow.
    if (ReplyBeginsWith(line, "315 ")) {
      SetCompleted(true);
      ResultCode = qrcDone;
    }
    // Leaving here keeps the refusal rules away from parameter values, which may themselves
    // contain words such as "No valid".
    return;
  }
  if (SessionNotFound(line)) Fail(EQaldoProgrammingSessionNotFound());
  auto failedWith = [&](std::string_view part) {
    return ReplyContainsAll(line, {"408", "Operation failed", part});
  };
  // In the whole list a parameter the unit lacks, or a value the gateway could not read, is one
  // line of the list, which goes on: it spoils none of the others.
  const bool wholeList = Parameter.empty();
  // For a single parameter, one the unit lacks ends the command without a failure, and Value is
  // not written.
  if (ReplyContains(line, "No such parameter")) {
    if (wholeList)
      ReadOnAfterThisLine();
    else
      SetCompleted(true);
  }
  if (failedWith("Number format error")) {
    // The name is recorded so that the caller can find out afterwards which parameters could not
    // be read; "in parameter Level" adds "Level".
    FormatErrorParameters.push_back(TokenAfter(line, "in parameter", " :"));
    if (wholeList) ReadOnAfterThisLine();
  }
  if (failedWith("No valid or current value")) {
    // Recorded before Fail, so the name is already there for whoever handles the failure.
    NoValueParameters.push_back(TokenAfter(line, "for parameter", " :"));
    Fail(EQaldoUnitParametersEmpty());
  }
  if (failedWith("out of range")) Fail(EQaldoUnitParameterRangeError());
  // The whole line goes into the exception, so the gateway's own reason is not lost.
  if (ReplyContains(line, "Operation failed: Read failed")) Fail(EQaldoReadFailed(line));
  if (ReplyBeginsWith(line, "408 Operation failed: Bad unit specification"))
    Fail(EQaldoBadUnitSpec());
  if (ReplyBeginsWith(line, "408 Operation failed: unable to connect to network"))
    Fail(EQaldoUnableToConnectToNetwork());
  if (ReplyContains(line, "No valid")) SetCompleted(true);
}

void TqdcppQuickGet::BuildCommandText() {
  inherited::BuildCommandText();
  // Names the unit directly instead of a session, so no lock or start goes before it.
  CommandText = "pp quickget " + Unit + " " + Parameter;
}

void TqdcppQuickGet::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "315")) {
    std::string name;
    // Value is stored as it was sent, without the clean-up by PrintableValue that TqdcPPGet
    // applies.
    SplitParameterLine(line, name, Value);
    if (ReplyBeginsWith(line, "315 ")) SetCompleted(true);
    return;
  }
  // A value the gateway has not got reads as none, in whichever words it says so: an element
  // not found is so too when the element is the unit (a database unit with none on the bus).
  if (ReplyContainsAll(line, {"401", "Bad object or device ID", "Element", "not found"}) ||
      ReplyContains(line, "Parameter not found") ||
      ReplyContainsAllAnyCase(line, {"460", "no such parameter"}))
    SetCompleted(true);
  // A unit whose specification is bad fails the command only when no parameter was named; with one
  // named it reads as having no value.
  if (ReplyBeginsWith(line, "408 Operation failed: Bad unit specification")) {
    if (Parameter.empty())
      Fail(EQaldoBadUnitSpec());
    else
      SetCompleted(true);
  }
  if (ReplyContains(line, "No valid")) SetCompleted(true);
}

void TqdcPPSet::BuildCommandText() {
  inherited::BuildCommandText();
  // Value comes last and is sent unquoted, exactly as the caller gave it.
  CommandText = "pp set " + SessionName + " " + Parameter + " " + Value;
  TimeOut = ValueTimeOut;
}

void TqdcPPSet::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Success returns at once, so none of the refusal texts is searched for in a good reply.
  if (ReplyBeginsWith(line, "200 OK")) {
    SetCompleted(true);
    ResultCode = qrcDone;
    return;
  }
  if (SessionNotFound(line)) Fail(EQaldoProgrammingSessionNotFound());
  // The refusals that follow differ in type so that the caller can tell a fault in the command, a
  // missing parameter, a bad unit specification, a character that cannot be stored, a missing
  // value and a value out of range from one another.
  if (ReplyContainsAllAnyCase(line, {"400", "syntax error"})) Fail(EQaldoObjectSyntaxError());
  if (ReplyContainsAllAnyCase(line, {"460", "no such parameter"}))
    Fail(EQaldoUnitParameterMissingError());
  if (ReplyContainsAnyCase(line, "408 operation failed: bad unit specification"))
    Fail(EQaldoBadUnitSpec());
  if (ReplyContains(line, "462 Character out of sixbit range")) Fail(EQaldoBadSixbitString());
  if (ReplyContains(line, "408 Operation failed: No valid or current value for parameter"))
    Fail(EQaldoUnitSaveParameterNoValue());
  if (ReplyContainsAllAnyCase(line, {"462", "value out of range in parameter"}))
    Fail(EQaldoUnitSaveParameterRangeError());
}

// --- save, end, unlock, units, cancel lock, reset to defaults ---

void TqdcPPSave::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "pp save " + SessionName + " " + Unit;
}

void TqdcPPSave::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // A save reports as it goes, so the limit applies to the silence between lines and not to the
  // whole save.
  RestartTimeOutClock();
  if (SessionNotFound(line)) Fail(EQaldoProgrammingSessionNotFound());
  // Several reasons for which the unit could not be written end in the same failure; a parameter
  // without a value has its own, because the remedy lies in the data and not in the unit.
  if (ReplyContainsAll(line, {"408", "Operation failed"})) {
    if (ReplyContains(line, "No such address") || ReplyContains(line, "Unit save failed") ||
        ReplyContains(line, "Store failed") || ReplyContains(line, "Read failed"))
      Fail(EQaldoUnitFailedToSave());
    if (ReplyContains(line, "No valid or current value for parameter"))
      Fail(EQaldoUnitSaveParameterNoValue());
  }
  // Tested without the code 408, unlike the block above, so it also catches the refusal under
  // another code.
  if (ReplyContainsAll(line, {"Operation failed", "Set or reset of run/halt flag failed"}))
    Fail(EQaldoRunHaltFlagFailed());
  if (ReplyContains(line, "no response to page setting command")) Fail(EQaldoUnitFailedToSave());
  if (ReplyContains(line, " Destination version or type do not match source"))
    Fail(EQaldoUnitSaveFirmwareVersionMismatch());
  // Cutting the nine characters of "120-saved" from "120-saved 2/4" leaves " 2/4"; ReportProgress
  // drops the blank and reports 50. The copy is needed because line is const.
  if (ReplyContains(line, "120-saved")) {
    std::string rest = line;
    if (ReplyBeginsWith(rest, "120-saved")) rest.erase(0, 9);
    ReportProgress(this, OnProgress, rest);
  }
  if (ReplyBeginsWith(line, "200 OK")) {
    SetCompleted(true);
    ResultCode = qrcDone;
  }
}

void TqdcPPEnd::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "pp end " + SessionName;
}

// The test for a lost session has to come before the general one: its text also begins with "408
// Operation failed" and would otherwise be reported as a failed save.
void TqdcPPEnd::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyContainsAllAnyCase(line, {"400", "syntax error"})) Fail(EQaldoObjectSyntaxError());
  // The session went already (another installer ended it knowingly, a restart): no failed save.
  if (SessionNotFound(line))
    Fail(EQaldoProgrammingSessionNotFound());
  else if (ReplyBeginsWith(line, "408 Operation failed"))
    Fail(EQaldoUnitFailedToSave());
  if (ReplyBeginsWith(line, "200 OK")) SetCompleted(true);
}

void TqdcPPUnlock::BuildCommandText() {
  inherited::BuildCommandText();
  // Names the lock alone; the network was given when the lock was taken.
  CommandText = "pp unlock " + LockName;
}

void TqdcPPUnlock::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyContainsAll(line, {"426", "Unlock failed"})) Fail(EQaldoParameterUnlockFailed());
  if (ReplyBeginsWith(line, "200 OK")) SetCompleted(true);
}

void TqdcPPUnits::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "pp units";
}

void TqdcPPUnits::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Lines are stored whole with their code, and the one with a blank after 121 is both stored and
  // the end. With no open sessions the command completes and adds nothing.
  if (ReplyBeginsWith(line, "121")) SessionLines.push_back(line);
  if (ReplyBeginsWith(line, "121 ") || ReplyContains(line, "no open sessions")) SetCompleted(true);
}

void TqdcppCancelLock::BuildCommandText() {
  inherited::BuildCommandText();
  // Goes by the network, not by a lock name, so the caller need not know who holds the lock or
  // what it is called.
  CommandText = "pp cancel_lock " + Network;
  TimeOut = CancelTimeOut;
}

void TqdcppCancelLock::HandleResponseLine(const std::string& line,
                                          const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyContainsAnyCase(line, "syntax error")) {
    Fail(EQaldoCommandError("Syntax Error"));
    ResultCode = qrcError;
  }
  if (ReplyBeginsWith(line, "200 OK")) {
    ResultCode = qrcDone;
    SetCompleted(true);
  }
  // Any line with the word "failed", whatever its code or case, is taken as the refusal.
  if (ReplyContainsAnyCase(line, "failed")) Fail(EQaldoFailedToCancelLock());
}

void TqdcPPResetToDefaults::BuildCommandText() {
  inherited::BuildCommandText();
  // Acts on the session, so it needs one opened with pp start and not yet ended.
  CommandText = "PP RESET_TO_DEFAULTS " + SessionName;
}

void TqdcPPResetToDefaults::HandleResponseLine(const std::string& line,
                                               const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "200 OK")) SetCompleted(true);
  if (SessionNotFound(line)) Fail(EQaldoProgrammingSessionNotFound());
}

// --- unit operations ---

void TqdcSync::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "DO " + Unit + " sync";
  // Written when the text is built, so it replaces a limit the caller set before; TqdcDoPsync and
  // TqdcDoQSync set theirs at construction instead.
  TimeOut = SyncTimeOut;
}

void TqdcSync::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "202 Done")) SetCompleted(true);
  // A missing unit and any failed operation give the same exception, so the caller cannot tell
  // them apart by type.
  if (ReplyContainsAll(line, {"401", "Bad object", "Unit not found"}) ||
      ReplyContains(line, "Operation failed"))
    Fail(EQaldoErrorAddressNotFound());
}

namespace {
// Psync and the statistics reset: the first matching rule only.
template <class ENotFound>
void HandleUnitOperationLine(TQaldoCommand& command, const std::string& line, bool notFound) {
  // The order decides: a 408 line with "Operation failed" is reported as ENotFound here, and only
  // the remaining 408 lines reach the catalog message at the end. The caller works out notFound
  // itself, because the two commands expect different words for it.
  if (notFound || ReplyContains(line, "Operation failed"))
    command.Fail(ENotFound());
  else if (ReplyContainsAll(line, {"420", "Access denied", "Insufficient access level"}))
    command.Fail(EQaldoCommandError("Insufficient access"));
  else if (ReplyContainsAll(line, {"202", "Done"}))
    command.SetCompleted(true);
  else if (ReplyBeginsWith(line, "408"))
    command.Fail(EQaldoCommandError("No Catalog Available"));
}
}  // namespace

TqdcDoPsync::TqdcDoPsync(TQaldoCommunicator* communicator) : TQaldoCoreCommand(communicator) {
  TimeOut = PsyncTimeOut;
}

void TqdcDoPsync::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "do " + Unit + " Psync";
}

void TqdcDoPsync::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Accepts any 401 "Bad object" as a missing unit; the statistics reset also asks for "Unit not
  // found".
  HandleUnitOperationLine<EQaldoErrorPSyncUnitNotFound>(
      *this, line, ReplyContainsAll(line, {"401", "Bad object"}));
}

TqdcDoQSync::TqdcDoQSync(TQaldoCommunicator* communicator) : TQaldoCoreCommand(communicator) {
  TimeOut = QSyncTimeOut;
}

void TqdcDoQSync::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "do " + Unit + " qsync";
}

void TqdcDoQSync::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Goes by the parsed code instead of the wording. Unlike Psync, a 408 "Operation failed" is
  // reported as just that and not as a missing unit; other 408 replies mean that there is no
  // catalog. Codes not listed are left without effect.
  switch (response.Code) {
    case 202: SetCompleted(true); break;
    case 401: Fail(EQaldoErrorPSyncUnitNotFound()); break;
    case 408:
      Fail(EQaldoCommandError(ReplyContains(response.Message, "Operation failed")
                                  ? "Operation failed"
                                  : "No Catalog Available"));
      break;
    case 420: Fail(EQaldoCommandError("Insufficient access")); break;
    default: break;
  }
}

void TqdcResetWirelessOpStats::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "do " + Unit + " ResetOpStats";
  // Bounds the wait in ResetUnitWirelessStatistics below, which turns running out of time into
  // false.
  TimeOut = ResetTimeOut;
}

void TqdcResetWirelessOpStats::HandleResponseLine(const std::string& line,
                                                  const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  HandleUnitOperationLine<EQaldoErrorResetOpStatsUnitNotFound>(
      *this, line, ReplyContainsAll(line, {"401", "Bad object", "Unit not found"}));
}

TqdcDoReadRawValues::TqdcDoReadRawValues(TQaldoCommunicator* communicator)
    : TQaldoCoreCommand(communicator) {
  TimeOut = ReadTimeOut;
}

void TqdcDoReadRawValues::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "do " + Unit + " readrawvalues";
}

void TqdcDoReadRawValues::HandleResponseLine(const std::string& line,
                                             const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // The unit may take a while to measure: every line it sends shows it is still at it.
  RestartTimeOutClock();
  // At most one of these outcomes applies to a line. Failed and unsupported operations share a
  // branch, where the message text supplies the reason, so the caller gets the gateway's own
  // words.
  if (ReplyBeginsWith(line, "202 Done"))
    SetCompleted(true);
  else if (ReplyContainsAll(line, {"401", "Bad object"}))
    Fail(EQaldoCommandError("Unit not found"));
  else if (ReplyContainsAll(line, {"408", "Operation failed"}) ||
           ReplyContainsAll(line, {"402", "Operation not supported"}))
    Fail(EQaldoCommandError(RefusalReason(response.Message)));
}

// Returns true only when the command completed. A unit that does not answer in time gives false,
// but other exceptions, such as the one for a missing unit, pass through to the caller.
bool ResetUnitWirelessStatistics(TQaldoCommunicator* communicator, const std::string& unitPath) {
  TOwned<TqdcResetWirelessOpStats> reset(New<TqdcResetWirelessOpStats>(communicator));
  reset->Unit = unitPath;
  try {
    return reset->Execute() == TQaldoCommand::erCompleted;
  } catch (const EQaldoCommandTimeOut&) {
    return false;
  }
}

// Takes the communicator and the path from the unit, which must not be null.
bool ResetUnitWirelessStatistics(TQaldoObject* unit) {
  return ResetUnitWirelessStatistics(unit->GetCommunicator(), unit->GetObjectPath());
}
