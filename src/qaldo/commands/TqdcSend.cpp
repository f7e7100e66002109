/*
 * Builds two messages to one unit for the server's send command and picks the unit's answer out of
 * the replies. Each command sets its text and time-out, then sees the reply one line at a time. A
 * line that carries the answer is stored from behind "Response=" to its end and completes the
 * command; matched or not, the line then goes on to the base class. An identify answer can
 * afterwards be read byte by byte.
 */
#include "qaldo/commands/TqdcSend.h"

#include <fmt/format.h>

#include "qaldo/commands/QaldoReplyRules.h"

namespace {

// "send <network> \06" and the unit's address in two upper-case hexadecimal digits.
std::string UnitMessagePrefix(const std::string& target, uint8_t unitAddress) {
  return fmt::format("send {} \\06{:02X}", target, unitAddress);
}

// The unit's answer: a line with "300" and "Response=" holds it in the rest of the line.
bool TakeUnitResponse(const std::string& line, std::string& response) {
  if (!ReplyContainsAll(line, {"300", "Response="})) return false;
  response = line.substr(line.find("Response=") + 9);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void TqdcSendCALIdentify::BuildCommandText() {
  inherited::BuildCommandText();
  // Target "254", unit 5 and parameter 1 give "send 254 \0605002101".
  CommandText = UnitMessagePrefix(Target, UnitAddress) + fmt::format("0021{:02X}", Parameter);
  TimeOut = SendTimeOut;
}

void TqdcSendCALIdentify::HandleResponseLine(const std::string& line,
                                             const TCommandResponse& response) {
  if (TakeUnitResponse(line, Response)) SetCompleted(true);
  inherited::HandleResponseLine(line, response);
}

int32_t TqdcSendCALIdentify::GetResponseByte(int n) const {
  // With "0A1F", n = 1 reads "1F" and gives 31, while n = 2 gives 0; a single digit left at the
  // end counts as past the end.
  const size_t at = static_cast<size_t>(n) * 2;
  if (n < 0 || at + 2 > Response.size()) return 0;
  const int high = HexDigit(Response[at]);
  const int low = HexDigit(Response[at + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

void TqdcSendRaw::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = UnitMessagePrefix(Target, UnitAddress) + Payload;
  TimeOut = SendTimeOut;
}

void TqdcSendRaw::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  if (TakeUnitResponse(line, Response)) SetCompleted(true);
  inherited::HandleResponseLine(line, response);
}
