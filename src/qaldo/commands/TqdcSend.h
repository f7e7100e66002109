// Messages to one unit through the server's "send" command: the identify query of a unit's
// module and a message of raw bytes. Only a final "300" line with "Response=" completes them;
// a unit that does not answer leaves them to time out.
#pragma once

#include <cstdint>
#include <string>

#include "qaldo/TQaldoCommand.h"

// "send <network> \06<unit>0021<parameter>": what the unit reports of one of its parts.
class TqdcSendCALIdentify : public TQaldoCoreCommand {
  KEL_CLASS(TqdcSendCALIdentify, TQaldoCoreCommand)
 public:
  static constexpr uint32_t SendTimeOut = 5000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Target;  // the network address in decimal
  uint8_t UnitAddress = 0;
  uint8_t Parameter = 0;
  std::string Response;

  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
  // Byte n (from 0) of the response, two hexadecimal digits each; 0 past its end, -1 when the
  // two characters are no hexadecimal number.
  int32_t GetResponseByte(int n) const;
};

// "send <network> \06<unit><payload>": the payload's hexadecimal digits as they stand.
class TqdcSendRaw : public TQaldoCoreCommand {
  KEL_CLASS(TqdcSendRaw, TQaldoCoreCommand)
 public:
  static constexpr uint32_t SendTimeOut = 5000;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string Target;
  uint8_t UnitAddress = 0;
  std::string Payload;
  std::string Response;

  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};
