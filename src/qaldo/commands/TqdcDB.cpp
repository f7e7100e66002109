/*
 * Writes the database commands as lines for the gateway and reads from the replies how each one
 * ended. BuildCommandText makes the line from fields the caller has set before; HandleResponseLine
 * takes one reply line at a time, passes it to the inherited handler first, and then ends the
 * command with SetCompleted or Fail where a rule fits. Some handlers go by the words of the line,
 * others by the parsed code and by whether the line is final.
 */
#include "qaldo/commands/TqdcDB.h"

#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/commands/QaldoReplyRules.h"

void TqdcDBGet::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "dbget " + Path;
  TimeOut = GetTimeOut;
}

void TqdcDBGet::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Returns at once because the value is free text: "342 //P/Name=syntax error" is a good answer
  // that the tests below would take for a failure. The value is cut to ReplyTextAfter's default of
  // 255 characters.
  if (ReplyBeginsWith(line, "342")) {
    Value = Trim(ReplyTextAfter(line, "="));
    SetCompleted(true);
    ResultCode = qrcDone;
    return;
  }
  if (IsSyntaxError(line)) {
    Fail(EQaldoCommandError("Syntax Error"));
    ResultCode = qrcError;
  }
  // This reply and the next share the code 401, so the words decide; qrcNull lets a caller tell a
  // null object from a missing element.
  if (ReplyContainsAll(line, {"401", "Bad object", "Object is null"})) {
    Fail(EQaldoCommandError("Object is null"));
    ResultCode = qrcNull;
  }
  if (ReplyContainsAll(line, {"401", "Bad object", "Element", "not found."})) {
    Fail(EQaldoCommandError("Element Not Found"));
    ResultCode = qrcError;
  }
}

void TqdcDBAdd::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "DBAdd " + Path + " " + Item;
  TimeOut = AddTimeOut;
}

void TqdcDBAdd::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (IsSyntaxError(line)) Fail(EQaldoCommandError("Syntax Error"));
  if (ReplyContainsAll(line, {"401", "Bad object or device ID", "Object is null"}))
    Fail(EQaldoCommandError("Object is null"));
  if (ReplyContainsAll(line, {"301", "="})) {
    NewOid = Trim(ReplyTextAfter(line, "="));
    SetCompleted(true);
  }
  // A plain "200 OK" completes the add without an OID (a folder is named by its owner's
  // path); whether the caller can do without one is the caller's to judge.
  if (ReplyContainsAll(line, {"200", "OK"})) {
    // The test for "OID=" is needed: without the marker ReplyTextAfter copies from index 3, and a
    // plain "200 OK" would give the OID "OK".
    NewOid = ReplyContains(line, "OID=") ? Trim(ReplyTextAfter(line, "OID=")) : std::string();
    SetCompleted(true);
  }
}

void TqdcDBSet::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "dbset " + Path + " " + Value;
  TimeOut = ValueTimeOut;
}

void TqdcDBSet::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  switch (response.Code) {
    case 200:
    case 401: SetCompleted(true); break;
    case 400: Fail(EQaldoCommandError("Syntax Error")); break;
    case 440: Fail(EQaldoCommandError("No project to perform this operation on")); break;
    case 446: Fail(EQaldoCommandError("Invalid Attribute")); break;
    // A refusal ends the write at once: waited out, it would read as a server that never
    // answered. An address is refused where another object holds it. A continuation line
    // refuses nothing: the final line says how the write ended.
    case 408:
      if (!response.IsFinal) break;
      // "408 Operation failed: Address 5 in use" fails with the words "Address 5 in use", under an
      // exception type of its own that a caller can catch apart. Both parts are matched with case.
      if (ReplyContainsAll(line, {"Address", "in use"}))
        Fail(EQaldoAddressInUse(RefusalReason(response.Message)));
      else
        Fail(EQaldoCommandError(RefusalReason(response.Message)));
      break;
    default: break;
  }
}

void TqdcDBDelete::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "DBDelete " + Path;
  TimeOut = DeleteTimeOut;
}

void TqdcDBDelete::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (IsSyntaxError(line)) Fail(EQaldoCommandError("Syntax Error"));
  if (ReplyContainsAll(line, {"401", "Bad object", "not found"}))
    Fail(EQaldoCommandError("Element not found"));
  if (ReplyBeginsWith(line, "200")) SetCompleted(true);
  // A refused delete is read at once, not waited out: the object stays.
  if (response.Code == 408 && response.IsFinal)
    Fail(EQaldoCommandError(RefusalReason(response.Message)));
}

void TqdcDBSave::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "dbSave";
  TimeOut = SaveTimeOut;
}

void TqdcDBSave::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Any code but 200 fails the save, even on a continuation line; one without a message of its own
  // keeps the gateway's words through UnknownReply.
  if (response.Code == 440)
    Fail(EQaldoCommandError("There is no tag database to perform this operation on"));
  else if (response.Code == 441)
    Fail(EQaldoCommandError("Could not save database (Validation Error)"));
  else if (response.Code != 200)
    Fail(UnknownReply(line));
  if (response.IsFinal) SetCompleted(true);
}

void TqdcDBGetXML::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "dbgetxml " + Path;
  // Reply pieces are appended, so building the command again has to start from an empty text.
  Xml.clear();
}

void TqdcDBGetXML::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (response.IsFinal) SetCompleted(true);
  // The 347 lines are joined with no separator: "ab" and then "cd" give "abcd". A reply without
  // such a line leaves Xml empty.
  if (response.Code == 347) Xml += response.Message;
}

void TqdcDBCopy::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "dbcopy " + Source + " " + Destination;
  TimeOut = CopyTimeOut;
}

void TqdcDBCopy::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Each reply line restarts the clock, so CopyTimeOut limits the silence between lines and not
  // the length of the whole copy.
  RestartTimeOutClock();
  if (ReplyContainsAll(line, {"408", "Operation failed"}))
    Fail(EQaldoDBCopyFailed(ReplyTextAfter(line, "Operation failed:")));
  if (ReplyContainsAll(line, {"401", "Bad object"})) Fail(EQaldoCommandError("Unit not found"));
  if (ReplyContainsAll(line, {"400", "Syntax Error"})) Fail(EQaldoCommandError("Syntax Error"));
  if (ReplyBeginsWith(line, "200")) SetCompleted(true);
  if (ReplyBeginsWith(line, "301")) {
    NewOid = ReplyTextAfter(line, "OID=");
    SetCompleted(true);
  }
}

void TqdcDBRenameNet::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "dbrenamenet " + OldName + " " + NewName;
}

void TqdcDBRenameNet::HandleResponseLine(const std::string& line,
                                         const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Only success is recognised here, anywhere in the line; other replies are left to the inherited
  // handler.
  if (ReplyContainsAnyCase(line, "200 ok")) SetCompleted(true);
}
