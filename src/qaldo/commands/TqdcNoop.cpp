/*
 * Answers two small questions: whether the server replies at all, and which API versions it
 * reports. TqdcAPIver empties Versions on each Execute, adds one entry per reply line, and
 * GetApiVersion looks them up. Both storing and looking up go through QaldoUpperCase, so the keys
 * agree whatever case the caller uses.
 */
#include "qaldo/commands/TqdcNoop.h"

#include <algorithm>
#include <cctype>

std::string QaldoUpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

void TqdcNoop::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "noop";
}

void TqdcNoop::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (LineStartsWith(line, "200 OK")) SetCompleted(true);
}

TqdcAPIver::TqdcAPIver(TQaldoCommunicator* communicator) : TQaldoCoreCommand(communicator) {
  TimeOut = ApiVerTimeOut;
}

uint8_t TqdcAPIver::Execute() {
  Versions.clear();
  return inherited::Execute();
}

void TqdcAPIver::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "apiver";
}

namespace {
bool AllDigits(const std::string& s) {
  // Turns away signs, blanks and empty text, so "2.1.3" fails on its minor part "1.3".
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}
}  // namespace

void TqdcAPIver::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  // Also sets completion back to false on lines that are not final.
  SetCompleted(response.IsFinal);
  switch (response.Code) {
    case 138: {
      const std::string& m = response.Message;
      size_t eq = m.find('=');
      if (eq == std::string::npos) return;
      std::string version = m.substr(eq + 1);
      size_t dot = version.find('.');
      if (dot == std::string::npos) return;
      std::string major = version.substr(0, dot), minor = version.substr(dot + 1);
      if (!AllDigits(major) || !AllDigits(minor)) return;
      TQaldoApiVersion v{m.substr(0, eq), 0, 0};
      // Digits alone may still overflow an int32_t; such a line is passed over without failing the
      // command.
      if (!TryReadInt32(major, v.Major) || !TryReadInt32(minor, v.Minor)) return;
      // emplace leaves an existing key alone, which is what keeps the first report.
      Versions.emplace(QaldoUpperCase(v.Category), v);
      break;
    }
    case 400: Fail(EQaldoCommandError("Syntax Error")); break;
    default: Fail(EQaldoCommandError("Unexpected response from Qaldo: " + response.Text)); break;
  }
}

const TQaldoApiVersion* TqdcAPIver::GetApiVersion(const std::string& category) const {
  auto it = Versions.find(QaldoUpperCase(category));
  return it == Versions.end() ? nullptr : &it->second;
}
