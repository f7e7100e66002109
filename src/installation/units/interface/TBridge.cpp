/*
 * Gives a bridge unit its view of the network it sits in: two lists of application copies, one per
 * direction, a choice from each that feeds the unit's primary or secondary application, and the
 * remote networks found by walking from bridge to bridge. The walk rests on one convention: a
 * bridge's unit address is the number of the network on its other side. The copies take number and
 * tag name once, so RebuildBridgeApplicationLists has to run again after the network's
 * applications change. The free functions work on a plain TZarnUnit and keep no state of their
 * own.
 */
#include "installation/units/interface/TBridge.h"

#include <set>

#include "installation/units/UnitRegistrations.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// Depth first through the bridge and gateway units of the network.
void Explore(TZarnNetwork* network, TProject* project, std::set<TZarnNetwork*>& explored,
             TZarnNetworksReferenceCollection* remote) {
  TZarnUnitManager* units = network->Units;
  for (int i = 0; i < units->GetCount(); ++i) {
    TZarnUnit* unit = units->UnitAt(i);
    if (!unit || !unit->IsBridgeOrGateway()) continue;
    // The address of a bridge is read as the number of the network it leads to; one that matches
    // no network of the project is passed over.
    TZarnNetwork* beyond = project->Networks->FindByNumber(unit->GetAddress());
    if (!beyond || explored.count(beyond)) continue;
    remote->Add(beyond);
    // Marked before the descent. The network beyond may hold a bridge that leads straight back,
    // and without the mark the recursion would not end.
    explored.insert(beyond);
    Explore(beyond, project, explored, remote);
  }
}

}  // namespace

// --- TZarnNetworksReferenceCollection

TZarnNetworksReferenceCollection::TZarnNetworksReferenceCollection(TCollectionManager* manager,
                                                                   std::string name)
    : TKeshObjectReferenceCollection(manager, std::move(name)) {}

void TZarnNetworksReferenceCollection::Construct() {
  inherited::Construct();
  TagText = "ZarnNetwork";
}

TZarnNetwork* TZarnNetworksReferenceCollection::NetworkAt(int index) {
  // Null for an entry that is no network, which FindByNumber skips.
  return dynamic_cast<TZarnNetwork*>(GetItem(index));
}

TZarnNetwork* TZarnNetworksReferenceCollection::FindByNumber(int32_t number) {
  for (int i = 0; i < GetCount(); ++i)
    if (TZarnNetwork* network = NetworkAt(i); network && network->GetNetworkNumber() == number)
      return network;
  return nullptr;
}

// --- shared helpers

TZarnNetwork* FindProjectNetwork(TZarnUnit* unit, int32_t number) {
  // A unit outside a network, or a network outside a project, gives null just as an unknown number
  // does.
  TZarnNetwork* own = unit->GetNetwork();
  TProject* project = own ? own->GetProject() : nullptr;
  return project ? project->Networks->FindByNumber(number) : nullptr;
}

void CollectRemoteNetworks(TZarnUnit* unit, TZarnNetworksReferenceCollection* remote) {
  // Emptied before the lookups, so that a unit without an adjacent network ends with an empty list
  // and not with the previous result.
  remote->Clear();
  TZarnNetwork* own = unit->GetNetwork();
  TProject* project = own ? own->GetProject() : nullptr;
  TZarnNetwork* adjacent = project ? project->Networks->FindByNumber(unit->GetAddress()) : nullptr;
  if (!adjacent) return;
  // Both count as explored from the start, so a bridge leading back to either adds nothing. With
  // own network 1, adjacent network 2, and bridges from 2 to 3 and from 3 to 1, only 3 is listed.
  std::set<TZarnNetwork*> explored{own, adjacent};
  Explore(adjacent, project, explored, remote);
}

int32_t ChainDestination(TZarnUnit* unit, const std::vector<int32_t>& addresses) {
  int32_t destination = 0;
  // With networks 5 and 7 in the project, the addresses 5, 7, 0, 9 give 7: the 0 ends the chain
  // and 9 is not looked at.
  for (int32_t address : addresses) {
    if (address == 0 || !FindProjectNetwork(unit, address)) break;
    destination = address;
  }
  return destination;
}

std::string DirectionApplicationName(TZarnApplication* application, const char* text255) {
  if (!application) return {};
  if (IsUnusedObject(application)) return text255;
  return application->GetTagName();
}

std::pair<int32_t, int32_t> DirectionApplicationNumbers(const std::string& parameter) {
  // 255 lets every application pass the first direction: a number no bus can carry is no
  // stand-in for it, and the next write would give it to the unit.
  auto number = [&](int index) {
    return zarn_agent::ReadParameterItem("Application", parameter, index, UnusedApplicationNumber);
  };
  return {number(0), number(1)};
}

std::string NormalisedDirectionApplications(const std::string& parameter) {
  // Missing items are filled in on the way, so "40" becomes "40 255" and compares equal as text to
  // a parameter that spells out both.
  const auto [first, second] = DirectionApplicationNumbers(parameter);
  return std::to_string(first) + " " + std::to_string(second);
}

std::string DirectionApplicationParameter(TZarnApplication* first, TZarnApplication* second) {
  auto number = [](TZarnApplication* application) {
    return std::to_string(application ? application->GetNumber() : UnusedApplicationNumber);
  };
  return number(first) + " " + number(second);
}

TZarnApplication* ReferencedApplication(TObjectReferenceAttribute* attribute) {
  return dynamic_cast<TZarnApplication*>(attribute->GetObject());
}

// --- TBridge

void TBridge::Initialise() {
  inherited::Initialise();
  Applications1 = New<TZarnApplicationManager>(Collections(), "Applications1");
  Applications2 = New<TZarnApplicationManager>(Collections(), "Applications2");
  RemoteNetworks = New<TZarnNetworksReferenceCollection>(Collections(), "RemoteNetworks");
  Application1 = New<TObjectReferenceAttribute>(Attributes(), "Application1");
  // The attribute is the choice from the list, SetApplication the unit's own setting; the hook
  // keeps the second in step with the first. An emptied choice passes on null.
  Application1->OnChange = [this](TKeshAttribute*) {
    SetApplication(ReferencedApplication(Application1));
  };
  Application2 = New<TObjectReferenceAttribute>(Attributes(), "Application2");
  Application2->OnChange = [this](TKeshAttribute*) {
    SetApplication2(ReferencedApplication(Application2));
  };
  AdjacentNetwork = New<TBooleanAttribute>(Attributes(), "AdjacentNetwork");
  RemoteNetwork = New<TBooleanAttribute>(Attributes(), "RemoteNetwork");
  for (int i = 0; i < BridgeAddressCount; ++i)
    BridgeAddress[i] = New<TIntegerAttribute>(Attributes(), "BridgeAddress" + std::to_string(i));
  DestinationNetwork = New<TObjectReferenceAttribute>(Attributes(), "DestinationNetwork");
}

std::string TBridge::GetApplicationName() {
  return DirectionApplicationName(GetApplication(), AllApplicationsText);
}

std::string TBridge::GetApplication2Name() {
  return DirectionApplicationName(GetApplication2(), NoApplicationText);
}

TZarnNetwork* TBridge::GetDestinationNetwork() {
  return dynamic_cast<TZarnNetwork*>(DestinationNetwork->GetObject());
}

void TBridge::SetDestinationNetwork(TZarnNetwork* network) {
  // Only null touches the address chain, setting all eight addresses to 255. A real network
  // changes the reference alone, and the addresses leading to it have to be set separately.
  SetChainDestination(DestinationNetwork, BridgeAddress, network, NoBridgeAddress);
}

const char* TBridge::Text255Of(TZarnApplicationManager* list) {
  // The list itself tells the direction, so callers of AddCopy need not pass it; a list other than
  // Applications2 counts as the first direction.
  return list == Applications2 ? NoApplicationText : AllApplicationsText;
}

TZarnApplication* TBridge::AddCopy(TZarnApplicationManager* list, int32_t number,
                                   const std::string& tagName) {
  TZarnApplication* copy = list->CreateApplication();
  copy->SetAddress(number);
  // For 255 the given tag name is ignored, because the same number means everything in the first
  // direction and nothing in the second.
  copy->TagName->SetAsString(number == UnusedApplicationNumber ? std::string(Text255Of(list))
                                                               : tagName);
  return copy;
}

void TBridge::RefillList(TZarnApplicationManager* list, TObjectReferenceAttribute* choice) {
  TZarnApplication* chosen = ReferencedApplication(choice);
  // Only the number can be carried over the Clear below, as the chosen copy goes with its list. -1
  // records that nothing was chosen.
  const int32_t kept = chosen ? chosen->GetNumber() : -1;
  // The old copies go, and every reference to them empties itself.
  list->Clear();
  TZarnNetwork* network = GetNetwork();
  if (network)
    for (int i = 0; i < network->Applications->GetCount(); ++i) {
      TZarnApplication* application = network->Applications->ApplicationAt(i);
      AddCopy(list, application->GetNumber(), application->GetTagName());
    }
  // Without an earlier choice the reference stays empty; it does not fall back to 255.
  if (kept < 0) return;
  TZarnApplication* match = list->Find(kept);
  // If 40 was chosen and the network still has it, the new copy of 40 is taken. If not, the
  // fallback to 255 turns the first direction into all applications and the second into none.
  choice->SetObject(match ? match : list->Find(UnusedApplicationNumber));
}

void TBridge::RebuildBridgeApplicationLists() {
  RefillList(Applications1, Application1);
  RefillList(Applications2, Application2);
  CollectRemoteNetworks(this, RemoteNetworks);
}

TZarnApplication* TBridge::DirectionApplication(TZarnApplicationManager* list, int32_t number) {
  if (TZarnApplication* copy = list->Find(number)) return copy;
  // A copy stands for an application of the network: the copy is never saved itself.
  std::string tagName;
  // 255 needs no network, since AddCopy supplies its text; for other numbers the bridge must
  // already belong to one.
  if (number != UnusedApplicationNumber) {
    TZarnNetwork* network = GetNetwork();
    KEL_ASSERT(network, "The bridge has no network");
    tagName = network->GetApplication(number)->GetTagName();
  }
  return AddCopy(list, number, tagName);
}

// --- registrations

void InitialiseBridgeUnits() {
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  for (const char* code : UnitCodes::BridgeV1Codes)
    factory->RegisterUnitType<TNetworkBridgeV1>(code, LowestFirmware, HighestFirmware);
  for (const char* code : UnitCodes::BridgeV2Codes)
    factory->RegisterUnitType<TNetworkBridgeV2>(code, LowestFirmware, HighestFirmware);
  for (const char* code : UnitCodes::GatewayWiredCodes)
    factory->RegisterUnitType<TWGWiresSide>(code, LowestFirmware, HighestFirmware);
}

void FinaliseBridgeUnits() {
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    // Matching on the base class covers all three registered kinds, TWGWiresSide included, as it
    // descends from TBridge through TNetworkBridgeV2.
    return registration->UnitClass->InheritsFrom(TBridge::StaticClass());
  });
}
