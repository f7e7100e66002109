// The commands a communicator runs itself: the ping and the API version report.
#pragma once

#include <map>
#include <string>

#include "qaldo/TQaldoCommand.h"

class TqdcNoop : public TQaldoCoreCommand {
  KEL_CLASS(TqdcNoop, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};

struct TQaldoApiVersion {
  std::string Category;
  int32_t Major = 0;
  int32_t Minor = 0;
  std::string Text() const { return std::to_string(Major) + "." + std::to_string(Minor); }
};

class TqdcAPIver : public TQaldoCoreCommand {
  KEL_CLASS(TqdcAPIver, TQaldoCoreCommand)
 public:
  static constexpr uint32_t ApiVerTimeOut = 2000;
  explicit TqdcAPIver(TQaldoCommunicator* communicator);

  // Keyed by the upper-case category; the first report of a category counts.
  std::map<std::string, TQaldoApiVersion> Versions;

  uint8_t Execute() override;
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
  // The reported version of the category (any case), or nullptr.
  const TQaldoApiVersion* GetApiVersion(const std::string& category) const;
};

std::string QaldoUpperCase(std::string text);
