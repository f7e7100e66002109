/*
 * Keeps the process arguments in one sorted list that exists from InitialiseCmdParam to
 * FinaliseCmdParam; outside that time lookups find nothing and collecting does nothing.
 */
#include "kel_common/CmdParam.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kel_common/Kel_Strings.h"
#include "platform/Environment.h"

namespace {

// Kept sorted without regard to case, as the switches are looked up that way.
std::unique_ptr<std::vector<std::string>> Params;

}  // namespace

void CollectCommandLineParams() {
  if (!Params) return;
  *Params = plat::CommandLineArguments();
  std::stable_sort(Params->begin(), Params->end(), [](const std::string& a, const std::string& b) {
    return CompareText(a, b) < 0;
  });
}

bool HasCommandLineParam(const std::string& name) {
  if (!Params) return false;
  for (const auto& p : *Params)
    if (SameText(p, name)) return true;
  return false;
}

std::string GetCommandLineParamValue(const std::string& name) {
  if (!Params) return {};
  // The list is in sorted order, not as typed: "/qaldo=b /qaldo=a" gives "a". Only the first "="
  // splits, so "/x=a=b" gives "a=b".
  for (const auto& p : *Params) {
    auto eq = p.find('=');
    if (eq != std::string::npos && SameText(std::string_view(p).substr(0, eq), name))
      return p.substr(eq + 1);
  }
  return {};
}

void InitialiseCmdParam() {
  Params = std::make_unique<std::vector<std::string>>();
  CollectCommandLineParams();
}

void FinaliseCmdParam() { Params.reset(); }
