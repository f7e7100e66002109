#include "installation/entity/ZarnReadBack.h"

#include <exception>
#include <string>

#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/commands/TqdcDB.h"

TZarnUnit* ReadServerUnitAt(TZarnNetwork* network, int32_t address) {
  if (!network || !network->GetCommunicator()) return nullptr;
  TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(network->GetCommunicator()));
  read->Path = network->GetObjectPath() + "/p/" + std::to_string(address);
  if (read->Execute() != TQaldoCommand::erCompleted || read->Xml.find("<OID>") == std::string::npos)
    return nullptr;
  TZarnUnitManager* units = network->Units;
  TZarnUnit* unit = units->CreateUnit();
  unit->SetAsXML(read->Xml);
  const int index = units->IndexOf(unit);
  units->RebuildUnitAt(index, true);
  // Whoever shows the network's units hears of the one the gateway holds there.
  network->Changed();
  return units->UnitAt(index);
}

void ReadServerUnitAtOnceAnswered(TZarnNetwork* network, int32_t address) {
  try {
    ReadServerUnitAt(network, address);
  } catch (const std::exception& e) {
    if (!IsConnectionLoss(e)) throw;
    // The network is found again by its OID: it may have gone before the gateway answers.
    HoldRepair(network->GetCommunicator(), HeldObjectOf(network),
               [workSpace = network->GetWorkSpace(), oid = network->GetOIDText(),
                address](TQaldoCommunicator*) {
                 auto* found = workSpace
                                   ? dynamic_cast<TZarnNetwork*>(workSpace->FindObjectByOID(oid))
                                   : nullptr;
                 if (found && !found->Units->FindByAddress(address))
                   ReadServerUnitAt(found, address);
               });
  }
}
