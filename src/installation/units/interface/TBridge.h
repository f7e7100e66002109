// Network bridges: a pair of units that joins two bus networks, one unit in each. A bridge
// says which applications pass it in each direction, whether it leads to the adjacent network
// only or on to remote ones, and the chain of bridge addresses (network numbers) to the
// destination network. The helpers below are shared with the wireless gateway, which carries
// the same settings on a wireless unit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnUnit.h"
#include "keshxml/Kel_TIntegerAttribute.h"

class TZarnNetwork;

// What stands for application 255 in the first and in the second direction.
inline constexpr const char* AllApplicationsText = "All Applications";
inline constexpr const char* NoApplicationText = "None";

// References to networks, found by network number.
class TZarnNetworksReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TZarnNetworksReferenceCollection, TKeshObjectReferenceCollection)
 public:
  explicit TZarnNetworksReferenceCollection(TCollectionManager* manager = nullptr,
                                            std::string name = "RemoteNetworks");
  TZarnNetwork* NetworkAt(int index);
  // The first referenced network with the number; none when there is none.
  TZarnNetwork* FindByNumber(int32_t number);

 protected:
  void Construct() override;
};

// --- shared with the wireless gateway

// The network of the unit's project with the number; none without one (0 is looked up too).
TZarnNetwork* FindProjectNetwork(TZarnUnit* unit, int32_t number);
// The networks reachable beyond the one whose number is the unit's address: through every
// bridge or gateway unit of each explored network, depth first, each network once. The
// unit's own network and the one at its address are explored but not listed.
void CollectRemoteNetworks(TZarnUnit* unit, TZarnNetworksReferenceCollection* remote);
// The last network number of the chain before the first address that is 0 or names no
// network of the project; 0 when the first one already does.
int32_t ChainDestination(TZarnUnit* unit, const std::vector<int32_t>& addresses);
// Empty without an application, the text for application 255, else its tag name.
std::string DirectionApplicationName(TZarnApplication* application, const char* text255);
// The two numbers of an "Application" parameter; a missing item is 255; an item that is no
// number, or one the bus cannot carry, fails the read, naming the parameter.
std::pair<int32_t, int32_t> DirectionApplicationNumbers(const std::string& parameter);
// The parameter as "<first> <second>", each read as DirectionApplicationNumbers does.
std::string NormalisedDirectionApplications(const std::string& parameter);
// "<first> <second>", 255 standing for a direction without application.
std::string DirectionApplicationParameter(TZarnApplication* first, TZarnApplication* second);
// The application an object reference attribute holds; none when it holds another object.
TZarnApplication* ReferencedApplication(TObjectReferenceAttribute* attribute);
// The destination reference takes the network; none also sets every address of the chain to
// the value that stands for none.
template <class Addresses>
void SetChainDestination(TObjectReferenceAttribute* destination, Addresses& addresses,
                         TKeshObject* network, int32_t none) {
  destination->SetObject(network);
  if (!network)
    for (TIntegerAttribute* address : addresses) address->SetValue(none);
}

class TBridge : public TZarnUnit {
  KEL_CLASS(TBridge, TZarnUnit)
 public:
  using inherited::inherited;
  static constexpr int BridgeAddressCount = 8;
  static constexpr int32_t NoBridgeAddress = 255;

  // Copies of the network's applications, owned by the bridge.
  TZarnApplicationManager* Applications1 = nullptr;
  TZarnApplicationManager* Applications2 = nullptr;
  TZarnNetworksReferenceCollection* RemoteNetworks = nullptr;
  // An application of Applications1 (and 2): the unit's primary (and secondary) application.
  TObjectReferenceAttribute* Application1 = nullptr;
  TObjectReferenceAttribute* Application2 = nullptr;
  TBooleanAttribute* AdjacentNetwork = nullptr;
  TBooleanAttribute* RemoteNetwork = nullptr;
  std::array<TIntegerAttribute*, BridgeAddressCount> BridgeAddress{};
  TObjectReferenceAttribute* DestinationNetwork = nullptr;

  // "All Applications" and "None" for application 255.
  std::string GetApplicationName() override;
  std::string GetApplication2Name() override;
  virtual bool GenerationFlagA() { return false; }
  virtual bool GenerationFlagB() { return false; }

  bool GetAdjacentNetwork() { return AdjacentNetwork->GetValue(); }
  void SetAdjacentNetwork(bool value) { AdjacentNetwork->SetValue(value); }
  bool GetRemoteNetwork() { return RemoteNetwork->GetValue(); }
  void SetRemoteNetwork(bool value) { RemoteNetwork->SetValue(value); }
  int32_t GetBridgeAddress(int index) { return BridgeAddress.at(index)->GetValue(); }
  void SetBridgeAddress(int index, int32_t value) { BridgeAddress.at(index)->SetValue(value); }
  TZarnNetwork* GetDestinationNetwork();
  // None also sets every bridge address to 255.
  void SetDestinationNetwork(TZarnNetwork* network);

  // Both lists refilled with fresh copies of the network's applications, and the remote
  // networks collected again. Each direction keeps its choice: the new copy of the same
  // number, else the one of 255.
  void RebuildBridgeApplicationLists();
  // The copy of the number in the list (Applications1 or Applications2); a missing one is
  // copied from the network, which makes the application when it has none.
  TZarnApplication* DirectionApplication(TZarnApplicationManager* list, int32_t number);

 protected:
  void Initialise() override;

 private:
  const char* Text255Of(TZarnApplicationManager* list);
  TZarnApplication* AddCopy(TZarnApplicationManager* list, int32_t number,
                            const std::string& tagName);
  void RefillList(TZarnApplicationManager* list, TObjectReferenceAttribute* choice);
};

// The first generation of bridge halves.
class TNetworkBridgeV1 : public TBridge {
  KEL_CLASS(TNetworkBridgeV1, TBridge)
 public:
  using inherited::inherited;
};

// The second generation.
class TNetworkBridgeV2 : public TBridge {
  KEL_CLASS(TNetworkBridgeV2, TBridge)
 public:
  using inherited::inherited;
  bool GenerationFlagA() override { return true; }
  bool GenerationFlagB() override { return true; }
};

// The wired side of the wireless gateway.
class TWGWiresSide : public TNetworkBridgeV2 {
  KEL_CLASS(TWGWiresSide, TNetworkBridgeV2)
 public:
  using inherited::inherited;
};

// Module start: the bridge halves and the gateway's wired side in the unit-type factory (made
// first when missing), every firmware. The end takes them out again.
void InitialiseBridgeUnits();
void FinaliseBridgeUnits();
