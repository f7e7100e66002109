/*
 * Turns tag-database OIDs into numbers and a kind, and numbers back into paths. Parsing runs
 * through ParseOidNumbers, which first splits the text by its part letters, then converts the
 * numeric parts and last judges the kind; the path readers hand it the OID of the path and compare
 * the kind it returns. The builders go the other way, the longer paths extending the path of the
 * level above.
 */
#include "tagfacade/TagOid.h"

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshStudio.h"

namespace {

// Looks at the characters only, so "1.5" or "+" passes here and then raises in PartNumber, whereas
// "5x" fails here and is left unconverted without an exception.
bool IsNumberPart(const std::string& part) {
  if (part.empty()) return false;
  for (char c : part)
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
  return true;
}

// Decimal only: a part may not use the run time's hexadecimal forms.
int32_t PartNumber(const std::string& part) {
  size_t i = 0;
  if (part[0] == '+' || part[0] == '-') i = 1;
  bool digits = i < part.size();
  for (size_t k = i; k < part.size(); ++k)
    if (part[k] < '0' || part[k] > '9') digits = false;
  int value = 0;
  if (!digits || !TryStrToInt(part, value))
    throw EConvertError("'" + part + "' is not a valid integer value");
  return value;
}

}  // namespace

TTagOidKind ParseOidNumbers(const std::string& oid, TTagOidNumbers& numbers) {
  std::string parts[4];  // N, A, G, P
  std::string* selected = nullptr;
  for (char c : oid) {
    switch (c) {
      case 'N': selected = &parts[0]; break;
      case 'A': selected = &parts[1]; break;
      case 'G': selected = &parts[2]; break;
      case 'P': selected = &parts[3]; break;
      case ',': break;
      default:
        if (selected) selected->push_back(c);
    }
  }
  int32_t* targets[4] = {&numbers.Network, &numbers.Application, &numbers.Group, &numbers.Project};
  // Runs before the kind is decided, so numbers can be set even for an OID that ends as
  // tokInvalid: "N254,Ax" stores network 254 and is still invalid.
  for (int i = 0; i < 4; ++i)
    if (IsNumberPart(parts[i])) *targets[i] = PartNumber(parts[i]);
  // A project part decides the kind alone, whatever it holds and whatever stands beside it.
  if (!parts[3].empty()) return tokProject;
  if (!IsNumberPart(parts[0])) return tokInvalid;
  if (parts[1].empty()) return tokNetwork;
  if (!IsNumberPart(parts[1])) return tokInvalid;
  if (parts[2].empty()) return tokApplication;
  if (!IsNumberPart(parts[2])) return tokInvalid;
  return tokGroup;
}

TTagOidKind ParseTagOid(const std::string& oid) {
  TTagOidNumbers numbers;
  return ParseOidNumbers(oid, numbers);
}

bool NetworkNumberFromPath(const std::string& path, int32_t& network) {
  TTagOidNumbers numbers;
  TTagOidKind kind = ParseOidNumbers(OIDOfPath(path), numbers);
  // Relies on the order of TTagOidKind: an application or group OID also carries its network,
  // while a project or invalid one leaves the caller's variable untouched.
  if (kind < tokNetwork) return false;
  network = numbers.Network;
  return true;
}

bool ApplicationNumberFromPath(const std::string& path, int32_t& application) {
  TTagOidNumbers numbers;
  TTagOidKind kind = ParseOidNumbers(OIDOfPath(path), numbers);
  if (kind < tokApplication) return false;
  application = numbers.Application;
  return true;
}

bool GroupNumberFromPath(const std::string& path, int32_t& group) {
  TTagOidNumbers numbers;
  if (ParseOidNumbers(OIDOfPath(path), numbers) != tokGroup) return false;
  group = numbers.Group;
  return true;
}

std::string BuildNetworkPath(int32_t network) {
  KEL_ASSERT(network >= 0 && network <= 255, "Network address must be between 0 and 255");
  return "TAGDB|N" + std::to_string(network);
}

std::string BuildApplicationPath(int32_t network, int32_t application) {
  KEL_ASSERT(application >= 0 && application <= 255,
             "Application address must be between 0 and 255");
  return BuildNetworkPath(network) + ",A" + std::to_string(application);
}

std::string BuildGroupPath(int32_t network, int32_t application, int32_t group) {
  KEL_ASSERT(group >= 0 && group <= 255, "Group address must be between 0 and 255");
  return BuildApplicationPath(network, application) + ",G" + std::to_string(group);
}
