// The radio settings of every wireless unit without a server: the house code both ways and
// its setter, the repeater-kind and application-type codes, the lock flag, and the class
// checks of the wireless and gateway agents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "AssertionMessage.h"
#include "qaldo/QaldoExceptions.h"
#include "support/ExpectFailure.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/interface/TZarnBridgeQaldoAgent.h"
#include "installation/units/interface/TZarnWirelessGatewayQaldoAgent.h"
#include "UnitModelTest.h"
#include "installation/units/wireless/Kel_TWirelessCommon.h"
#include "installation/units/wireless/Kel_TZarnWirelessUnitQaldoAgent.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoWorkSpace.h"

using ::testing::HasSubstr;
using ztest::AssertionOf;

namespace {

class WirelessUnitTest : public ztest::UnitModelTest {
 protected:
  void SetUp() override {
    UnitModelTest::SetUp();
    TZarnApplication* unused = Network->Applications->CreateApplication();
    unused->SetAddress(255);
    Unit = New<TZarnWirelessUnit>(Ws.get());
    Network->Units->Add(Unit);
    Unit->SetAddress(9);
    Agent.reset(New<TZarnWirelessUnitQaldoAgent>());
    Agent->Target = Unit;
  }

  TZarnWirelessUnit* Unit = nullptr;
  TOwned<TZarnWirelessUnitQaldoAgent> Agent;
};

// The eight digits are four pairs, written last pair first: 0A 1B 2C 3D becomes 0x3D 0x2C 0x1B
// 0x0A, and reading turns the order round again.
TEST_F(WirelessUnitTest, TheHouseCodeTravelsAsFourBytesLastPairFirst) {
  const struct {
    std::string Model, Parameter;
  } both[] = {{"0A1B2C3D", "0x3D 0x2C 0x1B 0x0A"},
              {"12345678", "0x78 0x56 0x34 0x12"},
              {"FFFFFFFF", "0xFF 0xFF 0xFF 0xFF"}};
  for (const auto& c : both) {
    EXPECT_EQ(HouseCodeToParameter(c.Model), c.Parameter);
    EXPECT_EQ(HouseCodeFromParameter(c.Parameter), c.Model);
  }
  EXPECT_EQ(HouseCodeToParameter(""), "0x00 0x00 0x00 0x00");
  // A short code is filled with zeros on the right before the turn: 1234 counts as 12 34 00 00 and
  // leaves as 00 00 34 12.
  EXPECT_EQ(HouseCodeToParameter("1234"), "0x00 0x00 0x34 0x12");
  // Missing bytes read as 0 and a doubled space adds no item. "$10 0x20 48" mixes two hexadecimal
  // notations with a decimal: bytes 10, 20, 30 and 00, turned round to 00302010.
  const struct {
    std::string Parameter, Model;
  } read[] = {
      {"", "00000000"}, {"1 2", "00000201"}, {"1  2", "00000201"}, {"$10 0x20 48", "00302010"}};
  for (const auto& c : read) EXPECT_EQ(HouseCodeFromParameter(c.Parameter), c.Model) << c.Parameter;
  // A byte the unit cannot hold is refused by name rather than turned into a longer code, and
  // an item that is no number rather than into another installation's code.
  const struct {
    std::string Parameter, Error;
  } refused[] = {{"0x12C 0x56 0x34 0x12", "\"0x12C\": the unit holds a number from 0 to 255"},
                 {"0x78 0x56 0x34 -1", "\"-1\": the unit holds a number from 0 to 255"},
                 {"$10 0x20 48 junk", "\"junk\": no number the unit can hold"}};
  for (const auto& c : refused)
    ExpectFailure<EQaldoUnitParameterFormatError>([&] { HouseCodeFromParameter(c.Parameter); },
                                                  "HouseCode read as " + c.Error);

  // Through the agent, both ways.
  Unit->SetHouseCode("0a1b2c3d");
  Agent->CopyEntityToGatewayAttributes();
  EXPECT_EQ(Agent->HouseCode->GetAsString(), "0x3D 0x2C 0x1B 0x0A");
  // Clearing the unit first proves that the code read back comes from the agent's attribute; it
  // returns in capitals although it was set in small letters.
  Unit->SetHouseCode("");
  Agent->CopyGatewayAttributesToEntity();
  EXPECT_EQ(Unit->GetHouseCode(), "0A1B2C3D");
}

TEST_F(WirelessUnitTest, TheHouseCodeIsEmptyOrEightHexadecimalDigits) {
  Unit->SetHouseCode("0a1b2c3d");
  EXPECT_EQ(Unit->GetHouseCode(), "0A1B2C3D");
  // The last three are eight characters long, so length alone would pass them: the G, the x and
  // the leading space are refused as no hexadecimal digits. Each refusal has to leave the earlier
  // code in place.
  for (const char* text : {"1234567", "123456789", "0A1B2C3G", "0x1B2C3D", " 0A1B2C3"}) {
    EXPECT_THROW(Unit->SetHouseCode(text), EKeshAttributeValidationException) << text;
    EXPECT_EQ(Unit->GetHouseCode(), "0A1B2C3D") << text;
  }
  Unit->SetHouseCode("");
  EXPECT_EQ(Unit->GetHouseCode(), "");
}

TEST_F(WirelessUnitTest, RepeaterKindsAndApplicationTypesHaveTheirCodes) {
  const struct {
    int32_t Code;
    TWirelessRepeaterKind Kind;
    // False where reading loses the code: 2 and 255 are bytes without a kind of their own, read as
    // wrkNone, and wrkNone writes 0.
    bool Back;
  } kinds[] = {{0, wrkNone, true},
               {1, wrkAutomaticType1, true},
               {128, wrkMeshRepeaterNode, true},
               {2, wrkNone, false},
               {255, wrkNone, false}};
  for (const auto& k : kinds) {
    EXPECT_EQ(CodeToWirelessRepeaterKind(k.Code), k.Kind) << k.Code;
    if (k.Back) {
      EXPECT_EQ(WirelessRepeaterKindToCode(k.Kind), k.Code);
    }
  }
  // An unknown byte is tolerated above, but a value outside 0 to 255 trips the assertion.
  for (int32_t code : {256, -1})
    EXPECT_THAT(AssertionOf([&] { CodeToWirelessRepeaterKind(code); }),
                HasSubstr("WirelessRepeaterKind : invalid range"));
  EXPECT_EQ(IntegerToWirelessUnitApplicationType(0), uapPrimary);
  EXPECT_EQ(IntegerToWirelessUnitApplicationType(1), uapSecondary);
  // Here, unlike the repeater kinds, a byte without a meaning is not mapped to a default: 2
  // already fails.
  for (int32_t value : {2, -1})
    EXPECT_THAT(AssertionOf([&] { IntegerToWirelessUnitApplicationType(value); }),
                HasSubstr("WirelessUnitApplicationType : invalid range"));

  // A code no byte can be, however it came into the parameter, is refused by the parameter's
  // name before the unit takes anything; every such parameter is named in the one refusal.
  const std::string houseCode = Unit->GetHouseCode();
  // Two bad values are mixed with two good ones. The good house code and the 7 attempts must not
  // reach the unit, which the last two checks confirm, so all values have to be checked before the
  // first is assigned.
  Agent->RepeaterKind->SetValue(256);
  Agent->HouseCode->SetAsString("0x01 0x02 0x03 0x04");
  Agent->MaxTransmitAttempts->SetValue(7);
  Agent->LockFlag->SetValue(-1);
  ExpectFailure<EQaldoUnitParameterFormatError>(
      [&] { Agent->CopyGatewayAttributesToEntity(); },
      "RepeaterKind read as \"256\": the unit holds a number from 0 to 255\nLockFlag read as "
      "\"-1\": the unit holds a number from 0 to 255");
  EXPECT_EQ(Unit->GetHouseCode(), houseCode);
  EXPECT_EQ(Unit->GetMaxTransmitAttempts(), 0);
}

TEST_F(WirelessUnitTest, TheLockFlagIsSetByAnyByteButNought) {
  // The loop ends on 2, so the flag is set when the refused -1 arrives; otherwise the check after
  // it could not tell a kept flag from a cleared one.
  for (const auto& [value, set] : {std::pair{0, false}, {1, true}, {2, true}}) {
    Agent->LockFlag->SetValue(value);
    Agent->CopyGatewayAttributesToEntity();
    EXPECT_EQ(Unit->GetLockFlag(), set) << value;
  }
  // No byte: refused by the parameter's name, the flag left set as it was.
  Agent->LockFlag->SetValue(-1);
  ExpectFailure<EQaldoUnitParameterFormatError>(
      [&] { Agent->CopyGatewayAttributesToEntity(); },
      "LockFlag read as \"-1\": the unit holds a number from 0 to 255");
  EXPECT_TRUE(Unit->GetLockFlag());
  // Writing gives 1 for a set flag, whichever byte it was read from.
  Unit->SetLockFlag(true);
  Unit->SetRepeaterKind(wrkMeshRepeaterNode);
  Agent->CopyEntityToGatewayAttributes();
  EXPECT_EQ(Agent->LockFlag->GetAsString(), "1");
  EXPECT_EQ(Agent->RepeaterKind->GetAsString(), "128");
  EXPECT_EQ(Unit->LockFlag->ClassName(), "TLockFlagBooleanAttribute");
  // The XML text is the enumerator's name, whereas the agent carries the number 128.
  EXPECT_EQ(Unit->RepeaterKind->GetXMLContent(), "wrkMeshRepeaterNode");
  EXPECT_EQ(Agent->ParameterReadTimeoutSeconds(), 15);
}

TEST_F(WirelessUnitTest, AnAgentGivenAnotherUnitFailsNamingTheClassItServes) {
  TZarnUnit* generic = UnitTypeFactory()->CreateUnitIn(Ws.get(), "DIM4", "1.0");
  Network->Units->Add(generic);
  // Guards the test's premise: were DIM4 made as a wireless unit, the first agent would accept it
  // and no assertion would come.
  ASSERT_EQ(generic->ClassName(), "TZarnUnitGeneric");
  TOwned<TZarnUnitQaldoAgent> agents[] = {
      TOwned<TZarnUnitQaldoAgent>(New<TZarnWirelessUnitQaldoAgent>()),
      TOwned<TZarnUnitQaldoAgent>(New<TZarnWirelessGatewayQaldoAgent>()),
      TOwned<TZarnUnitQaldoAgent>(New<TZarnBridgeQaldoAgent>())};
  const char* expected[] = {"KeshObject is not TZarnWirelessUnit",
                            "KeshObject is not TZarnWirelessGatewayUnit",
                            "KeshObject is not TBridge"};
  // The wireless unit is no gateway, and no bridge either.
  for (size_t i = 0; i < std::size(agents); ++i) {
    // Only the wireless agent gets the generic unit; the other two get the wireless one, which is
    // wrong for them. Both copy directions are tried because each has to check its target's class
    // itself.
    agents[i]->Target = i == 0 ? generic : static_cast<TZarnUnit*>(Unit);
    EXPECT_THAT(AssertionOf([&] { agents[i]->CopyEntityToGatewayAttributes(); }),
                HasSubstr(expected[i]));
    EXPECT_THAT(AssertionOf([&] { agents[i]->CopyGatewayAttributesToEntity(); }),
                HasSubstr(expected[i]));
  }
}

}  // namespace
