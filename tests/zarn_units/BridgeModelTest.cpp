// The bridges and the wireless gateway without a server: their registrations and firmware
// tiers, the application lists of the two directions, the remote networks, and the bridge
// chain and forwarding route as the agents read and write them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/interface/TZarnBridgeQaldoAgent.h"
#include "installation/units/interface/TZarnWirelessGatewayQaldoAgent.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "support/ExpectFailure.h"

namespace {

using Numbers = std::vector<int32_t>;

// Runs the bridge and gateway agents with no server. To test a read, the agent's attributes are
// filled with parameter text, CopyGatewayAttributesToEntity is called and the model is checked; a
// write goes the other way through CopyEntityToGatewayAttributes. SetUp lays out a project with
// network 254 and its applications 56 and 255, and the networks a test adds decide where a chain
// of bridges ends.
class BridgeModelTest : public ::testing::Test {
 protected:
  // Also called from inside a test to start a row afresh: the workspace is replaced and the
  // pointers into it are set again, so nothing may hold on to a unit or network from before.
  void SetUp() override {
    Ws = MakeOwned<TQaldoWorkSpace>();
    auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
    ASSERT_NE(installation, nullptr);
    Project = installation->Projects->CreateProject();
    Main = Network(254);
    Lighting = AddApplication(Main, 56, "Lighting");
    Unused = AddApplication(Main, 255, UnusedText);
  }
  TZarnNetwork* Network(int32_t number) { return Project->Networks->CreateNetwork(number); }
  static TZarnApplication* AddApplication(TZarnNetwork* network, int32_t number,
                                          const std::string& name) {
    TZarnApplication* application = network->Applications->CreateApplication();
    application->SetAddress(number);
    application->TagName->SetAsString(name);
    return application;
  }
  // Code and firmware together pick the class the factory creates, so a caller chooses a tier
  // through the firmware text. The address is set both as address and as unit address; for a
  // bridge it is also the number of the network on its far side.
  TZarnUnit* Make(TZarnNetwork* network, const std::string& code, const std::string& firmware,
                  int32_t address) {
    TZarnUnit* unit = UnitTypeFactory()->CreateUnitIn(Ws.get(), code, firmware);
    network->Units->Add(unit);
    unit->SetAddress(address);
    unit->SetUnitAddress(address);
    unit->SetUnitType(code);
    return unit;
  }
  TBridge* MakeBridge(int32_t address = 3) {
    return dynamic_cast<TBridge*>(Make(Main, UnitCodes::BridgeV2, "2.0", address));
  }
  // Firmware 1.5.0 falls in the range from 1.4.92, which gives TZarnWirelessGatewayUnit itself and
  // not one of the two older tiers.
  TZarnWirelessGatewayUnit* MakeGateway() {
    return dynamic_cast<TZarnWirelessGatewayUnit*>(
        Make(Main, UnitCodes::GatewayWireless, "1.5.0", 5));
  }
  // Creates the agent directly and points it at the unit, with no session opened: the tests run
  // just the conversions between attributes and model.
  template <class A>
  static TOwned<A> AgentFor(TZarnUnit* unit) {
    TOwned<A> agent(New<A>());
    agent->Target = unit;
    return agent;
  }
  // Keeps the order of the list, so a comparison checks the sorting as well as the content.
  static std::vector<std::string> Entries(TCustomKeshObjectCollection* list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list->GetCount(); ++i) {
      auto* application = dynamic_cast<TZarnApplication*>(list->GetItem(i));
      entries.push_back(std::to_string(application->GetNumber()) + " " + application->GetTagName());
    }
    return entries;
  }
  static std::string NumberOf(TZarnNetwork* network) {
    return network ? std::to_string(network->GetNetworkNumber()) : std::string("none");
  }

  TOwned<TQaldoWorkSpace> Ws;
  TProject* Project = nullptr;
  TZarnNetwork* Main = nullptr;
  TZarnApplication* Lighting = nullptr;
  TZarnApplication* Unused = nullptr;
};

TEST_F(BridgeModelTest, TheHalvesAndTheGatewayTiersAreRegisteredInTheirOrder) {
  std::vector<std::string> registered;
  for (TUnitTypeRegistration* r : *UnitTypeFactory())
    if (r->UnitClass->InheritsFrom(TBridge::StaticClass()) ||
        r->UnitClass->InheritsFrom(TZarnWirelessGatewayUnit::StaticClass()))
      registered.push_back(r->TypeName + " " + r->UnitClass->ClassName() + " " + r->MinFirmware +
                           ".." + r->MaxFirmware);
  using namespace UnitCodes;
  const std::string wgw = GatewayWireless, far = GatewayWirelessFar;
  EXPECT_EQ(registered, (std::vector<std::string>{
                            std::string(BridgeV1) + " TNetworkBridgeV1 0..9",
                            std::string(BridgeV1Far) + " TNetworkBridgeV1 0..9",
                            std::string(BridgeV2) + " TNetworkBridgeV2 0..9",
                            std::string(BridgeV2Far) + " TNetworkBridgeV2 0..9",
                            std::string(GatewayWired) + " TWGWiresSide 0..9",
                            std::string(GatewayWiredFar) + " TWGWiresSide 0..9",
                            std::string(GatewayWiredPlus) + " TWGWiresSide 0..9",
                            wgw + " TZarnWGUnitNoSynchroniseToWired 0..1.1.0",
                            far + " TZarnWGUnitNoSynchroniseToWired 0..1.1.0",
                            wgw + " TZarnWGUnitNoRepeatSALTransmission 1.2.0..1.4.91",
                            far + " TZarnWGUnitNoRepeatSALTransmission 1.2.0..1.4.91",
                            wgw + " TZarnWirelessGatewayUnit 1.4.92..9",
                            far + " TZarnWirelessGatewayUnit 1.4.92..9",
                        }));

  // Firmware at both edges of the middle range. Repeat is true at 1.1.0, false from 1.2.0 through
  // 1.4.91 and true again from 1.4.92, so it does not simply come with a newer version.
  const struct {
    const char* Firmware;
    const char* ClassName;
    bool Synchronise, Repeat;
  } tiers[] = {
      {"1.1.0", "TZarnWGUnitNoSynchroniseToWired", false, true},
      {"1.2.0", "TZarnWGUnitNoRepeatSALTransmission", false, false},
      {"1.4.91", "TZarnWGUnitNoRepeatSALTransmission", false, false},
      {"1.4.92", "TZarnWirelessGatewayUnit", true, true},
  };
  for (const char* code : {GatewayWireless, GatewayWirelessFar})
    for (const auto& tier : tiers) {
      SCOPED_TRACE(std::string(code) + " " + tier.Firmware);
      auto* unit = dynamic_cast<TZarnWirelessGatewayUnit*>(Make(Main, code, tier.Firmware, 5));
      ASSERT_NE(unit, nullptr);
      EXPECT_EQ(unit->ClassName(), tier.ClassName);
      EXPECT_EQ(unit->SupportsSynchroniseToWired(), tier.Synchronise);
      EXPECT_EQ(unit->SupportsRepeatTransmission(), tier.Repeat);
    }
  // GatewayWirelessPlus has no registration at all, and 1.1.5 lies in the gap between 1.1.0 and
  // 1.2.0; both cases end in the generic unit.
  for (const char* code : {GatewayWireless, GatewayWirelessFar, GatewayWirelessPlus})
    EXPECT_EQ(Make(Main, code, code == GatewayWirelessPlus ? "1.5.0" : "1.1.5", 5)->ClassName(),
              "TZarnUnitGeneric")
        << code;

  const struct {
    const char* Code;
    const char* ClassName;
    bool Flags;
  } halves[] = {{BridgeV1, "TNetworkBridgeV1", false},
                {BridgeV2Far, "TNetworkBridgeV2", true},
                {GatewayWiredPlus, "TWGWiresSide", true}};
  for (const auto& half : halves) {
    auto* bridge = dynamic_cast<TBridge*>(Make(Main, half.Code, "3.0", 3));
    ASSERT_NE(bridge, nullptr) << half.Code;
    EXPECT_EQ(bridge->ClassName(), half.ClassName);
    EXPECT_EQ(bridge->GenerationFlagA(), half.Flags);
    EXPECT_EQ(bridge->GenerationFlagB(), half.Flags);
  }
}

// Reads the application pair twice into the same bridge, writes it back and then rebuilds the
// lists alone. The first number of the parameter chooses from Applications1, the second from
// Applications2.
TEST_F(BridgeModelTest, EachDirectionOffersCopiesOfTheNetworksApplicationsOwnedByTheBridge) {
  TBridge* bridge = MakeBridge();
  TOwned<TZarnBridgeQaldoAgent> agent = AgentFor<TZarnBridgeQaldoAgent>(bridge);
  agent->Application->SetAsString("56 255");
  agent->CopyGatewayAttributesToEntity();
  // 255 has a different name in each direction, so the two lists need copies of their own.
  EXPECT_EQ(Entries(bridge->Applications1),
            (std::vector<std::string>{"56 Lighting", "255 All Applications"}));
  EXPECT_EQ(Entries(bridge->Applications2), (std::vector<std::string>{"56 Lighting", "255 None"}));
  for (TZarnApplicationManager* list : {bridge->Applications1, bridge->Applications2})
    for (int i = 0; i < list->GetCount(); ++i) {
      EXPECT_NE(list->ApplicationAt(i), Lighting);
      EXPECT_NE(list->ApplicationAt(i), Unused);
      EXPECT_EQ(list->ApplicationAt(i)->GetParent(), bridge);
    }
  // The choices are the copies, and they are the unit's applications.
  EXPECT_EQ(bridge->GetApplication(), bridge->Applications1->Find(56));
  EXPECT_EQ(bridge->GetApplication2(), bridge->Applications2->Find(255));
  EXPECT_EQ(bridge->GetApplicationName(), "Lighting");
  EXPECT_EQ(bridge->GetApplication2Name(), "None");

  // A second read frees the first read's copies; nothing is left pointing at them.
  agent->Application->SetAsString("255 56");
  agent->CopyGatewayAttributesToEntity();
  EXPECT_EQ(bridge->Applications1->GetCount(), 2);
  EXPECT_EQ(bridge->GetApplication(), bridge->Applications1->Find(255));
  EXPECT_EQ(bridge->GetApplication2(), bridge->Applications2->Find(56));
  EXPECT_EQ(bridge->GetApplicationName(), "All Applications");
  EXPECT_EQ(bridge->GetApplication2Name(), "Lighting");
  agent->CopyEntityToGatewayAttributes();
  EXPECT_EQ(agent->Application->GetAsString(), "255 56");

  // A rebuild on its own keeps each direction's choice by number.
  bridge->RebuildBridgeApplicationLists();
  EXPECT_EQ(bridge->GetApplication(), bridge->Applications1->Find(255));
  EXPECT_EQ(bridge->GetApplication2Name(), "Lighting");
}

// The search starts in the network at the bridge's address, here 3, and goes on through the
// bridges found there: the one at address 5 leads to network 5. Network 3 itself is adjacent and
// left out, as is 254, where the bridge stands.
TEST_F(BridgeModelTest, RemoteNetworksAreThoseBeyondTheAdjacentNetworkEachOnce) {
  TBridge* bridge = MakeBridge(3);
  TZarnNetwork* three = Network(3);
  TZarnNetwork* five = Network(5);
  // Exists, so that its absence from the result comes from the DIM4 and not from a missing
  // network.
  Network(7);
  Make(three, UnitCodes::BridgeV1, "1.0", 5);
  Make(three, "DIM4", "1.0", 7);                 // no bridge: network 7 is not reached
  Make(five, UnitCodes::BridgeV1Far, "1.0", 3);  // back to an explored network
  Make(five, UnitCodes::GatewayWired, "1.0", 254);
  Make(five, UnitCodes::GatewayWireless, "1.5.0", 9);  // no network 9
  bridge->RebuildBridgeApplicationLists();
  ASSERT_EQ(bridge->RemoteNetworks->GetCount(), 1);
  EXPECT_EQ(bridge->RemoteNetworks->NetworkAt(0), five);
  EXPECT_EQ(bridge->RemoteNetworks->FindByNumber(5), five);
  EXPECT_EQ(bridge->RemoteNetworks->FindByNumber(3), nullptr);

  // Without a network at the bridge's address there is nothing beyond it.
  bridge->SetAddress(4);
  // This rebuild has to empty the list the first one filled.
  bridge->RebuildBridgeApplicationLists();
  EXPECT_EQ(bridge->RemoteNetworks->GetCount(), 0);
}

// The networks created for a row decide how far its chain is followed. With 10 alone the
// destination is 10, although 20 is still kept as the second address. With 20 alone the first step
// already fails: there is no destination, and the eight addresses become 255.
TEST_F(BridgeModelTest, TheBridgeChainEndsAtTheLastNetworkTheProjectHas) {
  // Places a short chain leaves open read as 0: "10 20" gives 10, 20 and five zeros. In the last
  // row the empty chain is all zeros and leads to network 0, which that row creates.
  const struct {
    Numbers Networks;
    std::string Chain;
    std::string Destination;
    Numbers Addresses;
  } rows[] = {
      {{10, 20}, "10 20 0 0 0 0 0", "20", {10, 20, 0, 0, 0, 0, 0, 0}},
      {{10}, "10 20 0 0 0 0 0", "10", {10, 20, 0, 0, 0, 0, 0, 0}},
      {{20}, "10 20 0 0 0 0 0", "none", {255, 255, 255, 255, 255, 255, 255, 255}},
      {{10, 20, 30}, "10 20", "20", {10, 20, 0, 0, 0, 0, 0, 0}},
      {{0, 20}, "", "0", {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Chain + " with " + std::to_string(row.Networks.size()) + " networks");
    // A fresh project for each row; networks left from the row before would let a chain run
    // further than the row expects.
    SetUp();
    for (int32_t number : row.Networks) Network(number);
    TBridge* bridge = MakeBridge();
    // No row uses 99, so a read that touches the eighth address shows.
    bridge->SetBridgeAddress(7, 99);
    TOwned<TZarnBridgeQaldoAgent> agent = AgentFor<TZarnBridgeQaldoAgent>(bridge);
    agent->BridgeAddress->SetAsString(row.Chain);
    agent->BridgeCount->SetValue(2);
    agent->CopyGatewayAttributesToEntity();
    EXPECT_EQ(NumberOf(bridge->GetDestinationNetwork()), row.Destination);
    Numbers addresses;
    for (int i = 0; i < TBridge::BridgeAddressCount; ++i)
      addresses.push_back(bridge->GetBridgeAddress(i));
    // The eighth address is not read: it keeps its value unless the chain ends nowhere.
    Numbers expected = row.Addresses;
    if (row.Destination != "none") expected[7] = 99;
    EXPECT_EQ(addresses, expected);
    // Holds for the row without a destination as well.
    EXPECT_TRUE(bridge->GetRemoteNetwork());
  }
}

// Both 0 and 255 in the model are written as 255. The count is the place of the last address in
// use, not how many are used: 10, 0, 30, 255, 0, 0, 70 holds three addresses and gives 7.
TEST_F(BridgeModelTest, TheBridgeWritesEveryAddressAndCountsTheUsedOnes) {
  const struct {
    Numbers Addresses;
    std::string Chain;
    int32_t Count;
  } rows[] = {
      {{10, 20, 255, 0, 0, 0, 0}, "10 20 255 255 255 255 255 ", 2},
      {{0, 0, 0, 0, 0, 0, 0}, "255 255 255 255 255 255 255 ", 0},
      {{10, 0, 30, 255, 0, 0, 70}, "10 255 30 255 255 255 70 ", 7},
  };
  TBridge* bridge = MakeBridge();
  TOwned<TZarnBridgeQaldoAgent> agent = AgentFor<TZarnBridgeQaldoAgent>(bridge);
  for (const auto& row : rows) {
    for (int i = 0; i < 7; ++i) bridge->SetBridgeAddress(i, row.Addresses[i]);
    // The chain written has seven items, so 80 must not show up in it.
    bridge->SetBridgeAddress(7, 80);
    agent->CopyEntityToGatewayAttributes();
    EXPECT_EQ(agent->BridgeAddress->GetAsString(), row.Chain);
    EXPECT_EQ(agent->BridgeCount->GetValue(), row.Count) << row.Chain;
  }
  // Without applications chosen both directions are written as 255.
  EXPECT_EQ(agent->Application->GetAsString(), "255 255");

  // Missing numbers are filled up with 255 and surplus blanks fall away, so these texts end up as
  // two numbers with one blank between them.
  const struct {
    std::string Text, Tidied;
  } applications[] = {
      {"56", "56 255"}, {"", "255 255"}, {"56 203", "56 203"}, {" 56  57 ", "56 57"}};
  for (const auto& a : applications) {
    agent->Application->SetAsString(a.Text);
    agent->NormaliseApplicationParameter();
    EXPECT_EQ(agent->Application->GetAsString(), a.Tidied) << a.Text;
  }
  // An item that is no number, or one no bus can carry, is refused by name on either side of
  // the wireless link: never taken as application 0, nor as 255, which lets every application
  // pass and which the next write would give the unit.
  const std::string noNumber = "no number the unit can hold";
  const std::string beyond = "the unit holds a number from 0 to 255";
  // 2147483648 does not fit a signed 32-bit integer and counts as no number, while 300 and -1 can
  // be read and fail on the range. A vertical tab does not part items as a blank does, so it stays
  // in the item named.
  const struct {
    std::string Text, Item, Holds;
  } spoilt[] = {{"abc", "abc", noNumber},
                {"56 abc", "abc", noNumber},
                {"2147483648", "2147483648", noNumber},
                {"5\v 6", "5\v", noNumber},
                {"300 56", "300", beyond},
                {"56 256", "256", beyond},
                {"-1", "-1", beyond}};
  TOwned<TZarnWirelessGatewayQaldoAgent> gateway =
      AgentFor<TZarnWirelessGatewayQaldoAgent>(MakeGateway());
  // The list type is spelled out because the two pointers have different types, from which a plain
  // braced list could not deduce one.
  for (TZarnUnitQaldoAgent* side :
       std::initializer_list<TZarnUnitQaldoAgent*>{agent.get(), gateway.get()})
    for (const auto& s : spoilt) {
      side->Application->SetAsString(s.Text);
      ExpectFailure<EQaldoUnitParameterFormatError>(
          [&] { side->NormaliseApplicationParameter(); },
          "Application read as \"" + s.Item + "\": " + s.Holds);
    }
}

// The forwarding mode is worked out from the addresses. Seven times -1 turns it off, and the route
// then has no header item; seven zeros keep it on, with header 9 and no address. In the route -1
// and 0 both become 255.
TEST_F(BridgeModelTest, TheGatewayWritesItsRouteWithAHeaderThatCountsTheAddresses) {
  const struct {
    Numbers Addresses;
    bool Mode;
    std::string Route;
  } rows[] = {
      {{10, 20, -1, -1, -1, -1, -1}, true, "27 10 20 255 255 255 255 "},
      {{-1, -1, -1, -1, -1, -1, -1}, false, "255 255 255 255 255 255 "},
      {{0, 0, 0, 0, 0, 0, 0}, true, "9 255 255 255 255 255 255 "},
      {{10, 20, 30, 40, 50, 60, -1}, true, "0 10 20 30 40 50 60 "},
  };
  TZarnWirelessGatewayUnit* unit = MakeGateway();
  TOwned<TZarnWirelessGatewayQaldoAgent> agent = AgentFor<TZarnWirelessGatewayQaldoAgent>(unit);
  for (const auto& row : rows) {
    // The unit keeps seven addresses, but the route has room for six, so the seventh is not
    // written.
    for (int i = 0; i < 7; ++i) unit->SetBridgeAddress(i, row.Addresses[i]);
    agent->CopyEntityToGatewayAttributes();
    EXPECT_EQ(agent->ForwardingMode->GetValue(), row.Mode) << row.Route;
    EXPECT_EQ(agent->ForwardingRoute->GetAsString(), row.Route);
  }
}

// One gateway takes three reads in a row, and each starts from the addresses the one before it
// left. The first item of the route is its header; the six after it belong to addresses 0 to 5,
// with 255 read as -1.
TEST_F(BridgeModelTest, TheGatewayReadsItsRouteIntoTheAddressesOfKnownNetworks) {
  Network(10);
  TZarnNetwork* twenty = Network(20);
  TZarnWirelessGatewayUnit* unit = MakeGateway();
  TOwned<TZarnWirelessGatewayQaldoAgent> agent = AgentFor<TZarnWirelessGatewayQaldoAgent>(unit);
  auto read = [&](bool mode, const std::string& route) {
    agent->ForwardingMode->SetValue(mode);
    agent->ForwardingRoute->SetAsString(route);
    agent->CopyGatewayAttributesToEntity();
    Numbers addresses;
    for (int i = 0; i < TZarnWirelessGatewayUnit::BridgeAddressCount; ++i)
      addresses.push_back(unit->GetBridgeAddress(i));
    return addresses;
  };
  // The seventh address stays 0, its value in a new unit, because the route has no item for it.
  EXPECT_EQ(read(true, "27 10 20 255 255 255 255"), (Numbers{10, 20, -1, -1, -1, -1, 0}));
  EXPECT_EQ(unit->GetDestinationNetwork(), twenty);
  EXPECT_TRUE(unit->GetRemoteNetwork());

  // An item that names no network and is not 255 leaves its address as it was.
  EXPECT_EQ(read(true, "27 10 99 255 255 255 255"), (Numbers{10, 20, -1, -1, -1, -1, 0}));
  EXPECT_EQ(unit->GetDestinationNetwork(), twenty);

  // Without forwarding, and without a network 0, every address goes.
  EXPECT_EQ(read(false, "27 10 20 255 255 255 255"), (Numbers{-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(unit->GetDestinationNetwork(), nullptr);
  EXPECT_FALSE(unit->GetRemoteNetwork());
}

// As with the 99 above, the second item has no network, but this unit holds no earlier address:
// address 1 keeps the 0 of a new unit, and the destination is network 10, the last one found.
TEST_F(BridgeModelTest, AGatewayNeverReadStopsAtTheFirstMissingNetwork) {
  Network(10);
  TZarnWirelessGatewayUnit* unit = MakeGateway();
  TOwned<TZarnWirelessGatewayQaldoAgent> agent = AgentFor<TZarnWirelessGatewayQaldoAgent>(unit);
  agent->ForwardingMode->SetValue(true);
  agent->ForwardingRoute->SetAsString("27 10 20 255 255 255 255");
  agent->CopyGatewayAttributesToEntity();
  EXPECT_EQ(unit->GetBridgeAddress(1), 0);
  EXPECT_EQ(NumberOf(unit->GetDestinationNetwork()), "10");
  EXPECT_TRUE(unit->GetRemoteNetwork());
}

// Unlike the bridge, the gateway lists the network's own application objects and not copies. Just
// 255 is replaced, by a separate placeholder for each direction that the unit itself hands out.
TEST_F(BridgeModelTest, TheGatewayListsReferToTheNetworksApplicationsAndThePlaceholdersFor255) {
  // In lower case, so that a sort by character code, which puts capitals first, would place it
  // after Lighting.
  TZarnApplication* climate = AddApplication(Main, 136, "climate");
  TZarnWirelessGatewayUnit* unit = MakeGateway();
  TOwned<TZarnWirelessGatewayQaldoAgent> agent = AgentFor<TZarnWirelessGatewayQaldoAgent>(unit);
  agent->Application->SetAsString("255 56");
  agent->CopyGatewayAttributesToEntity();
  // Sorted by tag name without regard to case.
  EXPECT_EQ(Entries(unit->GetApplications1()),
            (std::vector<std::string>{"255 All Applications", "136 climate", "56 Lighting"}));
  EXPECT_EQ(Entries(unit->GetApplications2()),
            (std::vector<std::string>{"136 climate", "56 Lighting", "255 None"}));
  EXPECT_EQ(unit->GetApplications1()->GetApplication(136, false), climate);
  EXPECT_EQ(unit->GetApplications1()->GetApplication(255, false),
            unit->GetAllApplicationsPlaceholder());
  EXPECT_EQ(unit->GetApplications2()->GetApplication(255, false),
            unit->GetNoApplicationPlaceholder());
  EXPECT_EQ(unit->GetApplication(), unit->GetAllApplicationsPlaceholder());
  EXPECT_EQ(unit->GetApplication2(), Lighting);
  EXPECT_EQ(unit->GetApplicationName(), "All Applications");
  EXPECT_EQ(unit->GetApplication2Name(), "Lighting");

  // A rebuild must not add to what the lists already hold: still three entries.
  unit->RebuildGatewayLists();
  EXPECT_EQ(unit->GetApplications1()->GetCount(), 3);
  EXPECT_EQ(unit->GetApplications2()->GetCount(), 3);

  // An empty status-monitor application reads as 255 and is written back so.
  agent->StatusMonitorApplication->SetAsString("");
  agent->CopyGatewayAttributesToEntity();
  // Here 255 gives the network's own application, not a placeholder as in the two direction lists.
  EXPECT_EQ(unit->GetStatusMonitorApplication(), Unused);
  // Read again, the placeholder still stands for 255.
  EXPECT_EQ(unit->GetApplication(), unit->GetAllApplicationsPlaceholder());
  agent->CopyEntityToGatewayAttributes();
  EXPECT_EQ(agent->StatusMonitorApplication->GetAsString(), "255");
  EXPECT_EQ(agent->Application->GetAsString(), "255 56");
}

}  // namespace
