#include "qaldo/QaldoHeldRepairs.h"

#include <algorithm>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <utility>

#include "kel_common/Kel_Class.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/commands/TqdcDB.h"

namespace {

struct THeldRepair {
  THeldObject Object;
  THeldRepairStep Repair;
  bool GatewayOnly = false;
};

// Only the GUI thread changes the gateway's database: no lock.
std::map<TQaldoCommunicator*, std::vector<THeldRepair>>& HeldRepairs() {
  static std::map<TQaldoCommunicator*, std::vector<THeldRepair>> held;
  return held;
}

// The repairs of the gateway alone whose communicator went, by its host and port.
std::map<std::string, std::vector<THeldRepair>>& ParkedRepairs() {
  static std::map<std::string, std::vector<THeldRepair>> parked;
  return parked;
}

std::string GatewayOf(TQaldoCommunicator* communicator) {
  return communicator->Host + ":" + std::to_string(communicator->Port);
}

// The repairs parked for the communicator's gateway, held first on it.
void TakeParkedRepairs(TQaldoCommunicator* communicator) {
  auto parked = ParkedRepairs().find(GatewayOf(communicator));
  if (parked == ParkedRepairs().end()) return;
  std::vector<THeldRepair>& held = HeldRepairs()[communicator];
  held.insert(held.begin(), parked->second.begin(), parked->second.end());
  ParkedRepairs().erase(parked);
}

// Whether the element lacks the value or child at the path below it: so does one that lacks
// any step of the path.
bool LacksPath(pugi::xml_node node, const std::string& path) {
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash - start);
    if (slash == std::string::npos)
      return !node.child(name.c_str()) && !node.attribute(name.c_str());
    node = node.child(name.c_str());
    if (!node) return true;
    start = slash + 1;
  }
}

bool IsHeldObject(pugi::xml_node node, const THeldObject& object) {
  if (Trim(node.child_value("OID")) != object.Oid) return false;
  if (!object.AnyAddress) {
    pugi::xml_node address = node.child("Address");
    const auto& addresses = object.Addresses;
    if (addresses.empty() ? bool(address)
                          : !address || std::find(addresses.begin(), addresses.end(),
                                                  Trim(address.child_value())) == addresses.end())
      return false;
  }
  return object.Lacks.empty() || LacksPath(node, object.Lacks);
}

}  // namespace

void HoldRepair(TQaldoCommunicator* communicator, const THeldObject& object, THeldRepairStep repair,
                bool gatewayOnly) {
  if (communicator && repair)
    HeldRepairs()[communicator].push_back({object, std::move(repair), gatewayOnly});
}

void RunHeldRepairs(TQaldoCommunicator* communicator) {
  TakeParkedRepairs(communicator);
  auto found = HeldRepairs().find(communicator);
  if (found == HeldRepairs().end()) return;
  std::vector<THeldRepair> repairs = std::move(found->second);
  HeldRepairs().erase(found);
  for (size_t i = 0; i < repairs.size(); ++i) {
    try {
      if (GatewayHoldsObject(communicator, repairs[i].Object)) repairs[i].Repair(communicator);
    } catch (const std::exception& e) {
      if (!IsConnectionLoss(e)) continue;
      for (size_t k = i; k < repairs.size(); ++k) HeldRepairs()[communicator].push_back(repairs[k]);
      return;
    }
  }
}

bool HasHeldRepairs(TQaldoCommunicator* communicator) {
  auto found = HeldRepairs().find(communicator);
  return found != HeldRepairs().end() && !found->second.empty();
}

void ParkHeldRepairs(TQaldoCommunicator* communicator) {
  auto found = HeldRepairs().find(communicator);
  if (found == HeldRepairs().end()) return;
  std::vector<THeldRepair> repairs = std::move(found->second);
  HeldRepairs().erase(found);
  for (THeldRepair& repair : repairs)
    if (repair.GatewayOnly) ParkedRepairs()[GatewayOf(communicator)].push_back(std::move(repair));
}

bool GatewayHoldsObject(TQaldoCommunicator* communicator, const THeldObject& object) {
  if ((object.Oid.empty() && object.Path.empty()) || object.Kind.empty()) return false;
  TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(communicator));
  read->Path = !object.Path.empty()    ? object.Path
               : object.Parent.empty() ? "!" + object.Oid
                                       : object.Parent;
  try {
    if (read->Execute() != TQaldoCommand::erCompleted) return false;
  } catch (const EQaldoCommandError&) {
    return false;
  }
  pugi::xml_document document;
  if (!document.load_string(read->Xml.c_str())) return false;
  pugi::xml_node top = document.document_element();
  if (!object.Path.empty()) return top.name() == object.Kind;
  if (object.Parent.empty()) return top.name() == object.Kind && IsHeldObject(top, object);
  for (pugi::xml_node child : top.children(object.Kind.c_str()))
    if (IsHeldObject(child, object)) return true;
  return false;
}

bool IsConnectionLoss(const std::exception& failure) {
  return dynamic_cast<const EThreadedSocketException*>(&failure) ||
         dynamic_cast<const ESocketError*>(&failure);
}
