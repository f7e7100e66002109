// Database commands on the server's tag database of the project in use: objects addressed
// by path or by "!" and their OID, holding named values.
#pragma once

#include <cstdint>
#include <string>

#include "qaldo/TQaldoCommand.h"

class TqdcDBGet : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDBGet, TQaldoCoreCommand)
 public:
  static constexpr uint32_t GetTimeOut = 8000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Path;
  std::string Value;
  uint8_t ResultCode = qrcNone;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcDBAdd : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDBAdd, TQaldoCoreCommand)
 public:
  static constexpr uint32_t AddTimeOut = 18000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Path;
  std::string Item;
  std::string NewOid;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcDBSet : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDBSet, TQaldoCoreCommand)
 public:
  static constexpr uint32_t ValueTimeOut = 28000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Path;
  std::string Value;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcDBDelete : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDBDelete, TQaldoCoreCommand)
 public:
  static constexpr uint32_t DeleteTimeOut = 8000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Path;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcDBSave : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDBSave, TQaldoCoreCommand)
 public:
  static constexpr uint32_t SaveTimeOut = 1000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcDBGetXML : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDBGetXML, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Path;
  std::string Xml;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcDBCopy : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDBCopy, TQaldoCoreCommand)
 public:
  static constexpr uint32_t CopyTimeOut = 8000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Source;
  std::string Destination;
  std::string NewOid;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

class TqdcDBRenameNet : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDBRenameNet, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string OldName;
  std::string NewName;
  void SetOldName(const std::string& name) { OldName = name; }
  void SetNewName(const std::string& name) { NewName = name; }
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};
