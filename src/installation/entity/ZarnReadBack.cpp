#include "installation/entity/ZarnReadBack.h"

#include <exception>
#include <functional>
#include <string>

#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoAgent.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/commands/TqdcDB.h"

namespace {

// The owner's list of the objects of a kind, and how one read from the gateway's XML becomes
// an object of the model there.
struct TObjectsBelow {
  TKelCollection* Objects = nullptr;
  std::function<TQaldoObject*(const std::string& xml)> TakeIn;
};

// An item of the gateway's XML read into a new object of the list.
TObjectsBelow ItemsBelow(TKelCollection* list) {
  return {list, [list](const std::string& xml) -> TQaldoObject* {
            auto* object = dynamic_cast<TQaldoObject*>(list->AddNew());
            object->SetAsXML(ConvertNetworkItemXML(xml));
            return object;
          }};
}

TObjectsBelow ObjectsBelow(TQaldoObject* owner, const std::string& kind) {
  if (auto* network = dynamic_cast<TZarnNetwork*>(owner)) {
    if (kind == "Unit")
      return {network->Units, [network](const std::string& xml) -> TQaldoObject* {
                TZarnUnitManager* units = network->Units;
                TZarnUnit* unit = units->CreateUnit();
                unit->SetAsXML(xml);
                const int index = units->IndexOf(unit);
                // The unit takes the model class of its type.
                units->RebuildUnitAt(index, true);
                return units->UnitAt(index);
              }};
    if (kind == "Application") return ItemsBelow(network->Applications);
  }
  if (auto* application = dynamic_cast<TZarnApplication*>(owner); application && kind == "Group")
    return ItemsBelow(application->Groups);
  if (auto* group = dynamic_cast<TZarnGroup*>(owner); group && kind == "Level")
    return ItemsBelow(group->Levels);
  if (auto* project = dynamic_cast<TProject*>(owner); project && kind == "Network")
    return {project->Networks, [project](const std::string& xml) -> TQaldoObject* {
              TZarnNetwork* network = project->Networks->CreateNetwork(0);
              network->SetAsXML(ConvertNetworkXML(xml));
              // What no bus can hold is left out, as on the network's own read; the refusal
              // the installer is told is the add's.
              zarn_agent::TRefusals refusals;
              LeaveOutBeyondBus(network, refusals);
              return network;
            }};
  return {};
}

// Units stand on the network's bus; every other object is numbered below its owner.
std::string PathAt(const std::string& ownerPath, const std::string& kind, int32_t address) {
  return ownerPath + (kind == "Unit" ? "/p/" : "/") + std::to_string(address);
}

// The object of the list that the gateway gave and that stands at the address.
bool HoldsGatewayObjectAt(TKelCollection* objects, int32_t address) {
  for (int i = 0; i < objects->GetCount(); ++i) {
    auto* object = dynamic_cast<TQaldoObject*>(objects->GetItem(i));
    if (object && !object->HasPlaceholderOid() && object->GetAddress() == address) return true;
  }
  return false;
}

}  // namespace

TQaldoObject* ReadServerObjectAt(TQaldoObject* owner, const std::string& ownerPath,
                                 const std::string& kind, int32_t address) {
  if (!owner || !owner->GetCommunicator()) return nullptr;
  TObjectsBelow below = ObjectsBelow(owner, kind);
  if (!below.Objects || HoldsGatewayObjectAt(below.Objects, address)) return nullptr;
  TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(owner->GetCommunicator()));
  read->Path = PathAt(ownerPath, kind, address);
  if (read->Execute() != TQaldoCommand::erCompleted || read->Xml.find("<OID>") == std::string::npos)
    return nullptr;
  TQaldoObject* object = below.TakeIn(read->Xml);
  // Whoever shows the owner's list hears of the one the gateway holds there.
  below.Objects->Changed();
  owner->Changed();
  return object;
}

void ReadServerObjectAtOnceAnswered(TQaldoObject* owner, const std::string& ownerPath,
                                    const std::string& kind, int32_t address) {
  if (!owner) return;
  try {
    ReadServerObjectAt(owner, ownerPath, kind, address);
  } catch (const std::exception& e) {
    if (!IsConnectionLoss(e)) throw;
    // The owner is found again by its OID: it may have gone before the gateway answers.
    HoldRepair(owner->GetCommunicator(), HeldObjectOf(owner),
               [workSpace = owner->TCustomKeshObject::GetWorkSpace(), oid = owner->GetOIDText(),
                ownerPath, kind, address](TQaldoCommunicator*) {
                 auto* found = workSpace
                                   ? dynamic_cast<TQaldoObject*>(workSpace->FindObjectByOID(oid))
                                   : nullptr;
                 if (found) ReadServerObjectAt(found, ownerPath, kind, address);
               });
  }
}

void AddWholeOrTakeInTheirs(TQaldoAgent& agent, TQaldoObject* owner, const std::string& ownerPath,
                            const std::string& kind, const std::function<void()>& identity) {
  try {
    agent.AddToServerWith(ownerPath, kind, identity);
  } catch (const EQaldoCommandError& e) {
    const auto* half = dynamic_cast<const EQaldoHalfObjectStays*>(&e);
    if (!dynamic_cast<const EQaldoAddressInUse*>(&e) && !(half && half->AddressInUse)) throw;
    try {
      ReadServerObjectAtOnceAnswered(owner, ownerPath, kind,
                                     agent.GetGatewayObject()->GetAddress());
    } catch (const std::exception&) {
      // The refusal is what the installer is told.
    }
    throw;
  }
}
