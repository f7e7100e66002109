/*
 * Carries a wireless gateway's settings between the unit object and its parameters. A read
 * refreshes the unit's application and network lists before it resolves numbers into references,
 * then unpacks the forwarding route into bridge addresses and derives the destination network from
 * them. A write packs the addresses into a route again and, when only changes are wanted, passes
 * on which parameters were modified. In the parameters 255 means no application or address, while
 * the unit marks an empty bridge address with -1.
 */
#include "installation/units/interface/TZarnWirelessGatewayQaldoAgent.h"

#include <vector>

#include "installation/units/UnitParameters.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// A route item that names no address.
constexpr int32_t NoRouteAddress = 255;

// The route's header: its length in the low three bits and again in the next three.
int32_t RouteHeader(int32_t length) { return length | (length << 3); }

}  // namespace

void TZarnWirelessGatewayQaldoAgent::Initialise() {
  inherited::Initialise();
  ApplicationConnectEnabled =
      New<TBooleanQaldoAttribute>(Attributes(), "ApplicationConnectEnabled", "", true);
  SynchroniseToWired = New<TBooleanQaldoAttribute>(Attributes(), "SynchroniseToWired", "", true);
  ForwardingMode = New<TBooleanQaldoAttribute>(Attributes(), "ForwardingMode", "", true);
  ForwardingRoute = New<TQaldoAttribute>(Attributes(), "ForwardingRoute", "", true);
  StatusMonitorApplication =
      New<TStringQaldoAttribute>(Attributes(), "StatusMonitorApplication", "", true);
  // Starts out blank; a read turns a parameter that is still blank into 255.
  StatusMonitorApplication->SetAsString("");
}

TZarnWirelessGatewayUnit* TZarnWirelessGatewayQaldoAgent::GetGatewayUnit() {
  auto* unit = dynamic_cast<TZarnWirelessGatewayUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnWirelessGatewayUnit");
  return unit;
}

void TZarnWirelessGatewayQaldoAgent::CopyGatewayAttributesToEntity() {
  TZarnWirelessGatewayUnit* unit = GetGatewayUnit();
  inherited::CopyGatewayAttributesToEntity();
  // Must come before the lookups below, which search these lists and the project's networks.
  unit->RebuildGatewayLists();
  const auto [first, second] = DirectionApplicationNumbers(Application->GetAsString());
  // Setting the reference also fires the unit's OnChange handler, which passes the application on
  // to the unit itself.
  unit->Application1->SetObject(unit->DirectionApplication(unit->GetApplications1(), first));
  unit->Application2->SetObject(unit->DirectionApplication(unit->GetApplications2(), second));
  unit->SetAdjacentNetwork(ApplicationConnectEnabled->GetValue());
  unit->SetSynchroniseToWired(SynchroniseToWired->GetValue());
  // Stays 0 when forwarding is off, which below means no remote network.
  int32_t destination = 0;
  if (ForwardingMode->GetValue()) {
    const std::string route = ForwardingRoute->GetAsString();
    for (int i = 0; i < RouteLength; ++i) {
      // Item 0 is the header, so address i is item i + 1. In "27 10 20 255 255 255 255" address 0
      // becomes 10, address 1 becomes 20 and the other four become -1.
      const int32_t item =
          zarn_agent::ReadParameterItem(ForwardingRoute->GetName(), route, i + 1, 0);
      if (FindProjectNetwork(unit, item))
        unit->SetBridgeAddress(i, item);
      else if (item == NoRouteAddress)
        unit->SetBridgeAddress(i, TZarnWirelessGatewayUnit::NoBridgeAddress);
    }
    // Collected after the loop, so addresses the route left unchanged count too, as does the last
    // one, which the route does not carry.
    std::vector<int32_t> addresses;
    for (TIntegerAttribute* address : unit->BridgeAddress) addresses.push_back(address->GetValue());
    destination = ChainDestination(unit, addresses);
  }
  unit->SetRemoteNetwork(destination != 0);
  unit->SetDestinationNetwork(FindProjectNetwork(unit, destination));
  // The lookup below needs an item to read, so a blank text is replaced in the parameter itself.
  if (Trim(StatusMonitorApplication->GetAsString()).empty())
    StatusMonitorApplication->SetAsString("255");
  unit->SetStatusMonitorApplication(FindApplicationByAddress(
      unit, {StatusMonitorApplication, zarn_agent::ParameterItem(StatusMonitorApplication, 0)}));
}

void TZarnWirelessGatewayQaldoAgent::CopyEntityToGatewayAttributes() {
  TZarnWirelessGatewayUnit* unit = GetGatewayUnit();
  inherited::CopyEntityToGatewayAttributes();
  // Follows the inherited copy, so this text is the one that stays.
  Application->SetAsString(DirectionApplicationParameter(
      ReferencedApplication(unit->Application1), ReferencedApplication(unit->Application2)));
  ApplicationConnectEnabled->SetValue(unit->GetAdjacentNetwork());
  SynchroniseToWired->SetValue(unit->GetSynchroniseToWired());
  // The first address decides: -1 there means that nothing is forwarded.
  const bool forwarding = unit->GetBridgeAddress(0) >= 0;
  ForwardingMode->SetValue(forwarding);
  std::string route;
  int32_t length = 0;
  for (int i = 0; i < RouteLength; ++i) {
    const int32_t address = unit->GetBridgeAddress(i);
    route += std::to_string(address > 0 ? address : NoRouteAddress) + " ";
    // The length is the position of the first empty address plus one. Addresses 10 and 20 give
    // length 3, and the header is then 3 + 24 = 27.
    if (address <= 0 && length == 0) length = i + 1;
  }
  // The header is put in front only when forwarding; otherwise the text is just the six items,
  // which a read with forwarding off does not look at.
  ForwardingRoute->SetAsString(forwarding ? std::to_string(RouteHeader(length)) + " " + route
                                          : route);
  TZarnApplication* monitor = unit->GetStatusMonitorApplication();
  StatusMonitorApplication->SetAsString(
      std::to_string(monitor ? monitor->GetNumber() : UnusedApplicationNumber));
  // Modified flags matter only to a copy of changes that is not meant for the database. They are
  // taken last, after the values above have been set.
  if (DatabaseFlag || !ChangesOnly) return;
  TakeModifiedFlag(Application, {unit->Application1, unit->Application2});
  TakeModifiedFlag(ApplicationConnectEnabled, {unit->AdjacentNetwork});
  TakeModifiedFlag(SynchroniseToWired, {unit->SynchroniseToWired});
  // Leaves out the seventh address: it is not part of the route, so a change to it must not mark
  // the route as modified.
  const std::vector<TCustomKeshAttribute*> routed(unit->BridgeAddress.begin(),
                                                  unit->BridgeAddress.begin() + RouteLength);
  TakeModifiedFlag(ForwardingMode, {unit->BridgeAddress[0]});
  TakeModifiedFlag(ForwardingRoute, routed);
  TakeModifiedFlag(StatusMonitorApplication, {unit->StatusMonitorApplication});
}

void TZarnWirelessGatewayQaldoAgent::NormaliseApplicationParameter() {
  Application->SetAsString(NormalisedDirectionApplications(Application->GetAsString()));
}

void InitialiseWirelessGatewayAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  // The three tiers share this agent, so their differences have to come from the unit classes.
  for (TClass unitClass :
       {TZarnWGUnitNoSynchroniseToWired::StaticClass(),
        TZarnWGUnitNoRepeatSALTransmission::StaticClass(), TZarnWirelessGatewayUnit::StaticClass()})
    factory->RegisterAgent(unitClass, TZarnWirelessGatewayQaldoAgent::StaticClass());
}

void FinaliseWirelessGatewayAgents() {
  // Goes by descent, which covers the two older tiers because they derive from
  // TZarnWirelessGatewayUnit.
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->ObjectClass->InheritsFrom(TZarnWirelessGatewayUnit::StaticClass());
  });
}
