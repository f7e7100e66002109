#include "qaldo/commands/TqdcGet.h"

#include <algorithm>
#include <cctype>

namespace {
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
}  // namespace

void TqdcGet::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "get " + Target + " " + Parameter;
}

void TqdcGet::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  RestartTimeOutClock();
  if (LineStartsWith(line, "300 ")) {
    SetCompleted(true);
  } else {
    if (Contains(Lower(line), Lower("Parameter " + Parameter + " not found").c_str()))
      Fail(EqdcGetParameterNotFound());
    if (Contains(line, "Network not found")) Fail(EqdcGetNetworkNotFound());
    if (Contains(line, "Unit not found")) Fail(EqdcGetUnitNotFound());
    if (Contains(Value, "Operation not supported by:")) Fail(EqdcGetParameterNotFound());
    if (Contains(line, "Bad application address")) Fail(EqdcGetApplicationNotFound());
    if (Contains(line, "Syntax Error")) Fail(EqdcGetSyntaxError());
    if (Contains(line, "Bad object")) Fail(EqdcGetBadObject());
  }
  if (!Parameter.empty() && line.find(Parameter) != std::string::npos) {
    size_t eq = line.find('=');
    Value = Trim(line.substr(eq == std::string::npos ? 0 : eq + 1, 255));
  }
}
