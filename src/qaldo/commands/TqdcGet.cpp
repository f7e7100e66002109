#include "qaldo/commands/TqdcGet.h"

#include <fmt/format.h>

#include "kel_common/Kel_Strings.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/commands/QaldoReplyRules.h"

// --- get ---

void TqdcGet::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "get " + Target + " " + Parameter;
}

void TqdcGet::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  RestartTimeOutClock();
  if (ReplyBeginsWith(line, "300 ")) {
    SetCompleted(true);
  } else {
    if (ReplyContainsAnyCase(line, "Parameter " + Parameter + " not found"))
      Fail(EqdcGetParameterNotFound());
    if (ReplyContains(line, "Network not found")) Fail(EqdcGetNetworkNotFound());
    if (ReplyContains(line, "Unit not found")) Fail(EqdcGetUnitNotFound());
    if (ReplyContains(Value, "Operation not supported by:")) Fail(EqdcGetParameterNotFound());
    if (ReplyContains(line, "Bad application address")) Fail(EqdcGetApplicationNotFound());
    if (ReplyContains(line, "Syntax Error")) Fail(EqdcGetSyntaxError());
    if (ReplyContains(line, "Bad object")) Fail(EqdcGetBadObject());
  }
  if (!Parameter.empty() && ReplyContains(line, Parameter)) Value = Trim(ReplyTextAfter(line, "="));
}

// --- the queries made by class ---

TOwned<TqdcGetCustom> TqdcGetCustom::Create(TClass cls, TQaldoCommunicator* communicator) {
  KEL_ASSERT(cls && cls->InheritsFrom(TqdcGetCustom::StaticClass()),
             "Not a custom get command class");
  TOwned<TqdcGetCustom> command(static_cast<TqdcGetCustom*>(cls->Create()));
  command->Communicator = communicator;
  return command;
}

void TqdcGetCustom::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "408"))
    Fail(EqdcGetCustomRefused(
        "No Catalog Available",
        RefusalReason(response.Message.empty() ? response.Text : response.Message)));
  else
    SetCompleted(true);
}

std::string GatewayReason(const std::exception& failure) {
  if (const auto* refused = dynamic_cast<const EqdcGetCustomRefused*>(&failure))
    return refused->Reason;
  return failure.what();
}

std::string TqdcGetCustom::JoinedReplies() const { return Trim(RepliesText()); }

void TqdcGetVoltage::BuildCommandText() {
  TQaldoCommand::BuildCommandText();
  CommandText = "get " + Target + "  NetVoltage";
}

bool TqdcGetVoltage::HasReading() const { return JoinedReplies().find('=') != std::string::npos; }

double TqdcGetVoltage::GetVoltage() const {
  std::string text = JoinedReplies();
  if (!HasReading()) return -1;
  return DotTextToFloatDef(ReplyTextAfter(text, "=", 20), 0);
}

void TqdcGetParameterActive::BuildCommandText() {
  TQaldoCommand::BuildCommandText();
  CommandText = "get " + Target + " " + GetParameterName();
}

bool TqdcGetParameterActive::IsActive() const {
  std::string text = JoinedReplies();
  if (text.find('=') == std::string::npos) return false;
  return UpperCase(ReplyTextAfter(text, "=", 20)) == "YES";
}

bool TqdcGetParameterActive::ParameterExists() const {
  return !ReplyContainsAnyCase(RepliesText(), "Parameter " + GetParameterName() + " not found");
}

bool QueryParameterActive(TClass queryClass, TQaldoCommunicator* communicator,
                          const std::string& unitPath, bool& exists) {
  exists = false;
  TOwned<TqdcGetCustom> command = TqdcGetCustom::Create(queryClass, communicator);
  auto* query = dynamic_cast<TqdcGetParameterActive*>(command.get());
  KEL_ASSERT(query, "Not a flag query class");
  query->Target = unitPath;
  try {
    query->Execute();
  } catch (const EQaldoCommandTimeOut&) {
    return false;
  } catch (const EqdcGetBadObject&) {
    return false;
  } catch (const EqdcGetUnitNotFound&) {
    return false;
  }
  exists = query->ParameterExists();
  return exists && query->IsActive();
}

bool QueryParameterActive(TClass queryClass, TQaldoObject* unit, bool& exists) {
  return QueryParameterActive(queryClass, unit->GetCommunicator(), unit->GetObjectPath(), exists);
}

#define QALDO_FLAG_QUERY_FUNCTION(Function, Cls)                                               \
  bool Function(TQaldoCommunicator* communicator, const std::string& unitPath, bool& exists) { \
    return QueryParameterActive(Cls::StaticClass(), communicator, unitPath, exists);           \
  }                                                                                            \
  bool Function(TQaldoObject* unit, bool& exists) {                                            \
    return QueryParameterActive(Cls::StaticClass(), unit, exists);                             \
  }
QALDO_FLAG_QUERY_FUNCTION(QueryLearnActive, TqdcGetLearnActive)
QALDO_FLAG_QUERY_FUNCTION(QueryGeneratingClock, TqdcGetClockGenActive)
QALDO_FLAG_QUERY_FUNCTION(QueryBurdenActive, TqdcGetBurdenActive)
QALDO_FLAG_QUERY_FUNCTION(QueryRestrikeTimingActive, TqdcGetRestrikeTimingActive)
QALDO_FLAG_QUERY_FUNCTION(QueryLocalToggleActive, TqdcGetLocalToggleActive)
QALDO_FLAG_QUERY_FUNCTION(QueryRemoteOnActive, TqdcGetRemoteOnActive)
QALDO_FLAG_QUERY_FUNCTION(QueryRemoteOffActive, TqdcGetRemoteOffActive)
QALDO_FLAG_QUERY_FUNCTION(QueryMainsPresent, TqdcGetMainsPresent)
#undef QALDO_FLAG_QUERY_FUNCTION

// --- get asterisk, getstatus ---

void TqdcGetAsterisk::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "get " + Target + "/* " + Parameter;
}

void TqdcGetAsterisk::HandleResponseLine(const std::string& line,
                                         const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "300 ") || ReplyBeginsWith(line, "402 ") ||
      ReplyContains(line, "Bad object"))
    SetCompleted(true);
}

void TqdcGetStatus::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = fmt::format("getstatus {}  ${:02X}", Unit, StatusIndex);
}

void TqdcGetStatus::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "200 OK") || ReplyBeginsWith(line, "300 ")) SetCompleted(true);
  if (ReplyBeginsWith(line, "522 ") ||
      (ReplyBeginsWith(line, "401 ") && ReplyContains(line, "Unit not found")))
    Fail(EQaldoGetStatusFail(line));
}

int TqdcGetStatus::GetStatusValue() const {
  if (Replies.empty()) return 0;
  std::string inBrackets = ReplyTextAfter(RepliesText(), "(", 200);
  return StrToInt(inBrackets.substr(0, inBrackets.find(')')));
}

// --- set, switching and triggering ---

void TqdcSet::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "set " + Target + " " + Value;
  TimeOut = ValueTimeOut;
}

void TqdcSet::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  if (ReplyContainsAllAnyCase(line, {"200", "ok"})) SetCompleted(true);
  inherited::HandleResponseLine(line, response);
}

void TqdcRampCustom::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "200 OK") || ReplyContainsAnyCase(line, "bad object") ||
      ReplyContainsAnyCase(line, "operation failed") ||
      ReplyContainsAnyCase(line, "method " + Method() + " not found") ||
      ReplyContainsAnyCase(line, "queued for sending"))
    SetCompleted(true);
}

void TqdcOn::BuildCommandText() {
  TQaldoCommand::BuildCommandText();
  CommandText = "on " + Group + ForceText();
}

void TqdcOff::BuildCommandText() {
  TQaldoCommand::BuildCommandText();
  CommandText = "off " + Group + ForceText();
}

void TqdcRamp::BuildCommandText() {
  TQaldoCommand::BuildCommandText();
  CommandText = fmt::format("ramp {} {} {}s{}", Group, Level, RampSeconds, ForceText());
}

void TqdcTriggerEvent::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "trigger event " + Group + " " + std::to_string(ActionSelector);
}

void TqdcTriggerEvent::HandleResponseLine(const std::string& line,
                                          const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "200 OK") || ReplyContainsAnyCase(line, "bad object") ||
      ReplyContainsAnyCase(line, "operation failed") ||
      ReplyContains(line, "Parameter out of range") ||
      ReplyContains(line, "Operation not supported by"))
    SetCompleted(true);
}

// --- labels ---

void TqdcApplicationLabel::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = Target + " LABEL " + LabelField1 + " " + LabelField2 + " " + LabelField3 + " " +
                LabelField4 + " " + (LabelField5.empty() ? std::string() : LabelField5 + " ") +
                LabelKind + " " + LabelText;
  // A dynamic label makes the server fetch its data first.
  if (LabelKind == "DYNAMIC") TimeOut = DynamicLabelTimeOut;
}

void TqdcApplicationLabel::HandleResponseLine(const std::string& line,
                                              const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "200 OK")) SetCompleted(true);
  if (ReplyContainsAll(line, {"400", "Syntax Error"}))
    Fail(EQaldoSyntaxError("Syntax Error" + ReplyTextAfter(line, "Syntax Error", -1)));
  if (ReplyContainsAll(line, {"408", "Operation failed", "System Exception"}) ||
      ReplyContainsAll(line, {"408", "Operation failed", "Send failed"}))
    Fail(EQaldoException("Operation Failed"));
  if (ReplyContainsAll(line, {"402", "Operation not supported"}))
    Fail(EQaldoException("Operation Not Supported"));
  if (ReplyContainsAnyCase(line, "bad object")) SetCompleted(true);
}

// --- port list, free text ---

void TqdcPortList::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "port list";
}

void TqdcPortList::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "125")) {
    std::string port = ReplyTextAfter(line, "=");
    // A port name with nothing after it is the whole text, not an empty entry.
    Ports.push_back(Trim(port.substr(0, port.find(' ', port.find_first_not_of(' ')))));
  }
  if (ReplyBeginsWith(line, "125 ") || ReplyContains(line, "no ports")) SetCompleted(true);
}

void TqdcGeneric::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = GenericText;
}

void TqdcGeneric::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  RestartTimeOutClock();
  if (OnReplyLine) OnReplyLine(line);
  if (line.size() > 3 && line[3] == ' ' && NumberBefore(line, " ") > 100)
    SetCompleted(true);
  else if (ReplyBeginsWith(line, "200 OK") || ReplyContains(line, "Done"))
    SetCompleted(true);
}
