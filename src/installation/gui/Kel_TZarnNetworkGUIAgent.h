// The dialogs about one bus network, run for the browser and the unit dialogs: editing the
// network's name and interface (the project restarts on the server to take it up), adding
// units and applications to the project database, and its label languages and labels.
#pragma once

#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"

class TLanguageTypeReferenceCollection;
class TProject;
class TUnitData;
class TZarnApplication;
class TZarnNetwork;
class TZarnUnit;

class TZarnNetworkGUIAgent : public TObject {
  KEL_CLASS(TZarnNetworkGUIAgent, TObject)
 public:
  // Not owned.
  TZarnNetwork* Network = nullptr;
  // The project's bridge and wireless gateway units, from CollectBridgeUnits; the list is
  // the agent's, the units are not.
  std::vector<TZarnUnit*> BridgeUnits;

  void SetNetwork(TZarnNetwork* network) { Network = network; }
  void CollectBridgeUnits(TProject* project);

  // The edit form on the network; on OK the network and its interface are saved and the
  // project saved, stopped, closed and loaded again on the server.
  void EditNetwork(TZarnNetwork* network);
  // Units of a type chosen from the catalogue join the network's database; each one made is
  // appended to the list (of a bridge pair, the half in this network). True when the last
  // unit asked for was made. Mixing wired and wireless units raises.
  bool AddUnits(std::vector<TZarnUnit*>& units);
  // The identity of the index-th of count new units of the type; none when cancelled. The
  // caller owns the result.
  TUnitData* GetUnitIdentity(const std::string& typeName, int index, int count);
  bool SelectLanguages(TLanguageTypeReferenceCollection* languages);
  void EditLabels(TZarnNetwork* network);
  // The application dialog on a new application of the network; the saved application, or
  // none when cancelled (the new one is then removed and freed).
  TZarnApplication* AddApplication(TZarnNetwork* network);
};
