/*
 * Holds a wireless gateway's settings and keeps one list of selectable applications for each
 * direction. The lists are made on first use and filled with references to the network's
 * applications, with a placeholder owned by the unit in place of number 255. DirectionApplication
 * finds or adds the entry for a number, and assigning that entry to Application1 or Application2
 * passes it on to the unit's own application through a change handler. The end of the source binds
 * three unit classes to firmware ranges.
 */
#include "installation/units/interface/TZarnWirelessGatewayUnit.h"

#include "installation/units/UnitRegistrations.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnCollections.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// The application gets the number 255, so a search of a list by that number finds the placeholder
// like any other entry.
TZarnApplication* MakePlaceholder(TKeshWorkSpace* workSpace, const char* tagName) {
  auto* application = New<TZarnApplication>(workSpace);
  application->SetAddress(UnusedApplicationNumber);
  application->TagName->SetAsString(tagName);
  return application;
}

// An object without a tag name gives an empty text, which sorts ahead of the named ones.
std::string TagNameOf(TKeshObject* object) {
  auto* application = dynamic_cast<TQaldoObject*>(object);
  return application ? application->GetTagName() : std::string();
}

}  // namespace

void TZarnWirelessGatewayUnit::Initialise() {
  inherited::Initialise();
  RemoteNetworks = New<TZarnNetworksReferenceCollection>(Collections(), "RemoteNetworks");
  Application1 = New<TObjectReferenceAttribute>(Attributes(), "Application1");
  // Keeps the unit's primary application in step with the reference. The handler works in this
  // direction only: it does not move the reference when the unit's application is set directly.
  Application1->OnChange = [this](TKeshAttribute*) {
    SetApplication(ReferencedApplication(Application1));
  };
  Application2 = New<TObjectReferenceAttribute>(Attributes(), "Application2");
  Application2->OnChange = [this](TKeshAttribute*) {
    SetApplication2(ReferencedApplication(Application2));
  };
  AdjacentNetwork = New<TBooleanAttribute>(Attributes(), "AdjacentNetwork");
  SynchroniseToWired = New<TBooleanAttribute>(Attributes(), "SynchroniseToWired");
  RemoteNetwork = New<TBooleanAttribute>(Attributes(), "RemoteNetwork");
  // The names run from "BridgeAddress0" to "BridgeAddress6".
  for (int i = 0; i < BridgeAddressCount; ++i)
    BridgeAddress[i] = New<TIntegerAttribute>(Attributes(), "BridgeAddress" + std::to_string(i));
  DestinationNetwork = New<TObjectReferenceAttribute>(Attributes(), "DestinationNetwork");
  StatusMonitorApplication =
      New<TObjectReferenceAttribute>(Attributes(), "StatusMonitorApplication");
  TKeshWorkSpace* workSpace = TCustomKeshObject::GetWorkSpace();
  AllApplications = MakePlaceholder(workSpace, AllApplicationsText);
  NoApplication = MakePlaceholder(workSpace, NoApplicationText);
}

void TZarnWirelessGatewayUnit::Finalise() {
  // The base class finishes while the lists and placeholders still exist.
  inherited::Finalise();
  // The lists refer to the placeholders: they go first.
  for (auto** owned : {&Applications1, &Applications2}) FreeAndNil(*owned);
  for (auto** owned : {&AllApplications, &NoApplication}) FreeAndNil(*owned);
}

std::string TZarnWirelessGatewayUnit::GetApplicationName() {
  // The two directions differ in what 255 means: everything passes for the first application,
  // nothing is chosen for the second.
  return DirectionApplicationName(GetApplication(), AllApplicationsText);
}

std::string TZarnWirelessGatewayUnit::GetApplication2Name() {
  return DirectionApplicationName(GetApplication2(), NoApplicationText);
}

// The list is made without a collection to hold it, so the unit must free it, which Finalise does.
// The network is only set as its owner object.
TZarnReferenceApplicationManager* TZarnWirelessGatewayUnit::MakeList(const std::string& name) {
  auto* list = New<TZarnReferenceApplicationManager>(nullptr, name);
  list->SetOwnerObject(GetNetwork());
  // The comparison is in place before the custom sort style is chosen, so the list never sorts
  // without it.
  list->OnCustomSort = [](TKeshObject* a, TKeshObject* b, int& position) {
    position = CompareText(TagNameOf(a), TagNameOf(b));
  };
  list->SetSortStyle(fcsCustom);
  return list;
}

TZarnReferenceApplicationManager* TZarnWirelessGatewayUnit::GetApplications1() {
  if (!Applications1) Applications1 = MakeList("Applications1");
  return Applications1;
}

TZarnReferenceApplicationManager* TZarnWirelessGatewayUnit::GetApplications2() {
  if (!Applications2) Applications2 = MakeList("Applications2");
  return Applications2;
}

// Compares with the stored second list; any other list counts as the first direction and gets "All
// Applications".
TZarnApplication* TZarnWirelessGatewayUnit::PlaceholderOf(TZarnReferenceApplicationManager* list) {
  return list == Applications2 ? NoApplication : AllApplications;
}

// Every entry goes in through here, so an application numbered 255 in the network appears under
// the placeholder's text and not under its own name.
void TZarnWirelessGatewayUnit::AddEntry(TZarnReferenceApplicationManager* list,
                                        TZarnApplication* application) {
  list->AddReference(IsUnusedObject(application) ? PlaceholderOf(list) : application);
}

TZarnNetwork* TZarnWirelessGatewayUnit::GetDestinationNetwork() {
  return dynamic_cast<TZarnNetwork*>(DestinationNetwork->GetObject());
}

void TZarnWirelessGatewayUnit::SetDestinationNetwork(TZarnNetwork* network) {
  // The bridge addresses go along because the destination is the end of their chain and both have
  // to agree.
  SetChainDestination(DestinationNetwork, BridgeAddress, network, NoBridgeAddress);
}

void TZarnWirelessGatewayUnit::RebuildGatewayApplicationLists() {
  TZarnNetwork* network = GetNetwork();
  for (TZarnReferenceApplicationManager* list : {GetApplications1(), GetApplications2()}) {
    // Without a network the lists are still made, but they keep the entries they had.
    if (!network) continue;
    for (int i = 0; i < network->Applications->GetCount(); ++i) {
      TZarnApplication* application = network->Applications->ApplicationAt(i);
      // The check by number lets this run any number of times without duplicates. It also holds
      // for 255, since the placeholder that AddEntry puts in carries that number.
      if (!list->GetApplication(application->GetNumber(), false)) AddEntry(list, application);
    }
  }
}

void TZarnWirelessGatewayUnit::RebuildGatewayLists() {
  RebuildGatewayApplicationLists();
  CollectRemoteNetworks(this, RemoteNetworks);
}

TZarnApplication* TZarnWirelessGatewayUnit::DirectionApplication(
    TZarnReferenceApplicationManager* list, int32_t number) {
  // A known number returns at once, so the network is needed only for a number that is not yet
  // listed.
  if (TZarnApplication* entry = list->GetApplication(number, false)) return entry;
  // 255 is never asked of the network, which would otherwise make a real application with that
  // number.
  if (number == UnusedApplicationNumber) {
    AddEntry(list, PlaceholderOf(list));
  } else {
    TZarnNetwork* network = GetNetwork();
    KEL_ASSERT(network, "The wireless gateway has no network");
    AddEntry(list, network->GetApplication(number));
  }
  // Searches again so that the caller gets the list's own entry. For an unlisted 56 the network
  // supplies application 56, AddEntry adds a reference to it, and this lookup returns it.
  return list->GetApplication(number, false);
}

// --- registrations

void InitialiseWirelessGatewayUnits() {
  // Must come first, because the factory is used below without a check.
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  // The ranges do not overlap: firmware 1.4.91 gets the tier without repeated transmission, 1.4.92
  // the full class. The middle tier derives from the oldest, so it lacks synchronising to the
  // wired side as well.
  for (const char* code : UnitCodes::GatewayWirelessModelCodes)
    factory->RegisterUnitType<TZarnWGUnitNoSynchroniseToWired>(code, LowestFirmware, "1.1.0");
  for (const char* code : UnitCodes::GatewayWirelessModelCodes)
    factory->RegisterUnitType<TZarnWGUnitNoRepeatSALTransmission>(code, "1.2.0", "1.4.91");
  for (const char* code : UnitCodes::GatewayWirelessModelCodes)
    factory->RegisterUnitType<TZarnWirelessGatewayUnit>(code, "1.4.92", HighestFirmware);
}

void FinaliseWirelessGatewayUnits() {
  // Matching by descent takes out all three tiers at once, along with any other class derived from
  // the gateway unit.
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    return registration->UnitClass->InheritsFrom(TZarnWirelessGatewayUnit::StaticClass());
  });
}
