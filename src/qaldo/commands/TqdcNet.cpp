/*
 * Builds the text of each network command and reads the server's replies line by line, turning
 * them into completion, a typed failure, result fields or events. The two halves of a command meet
 * only in its members: BuildCommandText reads what the caller set beforehand, and
 * HandleResponseLine fills in the results. Most handlers are rows of separate if tests rather than
 * one chain, so a single line may match several rules and their order counts. TqdcNetSync and
 * TqdcNetSyncNew also share UnitField, which picks the fields of a found unit out of a lower-cased
 * line.
 */
#include "qaldo/commands/TqdcNet.h"

#include "kel_common/Kel_LenientNumbers.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/commands/QaldoReplyRules.h"

namespace {

// A number the server writes among other words: stray characters are ignored.
int32_t LenientNumber(std::string_view text) { return LenientTextToInteger(std::string(text)); }

// The found-unit fields of a lower-cased line: "address=12 type=dim4 version=2.1 serial=...".
// A field is found by its whole key, the key=value form first: "serial" inside
// "type=pc_serial" is part of a value, and taking it would give the next field's text for the
// serial number.
constexpr std::string_view UnitFieldDelimiters = " :=";
// Walks over every occurrence of the name, in two passes: the first accepts only a key followed by
// "=", the second one followed by a blank or a colon too. So in "type serial=7", asking for "type"
// finds no "type=" in the first pass and falls back to the second. Both arguments must be
// lower-case already, as the search is exact.
std::string UnitField(std::string_view lower, std::string_view name) {
  for (std::string_view follow : {std::string_view("="), UnitFieldDelimiters}) {
    // Stepping on by one character, not by the length of the name, means no occurrence is passed
    // over after a rejected one.
    for (size_t at = lower.find(name); at != std::string_view::npos;
         at = lower.find(name, at + 1)) {
      const size_t end = at + name.size();
      // A key must open the line or follow a blank or colon. In "type=pc_serial serial=7" the
      // first "serial" follows an underscore and is skipped; the second follows a blank and is
      // taken.
      if (at > 0 && lower[at - 1] != ' ' && lower[at - 1] != ':') continue;
      // A key that ends the line passes this test, since there is no following character to check.
      if (end < lower.size() && follow.find(lower[end]) == std::string_view::npos) continue;
      // The line is cut at the accepted occurrence, so that TokenAfter starts from this key and
      // not from an earlier one that was rejected above.
      return TokenAfter(lower.substr(at), name, UnitFieldDelimiters);
    }
  }
  // A missing field reads as empty text, which the events then pass on as it is.
  return {};
}

}  // namespace

// --- open, close, flush, delete, rename ---

void TqdcNetOpen::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "net open " + Network;
}

// Hands each line to OnOpenLine before judging it, so the listener sees the refusals as well.
// Except for the failed reset, the rules do not exclude one another, and each is tried on each
// line.
void TqdcNetOpen::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (OnOpenLine) OnOpenLine(line);
  // The only rule that returns: after a failed reset none of the later ones looks at the line.
  if (ReplyContains(line, "Open failed: pci reset failed:")) {
    Fail(EQaldoPCIFailedToReset());
    return;
  }
  // An unknown object is reported under the same "Syntax Error" text as a malformed command, so a
  // caller cannot tell the two apart by the message.
  if (IsSyntaxError(line) || ReplyContainsAnyCase(line, "bad object")) {
    Fail(EQaldoCommandError("Syntax Error"));
    ResultCode = qrcError;
  }
  if (ReplyContainsAnyCase(line, "200 ok")) {
    ResultCode = qrcDone;
    SetCompleted(true);
  }
  if (ReplyContains(line, "Open failed: no such port")) {
    Fail(EQaldoPortDoesntExist());
    ResultCode = qrcError;
  }
  if (ReplyContains(line, "Proposed bridge unit is not a bridge device"))
    Fail(EProposedUnitIsNotABridge());
  if (ReplyContains(line, "failure opening port")) Fail(ENbxNotAccessible());
  if (ReplyContains(line, "Open failed: Unable to create bridge unit"))
    Fail(EUnableToCreateBridgeUnit());
  if (ReplyContains(line, "Open failed: Not enough lines of MMI response"))
    Fail(ENetOpenMMIFailed());
  if (ReplyContains(line, "Open failed: Network not found")) Fail(ENetworkNotFound());
  if (ReplyContains(line, "Open failed: Bridge unit not found")) Fail(EBridgeNotFound());
  if (ReplyContainsAnyCase(line, "port in use")) Fail(EQaldoPortInUse());
  // This rule and the next share their first three parts and differ in the last alone: "No match
  // found for" means the interface was not reached, "REJECTED" that it refused the connection. All
  // the parts must be in the line.
  if (ReplyContainsAll(line, {"408", "Open failed", "error opening streams", "No match found for"}))
    Fail(EDornNotAccessible());
  if (ReplyContainsAll(line, {"408", "Open failed", "error opening streams", "REJECTED"}))
    Fail(EDornAccessDenied());
}

void TqdcNetClose::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "net close " + Network;
}

void TqdcNetClose::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (IsSyntaxError(line)) Fail(EQaldoCommandError("Syntax Error"));
  // Must stand at the start of the line here, while TqdcNetOpen accepts the words anywhere and in
  // any case.
  if (ReplyBeginsWith(line, "200 OK")) SetCompleted(true);
  if (ReplyContainsAnyCase(line, "another operation in progress"))
    Fail(EQaldoNetFailedToCloseOperationInProgress("Syntax Error"));
  // A network the server does not know is closed already.
  if (ReplyContainsAnyCase(line, "bad object")) SetCompleted(true);
}

void TqdcNetFlush::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "net flush " + Network;
}

void TqdcNetFlush::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (IsSyntaxError(line)) Fail(EQaldoCommandError("Syntax Error"));
  // A network the server does not know has nothing to flush, so "bad object" completes the command
  // just as "200 ok" does.
  if (ReplyContainsAnyCase(line, "bad object") || ReplyContainsAnyCase(line, "200 ok"))
    SetCompleted(true);
  if (ReplyContainsAnyCase(line, "flush failed, sync in progress"))
    Fail(EFlushFailedSyncInProgress());
}

void TqdcNetDelete::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "net delete " + Network;
  // Written each time the text is built, so a limit the caller set before that is replaced.
  TimeOut = DeleteTimeOut;
}

void TqdcNetDelete::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (IsSyntaxError(line)) Fail(EQaldoCommandError("Syntax Error"));
  // The aim is that the network is gone, so a reply that it was not there ("bad object", "not
  // found") counts as done, and deleting twice does no harm. A line with the word "controller"
  // completes the command too.
  if (ReplyContainsAnyCase(line, "bad object") || ReplyContainsAnyCase(line, "not found") ||
      ReplyBeginsWith(line, "200 OK") || ReplyContains(line, "controller"))
    SetCompleted(true);
}

void TqdcNetRename::BuildCommandText() {
  inherited::BuildCommandText();
  // The old name goes first; both are sent unquoted with one blank between them.
  CommandText = "net rename " + OldName + " " + NewName;
}

void TqdcNetRename::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyContainsAnyCase(line, "200 ok")) SetCompleted(true);
}

// --- lists, database load and save ---

void TqdcNetList::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "net list";
}

// Collects the lines that begin with the code from ListCode, which is the only thing
// TqdcNetListAll changes in the reading. The character after the code tells the end: "131-a",
// "131-b", "131 c" stores three lines and completes at the third, because only that one has a
// blank after 131.
void TqdcNetList::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  std::string code = ListCode();
  if (ReplyBeginsWith(line, code)) NetworkLines.push_back(line);
  if (ReplyBeginsWith(line, code + " ") || ReplyContains(line, "no networks found"))
    SetCompleted(true);
}

void TqdcNetListAll::BuildCommandText() {
  // Calls TQaldoCommand's version directly and so passes over those of TqdcNetList and
  // TQaldoCoreCommand. Writing "inherited" here would bring back whatever TQaldoCoreCommand does
  // for a command bound to the project in use, which this list over all projects leaves out.
  TQaldoCommand::BuildCommandText();
  CommandText = "net list_all";
}

void TqdcNetLoadDB::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "net load db";
}

void TqdcNetLoadDB::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "200 OK")) SetCompleted(true);
}

void TqdcNetworkSave::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "net save db";
}

void TqdcNetworkSave::HandleResponseLine(const std::string& line,
                                         const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Nothing to save without a network controller: done as well.
  if (ReplyContains(line, "no network controller for this project") ||
      ReplyBeginsWith(line, "200 OK"))
    SetCompleted(true);
}

// --- NET SYNC ---

TqdcNetSync::TqdcNetSync(TQaldoCommunicator* communicator) : TQaldoCoreCommand(communicator) {
  // Set at construction, not in BuildCommandText, so that building the text does not write over a
  // limit chosen in between.
  TimeOut = SyncTimeOut;
}

void TqdcNetSync::BuildCommandText() {
  inherited::BuildCommandText();
  // With Network "N" this gives "NET SYNC N 2", or "NET SYNC N fast 2" when Fast is set; the
  // closing 2 is sent either way.
  CommandText = "NET SYNC " + Network + (Fast ? " fast" : "") + " 2";
}

// Runs one line through all the rules: first the counts and events, then the refusals, then
// completion, and the base class last. The events therefore fire before the command is marked
// completed.
void TqdcNetSync::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  RestartTimeOutClock();
  std::string lower = LowerCase(line);
  // Tests the lower-cased line, so the parts given to it must be written in lower case or they can
  // never match.
  auto has = [&](std::initializer_list<std::string_view> parts) {
    return ReplyContainsAll(lower, parts);
  };
  // Sets the result code before Fail, so that the code already stands when the failure is raised.
  // The parameter is auto because the failures differ in type.
  auto refuse = [&](auto failure) {
    ResultCode = qrcError;
    Fail(std::move(failure));
  };

  // The lower-cased line picks the reply, but the number is cut from the line as sent, where the
  // marker must have its capital U. "Unit error count: 3" gives "3" and fires OnUnitErrors; a
  // count of 0 fires nothing.
  if (has({"unit error count"})) {
    const std::string marker = "Unit error count: ";
    size_t at = line.find(marker);
    std::string count = at == std::string::npos ? std::string() : line.substr(at + marker.size());
    if (LenientNumber(Trim(count)) > 0) {
      RestartTimeOutClock();
      if (OnUnitErrors) OnUnitErrors(this);
    }
  }
  if (has({"120", "unit count"})) {
    RestartTimeOutClock();
    // "120-unit count: 12" gives 12; a token that is no number gives 0.
    int32_t count = StrToIntDef(TokenAfter(lower, "unit count", " :"), 0);
    if (OnUnitCount) OnUnitCount(this, count);
  }
  if (has({"120", "synchronizing unit"})) {
    RestartTimeOutClock();
    // "120-synchronizing unit 3 of 20" gives index 3 and total 20. The blanks around "of" keep it
    // from matching inside a word. Unreadable numbers become 0, so a listener must not divide by
    // the total unchecked.
    int32_t index = StrToIntDef(TokenAfter(lower, "synchronizing unit", " :"), 0);
    int32_t total = StrToIntDef(TokenAfter(lower, " of ", " :"), 0);
    if (OnProgress) OnProgress(this, index, total);
  }
  // Fires ahead of the completion rule below, which matches the same word. A scan that ends with
  // "200 ok" completes without this event.
  if (has({"finished"}) && OnFinished) OnFinished(this);
  if (has({"120", "address", "type", "="})) {
    RestartTimeOutClock();
    // When the type could not be read the unit is still reported, with its address, the type
    // "Error", version "1.0" and no serial number, so the listener learns that something answers
    // there.
    if (OnUnitFound) {
      if (ReplyContains(line, "error reading type"))
        OnUnitFound(this, "Error", UnitField(lower, "address"), "1.0", "");
      else
        OnUnitFound(this, UnitField(lower, "type"), UnitField(lower, "address"),
                    UnitField(lower, "version"), UnitField(lower, "serial"));
    }
  }
  if (has({"120", "already in progress"})) refuse(ENetSyncAlreadyInProgress());
  if (ReplyContainsAll(line, {"120", "MMI failure"})) refuse(EQaldoCommandError("MMI failure"));
  if (has({"400", "syntax error"})) refuse(EQaldoCommandError("Syntax Error"));
  if (has({"401", "bad object"})) refuse(EQaldoCommandError("Bad Object or Device ID"));
  if (has({"408", "operation failed"})) refuse(EQaldoCommandError("Sync Failed"));
  if (has({"420", "access denied"})) refuse(EQaldoCommandError("Access Denied"));
  // The bridge rule is spelt with an s, the progress rule above with a z. They match different
  // replies, one ending the scan and one reporting a step, so the spellings must not be made
  // alike.
  if (has({"synchronising bridge"}) || has({"200", "ok"}) || has({"finished"})) {
    ResultCode = qrcDone;
    SetCompleted(true);
  }
  // Called last here, whereas the other handlers in this file call it first: the base class gets
  // the line after its events and results have been dealt with.
  inherited::HandleResponseLine(line, response);
}

// --- new units, learning, ping ---

void TqdcNetSyncNew::BuildCommandText() {
  inherited::BuildCommandText();
  // UnitAddress 12 gives "net syncnew N 12" and -1 gives "net syncnew N". Every other value is
  // sent as it is, 0 included.
  CommandText =
      "net syncnew " + Network + (UnitAddress != -1 ? " " + std::to_string(UnitAddress) : "");
}

void TqdcNetSyncNew::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Matches the words anywhere, so a "303-New Unit Found" line fires the event without ending the
  // search; only the form with a blank after 303, tested at the end, completes it. The event takes
  // the address before the type, the reverse of OnUnitFound in TqdcNetSync.
  if (ReplyContains(line, "New Unit Found") && OnNewUnit) {
    std::string lower = LowerCase(line);
    OnNewUnit(this, UnitField(lower, "address"), UnitField(lower, "type"),
              UnitField(lower, "version"), UnitField(lower, "serial"));
  }
  if (ReplyContainsAll(line, {"408", "Operation failed:"})) {
    // Nothing new is a finished search.
    if (ReplyContains(line, "No new units found") ||
        ReplyContains(line, "Unit at given address not found") ||
        ReplyContains(line, "Unit already in model"))
      SetCompleted(true);
    if (ReplyContains(line, "Installation MMI failure"))
      Fail(EQaldoCommandError("net syncnew failed"));
  }
  if (ReplyBeginsWith(line, "303 New Unit Found")) SetCompleted(true);
}

void TqdcNetLearn::BuildCommandText() {
  inherited::BuildCommandText();
  // The server tells the three numbers apart by position: start address, count, option.
  CommandText = "net learn " + Network + " " + std::to_string(StartAddress) + " " +
                std::to_string(Count) + " " + std::to_string(Option);
}

void TqdcNetLearn::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "200")) SetCompleted(true);
}

void TqdcNetPingU::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "net pingu " + Network;
}

void TqdcNetPingU::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (IsSyntaxError(line)) Fail(EQaldoCommandError("Syntax Error"));
  // A refused or failed ping completes without touching Units, so the caller sees no exception and
  // has to look at Units to learn whether anything answered.
  if (ReplyContainsAnyCase(line, "bad object") || ReplyContainsAnyCase(line, "failed") ||
      ReplyContainsAnyCase(line, "200 ok"))
    SetCompleted(true);
  if (ReplyContains(line, "Units=")) {
    Units = ReplyTextAfter(line, "Units=", -1);
    SetCompleted(true);
  }
}

// --- unravel ---

void TqdcNetCheckUnravel::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "net check_unravel " + Network + " " + std::to_string(MmiCount) + " 1";
}

void TqdcNetCheckUnravel::HandleResponseLine(const std::string& line,
                                             const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyContains(line, "(Not enough lines of MMI response)")) Fail(EMMIFailed());
  // A heading with nothing but blanks after it leaves ErrorUnits empty and HasErrors false; "Unit
  // errors at: 4, 7" gives "4, 7" and true.
  if (ReplyContains(line, "Unit errors at:")) {
    ErrorUnits = Trim(ReplyTextAfter(line, "Unit errors at:", -1));
    HasErrors = !ErrorUnits.empty();
  }
  if (ReplyBeginsWith(line, "200 OK")) SetCompleted(true);
  // The clock is restarted after the callback, so time spent in the listener is not taken from the
  // wait for the next line.
  if (ReplyBeginsWith(line, "120-") && OnProgressLine) {
    OnProgressLine(line);
    RestartTimeOutClock();
  }
}

void TqdcDoSingleUnravel::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "DO " + Network + " unravel " + std::to_string(Address);
  TimeOut = UnravelTimeOut;
}

void TqdcDoSingleUnravel::HandleResponseLine(const std::string& line,
                                             const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Each line is passed on, the closing and failing ones too, before it is judged. The text starts
  // after the first hyphen: "120-step 5-a" gives "step 5-a", and "202 Done", having none, gives
  // empty text. The address is the one the command was sent with, not one read from the line.
  if (OnUnitLine) {
    size_t hyphen = line.find('-');
    OnUnitLine(Address, hyphen == std::string::npos ? std::string() : line.substr(hyphen + 1));
  }
  if (ReplyBeginsWith(line, "202 Done")) SetCompleted(true);
  if (ReplyContains(line, "no unit located")) Fail(EUnravelUnitNotFound("Unit not found"));
}

// --- project mark, unit tree, calculator ---

void TqdcNetProjectIdentifySet::BuildCommandText() {
  inherited::BuildCommandText();
  // The project name is sent in upper case whatever the caller gave; the Network text is left as
  // it is.
  CommandText = "net SET_PROJECT_IDENTIFY " + Network + " " + UpperCase(ProjectName);
}

void TqdcNetProjectIdentifySet::HandleResponseLine(const std::string& line,
                                                   const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyContainsAll(line, {"408", "Operation failed", "Can't find unit to set project name in"}))
    Fail(EQaldoErrorNoUnitToSetProjectName());
  else if (ReplyBeginsWith(line, "200 OK"))
    SetCompleted(true);
}

void TqdcTreeXML::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "TreeXML " + Network;
}

void TqdcTreeXML::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Completion does not return, so a closing line with code 347 still adds its text below. The
  // pieces are joined with nothing between them.
  if (response.IsFinal) SetCompleted(true);
  if (response.Code == 347) Xml += response.Message;
}

void TqdcCalculator::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "calculator test " + Network;
  TimeOut = CalculatorTimeOut;
}

void TqdcCalculator::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  std::string lower = LowerCase(line);
  // Cut from the line as sent before it is known which figure the line holds; the rules below use
  // it only where their label matches.
  std::string value = ReplyTextAfter(line, "=", -1);
  if (ReplyContains(lower, "syntax error")) Fail(EQaldoCommandError("Syntax Error"));
  if (ReplyContains(lower, "result:")) ResultText = ReplyTextAfter(line, ":");
  if (ReplyContains(lower, "consumption(ma)")) ConsumptionMilliAmps = LenientNumber(value);
  if (ReplyContains(lower, "supply(ma)")) SupplyMilliAmps = LenientNumber(value);
  if (ReplyContains(lower, "impedance(ohms)"))
    Impedance = ReplyContains(line, "Inifinity") ? 0 : DotTextToFloatDef(value, 0);
  // "units_not_calculated" does not contain "units_calculated", so the two rules cannot take each
  // other's line.
  if (ReplyContains(lower, "units_calculated")) UnitsCalculated = LenientNumber(value);
  if (ReplyContains(lower, "units_not_calculated")) UnitsNotCalculated = LenientNumber(value);
  if (response.IsFinal) SetCompleted(true);
  if (ReplyBeginsWith(line, "408")) Fail(EQaldoCommandError("Calculator Failed"));
}
