#include "qaldo/QaldoHeldRepairs.h"

#include <map>
#include <utility>
#include <vector>

#include "qaldo/QaldoExceptions.h"

namespace {

// Only the GUI thread changes the gateway's database: no lock.
std::map<TQaldoCommunicator*, std::vector<std::function<void()>>>& HeldRepairs() {
  static std::map<TQaldoCommunicator*, std::vector<std::function<void()>>> held;
  return held;
}

}  // namespace

void HoldRepair(TQaldoCommunicator* communicator, std::function<void()> repair) {
  if (communicator && repair) HeldRepairs()[communicator].push_back(std::move(repair));
}

void RunHeldRepairs(TQaldoCommunicator* communicator) {
  auto found = HeldRepairs().find(communicator);
  if (found == HeldRepairs().end()) return;
  std::vector<std::function<void()>> repairs = std::move(found->second);
  HeldRepairs().erase(found);
  for (size_t i = 0; i < repairs.size(); ++i) {
    try {
      repairs[i]();
    } catch (const std::exception& e) {
      if (!IsConnectionLoss(e)) continue;
      for (size_t k = i; k < repairs.size(); ++k) HoldRepair(communicator, repairs[k]);
      return;
    }
  }
}

bool HasHeldRepairs(TQaldoCommunicator* communicator) {
  auto found = HeldRepairs().find(communicator);
  return found != HeldRepairs().end() && !found->second.empty();
}

void ForgetHeldRepairs(TQaldoCommunicator* communicator) { HeldRepairs().erase(communicator); }

bool IsConnectionLoss(const std::exception& failure) {
  return dynamic_cast<const EThreadedSocketException*>(&failure) ||
         dynamic_cast<const ESocketError*>(&failure);
}
