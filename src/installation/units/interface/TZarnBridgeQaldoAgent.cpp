/*
 * Translates a bridge half between the entity model and its programming parameters: the
 * applications it passes in each direction, its links to adjacent and remote networks, the address
 * chain, the burden and the clock. Reading rebuilds the application lists, resolves both
 * directions against them, then follows the address chain to the destination network. Writing
 * packs the same state back into parameters and, when only changes are sent, derives each
 * parameter's modified flag from the model attributes behind it.
 */
#include "installation/units/interface/TZarnBridgeQaldoAgent.h"

#include <vector>

#include "installation/units/UnitParameters.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "qaldo/TQaldoWorkSpace.h"

void TZarnBridgeQaldoAgent::Initialise() {
  inherited::Initialise();
  ApplicationConnectEnabled =
      New<TBooleanQaldoAttribute>(Attributes(), "ApplicationConnectEnabled", "", true);
  BridgeCount = New<TIntegerQaldoAttribute>(Attributes(), "BridgeCount", "", true);
  BridgeAddress = New<TQaldoAttribute>(Attributes(), "BridgeAddress", "", true);
  Burden = New<TBooleanQaldoAttribute>(Attributes(), "Burden", "", true);
  ClockGenEnable = New<TBooleanQaldoAttribute>(Attributes(), "ClockGenEnable", "", true);
}

TBridge* TZarnBridgeQaldoAgent::GetBridge() {
  auto* bridge = dynamic_cast<TBridge*>(Target);
  KEL_ASSERT(bridge, "KeshObject is not TBridge");
  return bridge;
}

void TZarnBridgeQaldoAgent::CopyGatewayAttributesToEntity() {
  TBridge* bridge = GetBridge();
  inherited::CopyGatewayAttributesToEntity();
  // Both direction lookups below search these lists, so the rebuild has to come before them.
  bridge->RebuildBridgeApplicationLists();
  const auto [first, second] = DirectionApplicationNumbers(Application->GetAsString());
  bridge->Application1->SetObject(bridge->DirectionApplication(bridge->Applications1, first));
  bridge->Application2->SetObject(bridge->DirectionApplication(bridge->Applications2, second));
  bridge->SetAdjacentNetwork(ApplicationConnectEnabled->GetValue());
  // The model holds only whether there is a remote network, not the count. The count is worked out
  // again from the addresses on each write.
  bridge->SetRemoteNetwork(BridgeCount->GetValue() > 0);
  const std::string chain = BridgeAddress->GetAsString();
  std::vector<int32_t> addresses;
  for (int i = 0; i < SentAddressCount; ++i) {
    // Each address goes both into the model and into the local list, because the destination can
    // only be worked out once the whole chain has been collected.
    addresses.push_back(
        zarn_agent::ReadParameterItem(BridgeAddress->GetName(), chain, i, 0, 0, 255));
    bridge->SetBridgeAddress(i, addresses.back());
  }
  bridge->SetDestinationNetwork(FindProjectNetwork(bridge, ChainDestination(bridge, addresses)));
  bridge->SetBurden(Burden->GetValue());
  bridge->SetClockGenEnable(ClockGenEnable->GetValue());
}

void TZarnBridgeQaldoAgent::CopyEntityToGatewayAttributes() {
  TBridge* bridge = GetBridge();
  inherited::CopyEntityToGatewayAttributes();
  Application->SetAsString(DirectionApplicationParameter(
      ReferencedApplication(bridge->Application1), ReferencedApplication(bridge->Application2)));
  ApplicationConnectEnabled->SetValue(bridge->GetAdjacentNetwork());
  std::string chain;
  int32_t count = 0;
  for (int i = 0; i < SentAddressCount; ++i) {
    const int32_t address = bridge->GetBridgeAddress(i);
    // Unused places are still written, as NoBridgeAddress, so that later addresses keep their
    // position in the text.
    chain += std::to_string(address > 0 ? address : TBridge::NoBridgeAddress) + " ";
    // The count is the position of the last used address, not the number of used ones: 10, 20 and
    // then unused gives 2, while 10, unused, 20 gives 3.
    if (address != 0 && address != TBridge::NoBridgeAddress) count = i + 1;
  }
  BridgeAddress->SetAsString(chain);
  BridgeCount->SetValue(count);
  Burden->SetValue(bridge->GetBurden());
  ClockGenEnable->SetValue(bridge->GetClockGenEnable());
  // Modified flags matter only when changes alone go to the unit. A database write or a full write
  // leaves them as they are.
  if (DatabaseFlag || !ChangesOnly) return;
  TakeModifiedFlag(Application, {bridge->Application1, bridge->Application2});
  TakeModifiedFlag(ApplicationConnectEnabled, {bridge->AdjacentNetwork});
  const std::vector<TCustomKeshAttribute*> sent(bridge->BridgeAddress.begin(),
                                                bridge->BridgeAddress.begin() + SentAddressCount);
  // One parameter holds all seven addresses, so its flag is taken from the whole set, and the
  // count depends on the same addresses. The eighth address is left out because it is never sent.
  TakeModifiedFlag(BridgeAddress, sent);
  TakeModifiedFlag(BridgeCount, sent);
  TakeModifiedFlag(Burden, {bridge->Burden});
  TakeModifiedFlag(ClockGenEnable, {bridge->ClockGenEnable});
}

void TZarnBridgeQaldoAgent::NormaliseApplicationParameter() {
  Application->SetAsString(NormalisedDirectionApplications(Application->GetAsString()));
}

void InitialiseBridgeAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  for (TClass unitClass : {TNetworkBridgeV1::StaticClass(), TNetworkBridgeV2::StaticClass(),
                           TWGWiresSide::StaticClass()})
    factory->RegisterAgent(unitClass, TZarnBridgeQaldoAgent::StaticClass());
}

// Removal goes by the base class TBridge, so a binding for any other class derived from it goes as
// well.
void FinaliseBridgeAgents() {
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->ObjectClass->InheritsFrom(TBridge::StaticClass());
  });
}
