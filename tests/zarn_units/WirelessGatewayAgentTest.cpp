// The bridge and wireless gateway agents against the simulator: the parameters they read and
// write back in their order after the base ones, a changes-only write to the unit, and the
// longer wait of a wireless unit's parameter read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GatewayModelTest.h"
#include "support/ReplyClock.h"
#include "UnitAgentFixture.h"
#include "WirelessGatewayFixture.h"
#include "installation/units/interface/TZarnBridgeQaldoAgent.h"
#include "installation/units/interface/TZarnWirelessGatewayQaldoAgent.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "qaldo/QaldoExceptions.h"

namespace {

using ztest::Lines;

// Supplies the wireless gateway fixture text to the base class. The tests rely on its unit
// numbers: 3 is a bridge, 5 a wireless gateway and 12 a generic unit.
class WirelessGatewayAgentTest : public ztest::UnitAgentTest {
 protected:
  std::string FixtureText() override { return ztest::WirelessGatewayFixture(); }
};

// Takes the first list by value and appends to that copy, so the shared base parameter names stay
// unchanged. Calls can be nested to join three lists.
Lines With(Lines names, const Lines& more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

// Checks the same settings three ways: the order of the parameter names, the values the unit
// object shows after a read, and the lines written back. Each parameter load is followed by an
// unlock load before the next unit is used.
TEST_F(WirelessGatewayAgentTest, TheParametersAreReadAndWrittenBackInTheirOrderAfterTheBaseOnes) {
  auto* bridge = dynamic_cast<TBridge*>(Unit(3));
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(ParameterNames(bridge),
            With(ztest::BaseParameterNames, {"ApplicationConnectEnabled", "BridgeCount",
                                             "BridgeAddress", "Burden", "ClockGenEnable"}));
  bridge->LoadWith({"ProgrammingParameters"});
  // The far network is the second entry of the route: BridgeAddress starts with 10 and 20,
  // BridgeCount is 2, and the remaining places are filled with 255.
  EXPECT_EQ(bridge->GetDestinationNetwork(), Home->Networks->FindByNumber(20));
  EXPECT_TRUE(bridge->GetAdjacentNetwork());
  EXPECT_EQ(bridge->GetApplicationName(), "All Applications");
  EXPECT_EQ(Sets(bridge, {"ProgrammingParameters"}),
            (Lines{"Application 255 255", "Project HOME", "UnitAddress 3", "UnitName UNIT3",
                   "ApplicationConnectEnabled 1", "BridgeCount 2",
                   "BridgeAddress 10 20 255 255 255 255 255 ", "Burden 0", "ClockGenEnable 1"}));
  bridge->LoadWith({"ProgrammingUnlock"});

  auto* gateway = dynamic_cast<TZarnWirelessGatewayUnit*>(Unit(5));
  ASSERT_NE(gateway, nullptr);
  EXPECT_EQ(gateway->ClassName(), "TZarnWirelessGatewayUnit");
  const Lines wireless = {"HouseCode",
                          "PropagateCollisions",
                          "UseSecurity",
                          "RepeatSALTransmission",
                          "RepeaterKind",
                          "MaxTransmitAttempts",
                          "MaxAvoidanceCollisions",
                          "MaxPacketCollisions",
                          "LockFlag"};
  const Lines own = {"ApplicationConnectEnabled", "SynchroniseToWired", "ForwardingMode",
                     "ForwardingRoute", "StatusMonitorApplication"};
  // The nested call fixes the order as base, wireless, then the gateway's own parameters.
  EXPECT_EQ(ParameterNames(gateway), With(With(ztest::BaseParameterNames, wireless), own));
  gateway->LoadWith({"ProgrammingParameters"});
  // The house code is shown highest byte first but written lowest byte first: "0A1B2C3D" goes out
  // as 0x3D 0x2C 0x1B 0x0A.
  EXPECT_EQ(gateway->GetHouseCode(), "0A1B2C3D");
  EXPECT_EQ(gateway->GetRepeaterKind(), wrkMeshRepeaterNode);
  EXPECT_TRUE(gateway->GetLockFlag());
  EXPECT_EQ(gateway->GetDestinationNetwork(), Home->Networks->FindByNumber(20));
  EXPECT_EQ(gateway->GetStatusMonitorApplication(), Main->Applications->Find(255));
  EXPECT_EQ(Sets(gateway, {"ProgrammingParameters"}),
            (Lines{"Application 255 255", "Project HOME", "UnitAddress 5", "UnitName UNIT5",
                   "HouseCode 0x3D 0x2C 0x1B 0x0A", "PropagateCollisions 1", "UseSecurity 0",
                   "RepeatSALTransmission 1", "RepeaterKind 128", "MaxTransmitAttempts 3",
                   "MaxAvoidanceCollisions 4", "MaxPacketCollisions 5", "LockFlag 1",
                   "ApplicationConnectEnabled 1", "SynchroniseToWired 1", "ForwardingMode 1",
                   "ForwardingRoute 27 10 20 255 255 255 255 ", "StatusMonitorApplication 255"}));
  gateway->LoadWith({"ProgrammingUnlock"});
}

TEST_F(WirelessGatewayAgentTest, AChangesOnlyWriteToTheUnitSendsTheChangedSettingAlone) {
  auto* gateway = dynamic_cast<TZarnWirelessGatewayUnit*>(Unit(5));
  ASSERT_NE(gateway, nullptr);
  gateway->LoadWith({"ProgrammingParameters"});
  // The fixture has UseSecurity at 0, so this is a real change; setting the value it already has
  // would leave nothing to write.
  gateway->SetUseSecurity(true);
  // Names all nine wireless parameters and the five of the gateway. With the whole family listed,
  // the single expected line also shows that the other thirteen did not count as changed.
  const std::set<std::string> family = {"HouseCode",
                                        "PropagateCollisions",
                                        "UseSecurity",
                                        "RepeatSALTransmission",
                                        "RepeaterKind",
                                        "MaxTransmitAttempts",
                                        "MaxAvoidanceCollisions",
                                        "MaxPacketCollisions",
                                        "LockFlag",
                                        "ApplicationConnectEnabled",
                                        "SynchroniseToWired",
                                        "ForwardingMode",
                                        "ForwardingRoute",
                                        "StatusMonitorApplication"};
  EXPECT_EQ(ChangedOnly(gateway, family), Lines{"UseSecurity 1"});
  gateway->LoadWith({"ProgrammingUnlock"});

  auto* bridge = dynamic_cast<TBridge*>(Unit(3));
  bridge->LoadWith({"ProgrammingParameters"});
  // The index starts at 0, so this replaces network 20 with the filler 255. One address is left,
  // and the count drops from 2 to 1 without being set: one call changes two parameters, and both
  // have to be written.
  bridge->SetBridgeAddress(1, 255);
  const std::set<std::string> bridgeFamily = {"ApplicationConnectEnabled", "BridgeCount",
                                              "BridgeAddress", "Burden", "ClockGenEnable"};
  EXPECT_EQ(ChangedOnly(bridge, bridgeFamily),
            (Lines{"BridgeCount 1", "BridgeAddress 10 255 255 255 255 255 255 "}));
  bridge->LoadWith({"ProgrammingUnlock"});
}

// Uses the same 12-second delay on two kinds of unit, a value between the two waits, so that one
// read succeeds and the other times out.
TEST_F(WirelessGatewayAgentTest, AWirelessUnitWaitsFifteenSecondsForItsParameters) {
  // The waits run on this clock, tied to the simulator, so the test does not really take 12
  // seconds. The scoped object keeps it installed until the test ends, covering both loads.
  ztest::TReplyClock clock(Server->Sim());
  plat::TScopedClock scoped(clock);
  // Answered after 12 seconds: within a wireless unit's wait.
  Server->Fault("delay 12000 for \"pp get\" times 1");
  TZarnUnit* gateway = Unit(5);
  gateway->LoadWith({"ProgrammingParameters"});
  // Exactly the delay has passed, so the read ended with the late reply and did not sit out the
  // full wait.
  EXPECT_EQ(clock.NowMs(), 12000);
  EXPECT_EQ(dynamic_cast<TZarnWirelessGatewayUnit*>(gateway)->GetHouseCode(), "0A1B2C3D");
  gateway->LoadWith({"ProgrammingUnlock"});

  // Beyond the 8 seconds any other unit waits.
  Server->Fault("delay 12000 for \"pp get\" times 1");
  // The fault is set a second time because "times 1" covers one reply only, and the gateway's read
  // has used up the first.
  TZarnUnit* generic = Unit(12);
  ASSERT_EQ(generic->ClassName(), "TZarnUnitGeneric");
  EXPECT_THROW(generic->LoadWith({"ProgrammingParameters"}), EQaldoUnitParameterLoadTimeout);
  // The unlock follows the failed load too, just as it follows a successful one.
  generic->LoadWith({"ProgrammingUnlock"});
}

}  // namespace
