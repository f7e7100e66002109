// The wireless side of the wireless gateway: a wireless unit that carries a bridge's settings
// (applications per direction, adjacent or remote network, the forwarding route and its
// destination, the remote networks) with a switch for synchronising to the wired side and a
// status-monitor application. Three firmware tiers differ in what they support.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "installation/units/interface/TBridge.h"
#include "installation/units/wireless/Kel_TZarnWirelessUnit.h"

class TZarnWirelessGatewayUnit : public TZarnWirelessUnit {
  KEL_CLASS(TZarnWirelessGatewayUnit, TZarnWirelessUnit)
 public:
  using inherited::inherited;
  static constexpr int BridgeAddressCount = 7;
  static constexpr int32_t NoBridgeAddress = -1;

  TZarnNetworksReferenceCollection* RemoteNetworks = nullptr;
  // The unit's primary (and secondary) application: an entry of Applications1 (and 2).
  TObjectReferenceAttribute* Application1 = nullptr;
  TObjectReferenceAttribute* Application2 = nullptr;
  TBooleanAttribute* AdjacentNetwork = nullptr;
  TBooleanAttribute* SynchroniseToWired = nullptr;
  TBooleanAttribute* RemoteNetwork = nullptr;
  std::array<TIntegerAttribute*, BridgeAddressCount> BridgeAddress{};
  TObjectReferenceAttribute* DestinationNetwork = nullptr;
  TObjectReferenceAttribute* StatusMonitorApplication = nullptr;

  // "All Applications" and "None" for application 255.
  std::string GetApplicationName() override;
  std::string GetApplication2Name() override;
  virtual bool SupportsSynchroniseToWired() { return true; }

  // References to the network's applications, sorted by tag name without regard to case, the
  // placeholder standing for 255; made on first use with the network as their owner.
  TZarnReferenceApplicationManager* GetApplications1();
  TZarnReferenceApplicationManager* GetApplications2();
  // The two applications numbered 255 that stand for "every application" and "none"; they
  // belong to the unit and to no collection.
  TZarnApplication* GetAllApplicationsPlaceholder() { return AllApplications; }
  TZarnApplication* GetNoApplicationPlaceholder() { return NoApplication; }

  bool GetAdjacentNetwork() { return AdjacentNetwork->GetValue(); }
  void SetAdjacentNetwork(bool value) { AdjacentNetwork->SetValue(value); }
  bool GetSynchroniseToWired() { return SynchroniseToWired->GetValue(); }
  void SetSynchroniseToWired(bool value) { SynchroniseToWired->SetValue(value); }
  bool GetRemoteNetwork() { return RemoteNetwork->GetValue(); }
  void SetRemoteNetwork(bool value) { RemoteNetwork->SetValue(value); }
  int32_t GetBridgeAddress(int index) { return BridgeAddress.at(index)->GetValue(); }
  void SetBridgeAddress(int index, int32_t value) { BridgeAddress.at(index)->SetValue(value); }
  TZarnNetwork* GetDestinationNetwork();
  // None also sets every bridge address to -1.
  void SetDestinationNetwork(TZarnNetwork* network);
  TZarnApplication* GetStatusMonitorApplication() {
    return ReferencedApplication(StatusMonitorApplication);
  }
  void SetStatusMonitorApplication(TZarnApplication* application) {
    StatusMonitorApplication->SetObject(application);
  }

  // Every application of the network not yet in a list is added to it; nothing is removed.
  void RebuildGatewayApplicationLists();
  // The lists, then the remote networks.
  void RebuildGatewayLists();
  // The entry of the number in the list (Applications1 or Applications2); a missing one is
  // taken from the network, which makes the application when it has none.
  TZarnApplication* DirectionApplication(TZarnReferenceApplicationManager* list, int32_t number);

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  TZarnReferenceApplicationManager* MakeList(const std::string& name);
  TZarnApplication* PlaceholderOf(TZarnReferenceApplicationManager* list);
  void AddEntry(TZarnReferenceApplicationManager* list, TZarnApplication* application);

  TZarnReferenceApplicationManager* Applications1 = nullptr;  // owned
  TZarnReferenceApplicationManager* Applications2 = nullptr;  // owned
  TZarnApplication* AllApplications = nullptr;                // owned
  TZarnApplication* NoApplication = nullptr;                  // owned
};

// Firmware "0" to "1.1.0": without synchronising to the wired side.
class TZarnWGUnitNoSynchroniseToWired : public TZarnWirelessGatewayUnit {
  KEL_CLASS(TZarnWGUnitNoSynchroniseToWired, TZarnWirelessGatewayUnit)
 public:
  using inherited::inherited;
  bool SupportsSynchroniseToWired() override { return false; }
};

// Firmware "1.2.0" to "1.4.91": nor with repeated transmission.
class TZarnWGUnitNoRepeatSALTransmission : public TZarnWGUnitNoSynchroniseToWired {
  KEL_CLASS(TZarnWGUnitNoRepeatSALTransmission, TZarnWGUnitNoSynchroniseToWired)
 public:
  using inherited::inherited;
  bool SupportsRepeatTransmission() override { return false; }
};

// Module start: the three tiers under the two wireless-side codes in the unit-type factory
// (made first when missing). The end takes them out again.
void InitialiseWirelessGatewayUnits();
void FinaliseWirelessGatewayUnits();
