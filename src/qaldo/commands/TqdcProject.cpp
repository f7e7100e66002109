/*
 * Builds the text commands that manage projects on the Qaldo server and turns the reply lines into
 * a completion, a result code or a failure. A command's BuildCommandText puts the project name
 * into CommandText, in most cases with a time limit. Its HandleResponseLine then passes a reply
 * line to the inherited handler first and applies its own text or code tests after that.
 * ProjectName, and NewName where a second name is sent, must be set before the text is built. Two
 * free functions execute a whole command: one adds the server's reply to a save error, the other
 * reduces a transform to true or false.
 */
#include "qaldo/commands/TqdcProject.h"

#include <cstdint>
#include <string>

#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/commands/QaldoReplyRules.h"

namespace {
// These limits go through BuildProjectText; load and transform bring their own instead.
constexpr uint32_t ShortTimeOut = 1000;
constexpr uint32_t UseTimeOut = 8000;
constexpr uint32_t SaveTimeOut = 5000;
}  // namespace

// Looks for the phrase anywhere in the line. The handlers here ignore the returned flag and go on
// to their other tests, so those tests must not match a syntax error line.
bool TqdcProjectCommand::FailOnSyntaxError(const std::string& line) {
  if (!ReplyContainsAnyCase(line, "syntax error")) return false;
  Fail(EQaldoCommandError("Syntax Error"));
  ResultCode = qrcError;
  return true;
}

// Matches only at the start of the line, so a "200 OK" further along does not complete the
// command. ResultCode is set before completion so that it is already valid once the command counts
// as completed.
bool TqdcProjectCommand::CompleteOnOk(const std::string& line) {
  if (!ReplyBeginsWith(line, "200 OK")) return false;
  ResultCode = qrcDone;
  SetCompleted(true);
  return true;
}

// With words "project use" and ProjectName "HOME" this gives "project use HOME" and a TimeOut of
// 8000. It assigns CommandText afresh, so extra arguments must be appended after the call.
void TqdcProjectCommand::BuildProjectText(const std::string& words, uint32_t timeOut) {
  TQaldoCommand::BuildCommandText();
  CommandText = words + " " + ProjectName;
  TimeOut = timeOut;
}

// --- use, new, rename, copy ---

void TqdcProjectUse::BuildCommandText() { BuildProjectText("project use", UseTimeOut); }

void TqdcProjectUse::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  FailOnSyntaxError(line);
  // Recorded only on acceptance, and before CompleteOnOk, so the communicator already names the
  // new project when the command completes.
  if (ReplyBeginsWith(line, "200 OK")) Communicator->CurrentProject = ProjectName;
  CompleteOnOk(line);
}

void TqdcProjectNew::BuildCommandText() { BuildProjectText("project new", ShortTimeOut); }

void TqdcProjectNew::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  FailOnSyntaxError(line);
  // An existing project ends the command as completed, not failed; callers must read qrcExists in
  // ResultCode to tell it from a newly made one.
  if (ReplyContainsAnyCase(line, "already exists")) {
    ResultCode = qrcExists;
    SetCompleted(true);
  }
  CompleteOnOk(line);
}

void TqdcProjectRename::BuildCommandText() {
  BuildProjectText("project rename", ShortTimeOut);
  // The old name comes first, then the new: "project rename HOME HOUSE".
  CommandText += " " + NewName;
}

void TqdcProjectCopy::BuildCommandText() {
  BuildProjectText("project copy", ShortTimeOut);
  CommandText += " " + NewName;
}

// --- save ---

void TqdcProjectSave::BuildCommandText() { BuildProjectText("project save", SaveTimeOut); }

void TqdcProjectSave::HandleResponseLine(const std::string& line,
                                         const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  std::string refused;
  // Decides on the parsed code, not the text. Known refusals set qrcError, while the default
  // branch leaves ResultCode alone; ExecuteTellingReply relies on that difference.
  switch (response.Code) {
    case 200:
      ResultCode = qrcDone;
      SetCompleted(true);
      return;
    case 401: refused = "Unable to save project. Bad Object or Device ID."; break;
    // The one refusal that passes on the server's own message.
    case 408: refused = "Unable to save project. " + response.Message; break;
    case 420: refused = "Unable to save project. Access Denied."; break;
    case 466: refused = "Unable to save project."; break;
    default: Fail(EQaldoCommandError("Unexpected response from Qaldo Server")); return;
  }
  Fail(EQaldoCommandError(refused));
  ResultCode = qrcError;
}

// Executes the save and, for a reply outside the known codes, rethrows the error with the last
// reply's reason appended, as in "Unexpected response from Qaldo Server: " and the reason. Known
// refusals pass unchanged, as does an error with no reply, where Replies.back() would be
// undefined.
uint8_t ExecuteTellingReply(TqdcProjectSave& save) {
  try {
    return save.Execute();
  } catch (const EQaldoCommandTimeOut&) {
    // Caught ahead of the general handler so that a timeout keeps its type and gets no reply text.
    throw;
  } catch (const EQaldoCommandError& e) {
    // Only a refusal the rules know says why; any other reply is the gateway's word on it.
    if (save.ResultCode == qrcError || save.Replies.empty()) throw;
    throw EQaldoCommandError(e.Message + ": " + ReasonInSentence(save.Replies.back()));
  }
}

// --- start, close, stop, delete ---

void TqdcProjectStart::BuildCommandText() { BuildProjectText("project start", ShortTimeOut); }

void TqdcProjectStart::HandleResponseLine(const std::string& line,
                                          const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // A project that is open already counts as started.
  if (ReplyContainsAnyCase(line, "project not closed")) {
    ResultCode = qrcDone;
    SetCompleted(true);
    // Returning here keeps a line that also begins with 408 from being reported as a failed start.
    return;
  }
  if (ReplyBeginsWith(line, "408")) Fail(EQaldoProjectFailedToStart());
  CompleteOnOk(line);
}

void TqdcProjectClose::BuildCommandText() { BuildProjectText("project close", ShortTimeOut); }

void TqdcProjectClose::HandleResponseLine(const std::string& line,
                                          const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // All three parts must be present; a 408 with another reason is not reported as a missing
  // project here.
  if (ReplyContainsAll(line, {"408", "Operation failed", "Project not found"})) {
    Fail(EQaldoCommandError("Project not found"));
    ResultCode = qrcError;
  }
  FailOnSyntaxError(line);
  CompleteOnOk(line);
}

void TqdcProjectStop::BuildCommandText() { BuildProjectText("project stop", ShortTimeOut); }

void TqdcProjectStop::HandleResponseLine(const std::string& line,
                                         const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // A project that is not open already counts as stopped.
  if (ReplyContainsAnyCase(line, "project not open")) {
    ResultCode = qrcDone;
    SetCompleted(true);
  }
}

void TqdcProjectDelete::BuildCommandText() { BuildProjectText("project delete", ShortTimeOut); }

void TqdcProjectDelete::HandleResponseLine(const std::string& line,
                                           const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  FailOnSyntaxError(line);
  CompleteOnOk(line);
}

// --- load ---

TqdcProjectLoad::TqdcProjectLoad(TQaldoCommunicator* communicator)
    : TqdcProjectCommand(communicator) {
  // Set once at construction, and BuildCommandText avoids BuildProjectText, which would assign
  // TimeOut again.
  TimeOut = LoadTimeOut;
}

void TqdcProjectLoad::BuildCommandText() {
  TQaldoCommand::BuildCommandText();
  CommandText = "project load " + ProjectName;
}

void TqdcProjectLoad::HandleResponseLine(const std::string& line,
                                         const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  FailOnSyntaxError(line);
  CompleteOnOk(line);
  if (ReplyContainsAnyCase(line, "project load failed"))
    Fail(EProjectFailedToLoad("Project Failed to Load"));
  // Has its own exception type carrying the project name, so a caller can tell a needed upgrade
  // from a failed load.
  if (ReplyContainsAnyCase(line, "perform a transform project"))
    Fail(ETransformProjectRequired("Project must be upgraded before it can be used", ProjectName));
}

// --- dir ---

void TqdcProjectDir::BuildCommandText() {
  TQaldoCommand::BuildCommandText();
  CommandText = "project dir";
}

void TqdcProjectDir::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  FailOnSyntaxError(line);
  if (ReplyContainsAll(line, {"408", "Operation failed", "Not a directory"}))
    Fail(EqdcProjectDirNotFound());
  // "123-" marks an entry with more to follow and "123 " the last one, which also carries a
  // project and so is added before completing.
  if (ReplyBeginsWith(line, "123-")) Projects.push_back(ReplyTextAfter(line, "="));
  if (ReplyBeginsWith(line, "123 ")) {
    Projects.push_back(ReplyTextAfter(line, "="));
    ResultCode = qrcDone;
    SetCompleted(true);
  }
  // An empty list is a normal completion: Projects gains nothing and ResultCode is left as it was.
  if (ReplyBeginsWith(line, "124 no projects")) SetCompleted(true);
}

// --- transform ---

void TqdcTransform::BuildCommandText() {
  TQaldoCommand::BuildCommandText();
  // With TestOnly set, project "HOME" gives "transform project --test HOME".
  CommandText = "transform project " + std::string(TestOnly ? "--test " : "") + ProjectName;
  TimeOut = TransformTimeOut;
}

void TqdcTransform::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // The codes are looked for anywhere in the text, as the server's clients always have.
  if (ReplyContainsAll(line, {"401", "Bad object"}) || ReplyContains(line, "Operation failed") ||
      ReplyContains(line, "402") || ReplyContains(line, "405")) {
    Fail(EErrorTransformFailed());
  } else if (ReplyContainsAll(line, {"420", "Access denied", "Insufficient access level"})) {
    Fail(EQaldoCommandError("Insufficient access"));
  } else if (ReplyContainsAll(line, {"199", "DBVersions match"})) {
    // Matching versions complete the command with nothing to transform, so callers need
    // Transformed to tell this from the next case. A plain 200 OK completes without touching the
    // flag.
    Transformed = false;
    SetCompleted(true);
  } else if (ReplyContainsAll(line, {"199", "Transform from"})) {
    Transformed = true;
    SetCompleted(true);
  } else if (ReplyContainsAll(line, {"200", "OK"})) {
    SetCompleted(true);
  }
}

// True means the command completed, which includes versions that already matched. A timeout gives
// false, while other exceptions reach the caller.
bool TransformProject(const std::string& projectName, TQaldoCommunicator* communicator) {
  TOwned<TqdcTransform> transform(New<TqdcTransform>(communicator));
  transform->ProjectName = projectName;
  try {
    return transform->Execute() == TQaldoCommand::erCompleted;
  } catch (const EQaldoCommandTimeOut&) {
    return false;
  }
}

// --- Mark ---

void TqdcMark::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "Mark";
}

void TqdcMark::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Only a syntax refusal is handled here; other replies are left to the inherited handler.
  if (ReplyBeginsWith(line, "400 Syntax")) Fail(EQaldoFailedToCancelLock());
}
