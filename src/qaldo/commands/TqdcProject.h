// Project commands: the server keeps Zarn projects by name and creates, saves, loads, starts,
// stops, closes, renames, copies, deletes, lists and upgrades them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qaldo/TQaldoCommand.h"

KEL_EXCEPTION(EProjectFailedToLoad, Exception)
KEL_EXCEPTION(EErrorTransformFailed, Exception)
KEL_EXCEPTION(EqdcProjectDir, EQaldoCommandError)
KEL_EXCEPTION(EqdcProjectDirNotFound, EqdcProjectDir)

// The project must be upgraded ("transform project") before the server loads it.
class ETransformProjectRequired : public Exception {
  KEL_CLASS(ETransformProjectRequired, Exception)
 public:
  ETransformProjectRequired() = default;
  ETransformProjectRequired(std::string message, std::string projectName)
      : Exception(std::move(message)), ProjectName(std::move(projectName)) {}
  std::string ProjectName;
};

// The fields the project commands share: the project and the verdict.
class TqdcProjectCommand : public TQaldoCoreCommand {
  KEL_CLASS(TqdcProjectCommand, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string ProjectName;
  uint8_t ResultCode = qrcNone;

 protected:
  // "syntax error" in any case: fails "Syntax Error", result 2. True when it did.
  bool FailOnSyntaxError(const std::string& line);
  // "200 OK" at the start: result 1, completes. True when it did.
  bool CompleteOnOk(const std::string& line);
  // The text of the project commands: the words, a blank and the project.
  void BuildProjectText(const std::string& words, uint32_t timeOut);
};

class TqdcProjectUse : public TqdcProjectCommand {
  KEL_CLASS(TqdcProjectUse, TqdcProjectCommand)
 public:
  using TqdcProjectCommand::TqdcProjectCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// New, rename and copy: a target that exists already ends the command with result 3.
class TqdcProjectNew : public TqdcProjectCommand {
  KEL_CLASS(TqdcProjectNew, TqdcProjectCommand)
 public:
  using TqdcProjectCommand::TqdcProjectCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcProjectRename : public TqdcProjectNew {
  KEL_CLASS(TqdcProjectRename, TqdcProjectNew)
 public:
  using TqdcProjectNew::TqdcProjectNew;
  std::string NewName;
  void BuildCommandText() override;
};

class TqdcProjectCopy : public TqdcProjectNew {
  KEL_CLASS(TqdcProjectCopy, TqdcProjectNew)
 public:
  using TqdcProjectNew::TqdcProjectNew;
  std::string NewName;
  void BuildCommandText() override;
};

class TqdcProjectSave : public TqdcProjectCommand {
  KEL_CLASS(TqdcProjectSave, TqdcProjectCommand)
 public:
  using TqdcProjectCommand::TqdcProjectCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};
// Runs the save as Execute does; a reply its rules do not know fails with the gateway's own
// words after the command's ("Unexpected response from Qaldo Server: 400 Syntax Error").
uint8_t ExecuteTellingReply(TqdcProjectSave& save);

class TqdcProjectStart : public TqdcProjectCommand {
  KEL_CLASS(TqdcProjectStart, TqdcProjectCommand)
 public:
  using TqdcProjectCommand::TqdcProjectCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Stop and close: a project the server does not know fails "Project not found".
class TqdcProjectClose : public TqdcProjectCommand {
  KEL_CLASS(TqdcProjectClose, TqdcProjectCommand)
 public:
  using TqdcProjectCommand::TqdcProjectCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcProjectStop : public TqdcProjectClose {
  KEL_CLASS(TqdcProjectStop, TqdcProjectClose)
 public:
  using TqdcProjectClose::TqdcProjectClose;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcProjectDelete : public TqdcProjectCommand {
  KEL_CLASS(TqdcProjectDelete, TqdcProjectCommand)
 public:
  using TqdcProjectCommand::TqdcProjectCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcProjectLoad : public TqdcProjectCommand {
  KEL_CLASS(TqdcProjectLoad, TqdcProjectCommand)
 public:
  static constexpr uint32_t LoadTimeOut = 8000;
  explicit TqdcProjectLoad(TQaldoCommunicator* communicator);
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcProjectDir : public TqdcProjectCommand {
  KEL_CLASS(TqdcProjectDir, TqdcProjectCommand)
 public:
  using TqdcProjectCommand::TqdcProjectCommand;
  std::vector<std::string> Projects;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcTransform : public TqdcProjectCommand {
  KEL_CLASS(TqdcTransform, TqdcProjectCommand)
 public:
  static constexpr uint32_t TransformTimeOut = 120000;
  using TqdcProjectCommand::TqdcProjectCommand;
  bool TestOnly = false;
  bool Transformed = false;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// A command no reply completes: it exists to exercise the time-out.
class TqdcMark : public TQaldoCoreCommand {
  KEL_CLASS(TqdcMark, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

// Upgrades the project on the server: true when done, false when the server did not answer
// in time; other failures pass.
bool TransformProject(const std::string& projectName, TQaldoCommunicator* communicator);
