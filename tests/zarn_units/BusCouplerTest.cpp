// Bus couplers on the in-memory bus: the coupling records made and linked again after a load,
// the two bit masks of their agents, the Pexa inputs that drive the indicators of their
// partners, and which couplers count as the same model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentCopy.h"
#include "InputBusFixture.h"
#include "installation/units/input/TCoreBusCouplerInputQaldoAgent.h"
#include "qaldo/QaldoUnitCodes.h"

using namespace ztest;

namespace {

// The fixture puts coupler units on the in-memory bus, and its tests reach them in three ways:
// through setters and getters on the unit, through an XML text taken from a unit and loaded back,
// and through parameter maps that the unit's agent copies in and out. AddCoupler comes first in
// each test, because it makes the unit and gives it the lighting application. ExpectLinked is the
// shared check that record i points at input or block i, on new units and after a load. Tev4s
// takes the indicator state of all inputs, so that a change can be compared with what was there
// before.
class BusCouplerTest : public InputBusTest {
 protected:
  // EXPECT_NE records a failure but does not stop, and ASSERT_NE cannot be used in a function that
  // returns a value. A code that gives another kind of unit therefore comes back as null, and the
  // caller must assert before using it.
  TCoreBusCouplerInputUnit* AddCoupler(const char* code) {
    auto* unit = dynamic_cast<TCoreBusCouplerInputUnit*>(AddUnit(code, "1.0"));
    EXPECT_NE(unit, nullptr) << code;
    if (unit) unit->SetApplication(Lighting);
    return unit;
  }
  static TTev4IndicatorFunction Tev4(TInputKey* key) {
    return key->GetIndicator()->GetExtension()->GetTev4Function();
  }
  // Element i belongs to input i, so two results can be compared as a whole or place by place.
  static std::vector<TTev4IndicatorFunction> Tev4s(TCoreBusCouplerInputUnit* unit) {
    std::vector<TTev4IndicatorFunction> functions;
    for (int i = 0; i < unit->InputKeys->GetCount(); ++i) functions.push_back(Tev4(unit->KeyAt(i)));
    return functions;
  }
  // A coupler may have fewer key records than inputs; the records then belong to the first inputs.
  // A failed ASSERT here leaves only this helper, and the calling test goes on.
  static void ExpectLinked(TCoreBusCouplerInputUnit* unit, int couplers) {
    ASSERT_EQ(unit->InputKeys->GetCount(), 8);
    ASSERT_EQ(unit->KeyCouplers->GetCount(), couplers);
    for (int i = 0; i < couplers; ++i)
      EXPECT_EQ(unit->KeyCouplerAt(i)->GetInputKey(), unit->KeyAt(i)) << i;
    // The counts must agree before the loop, which asks for one block record per block.
    ASSERT_EQ(unit->BlockCouplers->GetCount(), unit->Blocks->GetCount());
    for (int i = 0; i < unit->Blocks->GetCount(); ++i)
      EXPECT_EQ(unit->BlockCouplerAt(i)->GetBlock(), unit->BlockAt(i)) << i;
  }
};

TEST_F(BusCouplerTest, FourModelsOfTwoFamiliesWithEightInputsEach) {
  using namespace UnitCodes;
  struct TRow {
    const char* Code;
    const char* Class;
    int Couplers;
    bool Infrared;
    const char* Agent;
  };
  const TRow rows[] = {
      {Coupler8, "TCouplerUnit8", 8, true, "TZarnCouplerProInputQaldoAgent"},
      {PexaCoupler1, "TPexaCouplerUnit1", 1, false, "TZarnCouplerPexaInputQaldoAgent"},
      {PexaCoupler2, "TPexaCouplerUnit2", 2, false, "TZarnCouplerPexaInputQaldoAgent"},
      {PexaCoupler3, "TPexaCouplerUnit3", 3, false, "TZarnCouplerPexaInputQaldoAgent"}};
  // Kept in row order for the model comparison at the end: index 0 is the general coupler, 1 to 3
  // are the Pexa couplers.
  std::vector<TCoreBusCouplerInputUnit*> units;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Code);
    TCoreBusCouplerInputUnit* unit = AddCoupler(row.Code);
    ASSERT_NE(unit, nullptr);
    units.push_back(unit);
    EXPECT_EQ(unit->ClassName(), row.Class);
    EXPECT_EQ(unit->GetName(), row.Class);
    ExpectLinked(unit, row.Couplers);
    EXPECT_EQ(unit->HasInfraredBank(), row.Infrared);
    EXPECT_TRUE(unit->SupportsLearn());
    EXPECT_TRUE(unit->IsCoupler());
    EXPECT_FALSE(unit->IsStandard());
    EXPECT_TRUE(unit->SupportsSecondApplicationBlocks());
    EXPECT_EQ(unit->SecondKeyCount(), 8);
    EXPECT_EQ(UnitAgentOf(unit)->ClassName(), row.Agent);
  }
  // The number of coupling inputs does not matter, only the family: the Pexa couplers with 1 and 3
  // match. Across the families the answer is no whichever unit is asked.
  EXPECT_TRUE(units[1]->IsSameModelAs(units[3]));
  EXPECT_TRUE(units[0]->IsSameModelAs(units[0]));
  EXPECT_FALSE(units[2]->IsSameModelAs(units[0]));
  EXPECT_FALSE(units[0]->IsSameModelAs(units[2]));
}

TEST_F(BusCouplerTest, LoadedRecordsAreCompletedAndLinkedToTheirPlaces) {
  TCoreBusCouplerInputUnit* unit = AddCoupler(UnitCodes::Coupler8);
  ASSERT_NE(unit, nullptr);
  // Both flags sit in records that stay in the text, places 1 and 2, so they must survive the
  // load.
  unit->KeyCouplerAt(1)->SetBistableSwitch(true);
  unit->BlockCouplerAt(2)->SetGroupAssertOnPowerup(true);
  std::string xml = GetXMLText(unit);
  // Drop the last key record and the last two block records, as an older file holds fewer.
  const auto dropLast = [&xml](const std::string& element, int times) {
    for (int i = 0; i < times; ++i) {
      // The search for "<" plus the name skips the closing tag, which starts with "</". Each pass
      // cuts the record that is last at that moment, up to and including its closing tag.
      const size_t start = xml.rfind("<" + element);
      const std::string end = "</" + element + ">";
      ASSERT_NE(start, std::string::npos);
      xml.erase(start, xml.find(end, start) + end.size() - start);
    }
  };
  dropLast("TInputKeyCoupler", 1);
  dropLast("TInputBlockCoupler", 2);
  unit->LoadFromXMLText(xml);
  ExpectLinked(unit, 8);
  EXPECT_TRUE(unit->KeyCouplerAt(1)->GetBistableSwitch());
  // Place 7 is the record cut from the text; it is there again after the load, with its flag off.
  EXPECT_FALSE(unit->KeyCouplerAt(7)->GetBistableSwitch());
  EXPECT_TRUE(unit->BlockCouplerAt(2)->GetGroupAssertOnPowerup());
}

TEST_F(BusCouplerTest, TheAgentKeepsOneBitPerInputAndPerBlock) {
  TCoreBusCouplerInputUnit* unit = AddCoupler(UnitCodes::Coupler8);
  ASSERT_NE(unit, nullptr);
  unit->KeyCouplerAt(0)->SetBistableSwitch(true);
  unit->KeyCouplerAt(2)->SetBistableSwitch(true);
  unit->BlockCouplerAt(7)->SetGroupAssertOnPowerup(true);
  const TParameterTexts written = ParametersWritten(unit);
  // Bit i stands for place i: inputs 0 and 2 give 1 + 4 = 5, block 7 alone gives 128.
  EXPECT_EQ(written.at("BistableSwitchBlock"), "5");
  EXPECT_EQ(written.at("GroupAssertOnPowerup"), "128");

  // The mask read replaces all flags: 3 is 1 + 2, so blocks 0 and 1 are set and block 7, set
  // above, must be cleared.
  CopyParametersIn(unit, {{"BistableSwitchBlock", "5"}, {"GroupAssertOnPowerup", "3"}});
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(unit->KeyCouplerAt(i)->GetBistableSwitch(), i == 0 || i == 2) << i;
    EXPECT_EQ(unit->BlockCouplerAt(i)->GetGroupAssertOnPowerup(), i < 2) << i;
  }
  // A Pexa coupler has a record, and a bit, for its coupling inputs only.
  TCoreBusCouplerInputUnit* pexa = AddCoupler(UnitCodes::PexaCoupler2);
  ASSERT_NE(pexa, nullptr);
  // All eight bits come in, but only two records can hold one, so 1 + 2 = 3 goes back out.
  CopyParametersIn(pexa, {{"BistableSwitchBlock", "255"}});
  EXPECT_EQ(ParametersWritten(pexa).at("BistableSwitchBlock"), "3");
}

TEST_F(BusCouplerTest, APexaInputSetsTheIndicatorsOfItselfAndItsPartner) {
  auto* unit = dynamic_cast<TZarnCouplerPexaInputUnit*>(AddCoupler(UnitCodes::PexaCoupler2));
  ASSERT_NE(unit, nullptr);
  // A partner lies four places further on, and the relation runs one way: input 0 has input 4,
  // input 4 has none. Input 2 has a partner although this model has only two coupling inputs.
  EXPECT_EQ(unit->PartnerKey(unit->KeyAt(0)), unit->KeyAt(4));
  EXPECT_EQ(unit->PartnerKey(unit->KeyAt(2)), unit->KeyAt(6));
  EXPECT_EQ(unit->PartnerKey(unit->KeyAt(3)), nullptr);
  EXPECT_EQ(unit->PartnerKey(unit->KeyAt(4)), nullptr);

  // A function on an input without a partner leaves the other inputs alone.
  std::vector<TTev4IndicatorFunction> before = Tev4s(unit);
  unit->KeyAt(3)->SetFunction(TKeyMacroFunctionType::kfOnOff);
  std::vector<TTev4IndicatorFunction> after = Tev4s(unit);
  // Input 3 may change its own indicator, so its old value is put back before all eight are
  // compared.
  after[3] = before[3];
  EXPECT_EQ(after, before);

  struct TRow {
    TKeyMacroFunctionType Function;
    TTev4IndicatorFunction Own, Partner;
  };
  const TRow rows[] = {
      {TKeyMacroFunctionType::kfScene, isN4StatusAndTimer, isN4AlwaysOn},
      {TKeyMacroFunctionType::kfSceneModify, isN4AlwaysOff, isN4AlwaysOn},
      {TKeyMacroFunctionType::kfOnOff, isN4StatusAndTimer, isN4DualStatusAndTimer}};
  // The rows run on one unit without a reset, so the state to compare with is taken anew for each.
  for (const TRow& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.Function));
    before = Tev4s(unit);
    unit->KeyAt(1)->SetFunction(row.Function);
    EXPECT_EQ(Tev4(unit->KeyAt(1)), row.Own);
    EXPECT_EQ(Tev4(unit->KeyAt(5)), row.Partner);
    after = Tev4s(unit);
    for (int i : {0, 2, 3, 4, 6, 7}) EXPECT_EQ(after[i], before[i]) << i;
  }
}

TEST_F(BusCouplerTest, APexaInputKeepsItsIndicatorOnTheUnusedGroup) {
  for (const auto& [code, kept] :
       {std::pair{UnitCodes::PexaCoupler3, true}, std::pair{UnitCodes::Coupler8, false}}) {
    SCOPED_TRACE(code);
    TCoreBusCouplerInputUnit* unit = AddCoupler(code);
    ASSERT_NE(unit, nullptr);
    TInputKey* key = unit->KeyAt(3);
    key->SetFunction(TKeyMacroFunctionType::kfOnOff);
    key->SetPrimaryGroup(Lighting->Groups->GetGroupByNumber(10, true));
    // Set after the function, because on a Pexa coupler SetFunction itself sets the indicator and
    // would overwrite this value.
    key->GetIndicator()->GetExtension()->SetTev4Function(isN4AlwaysOn);
    key->SetPrimaryGroup(Lighting->Groups->GetGroupByNumber(255, true));
    // Moving from group 10 to 255 switches the general coupler's indicator off; the Pexa coupler
    // keeps it.
    EXPECT_EQ(Tev4(key), kept ? isN4AlwaysOn : isN4AlwaysOff);
  }
}

TEST_F(BusCouplerTest, APairedFunctionCarriesTheIndicatorsToThePartners) {
  auto* unit = dynamic_cast<TZarnCouplerPexaInputUnit*>(AddCoupler(UnitCodes::PexaCoupler3));
  ASSERT_NE(unit, nullptr);
  TInputKey* source = unit->KeyAt(0);
  TInputKey* target = unit->KeyAt(1);
  source->SetFunction(TKeyMacroFunctionType::kfOnUp);
  source->GetIndicator()->SetLEDFunction(isAlwaysOn);
  source->GetIndicator()->GetExtension()->SetOnColor(icOrange);
  // The partner of the source starts with the opposite LED function, so isAlwaysOn below can only
  // come from the pairing.
  unit->KeyAt(4)->GetIndicator()->SetLEDFunction(isAlwaysOff);
  ASSERT_TRUE(unit->AssignPairFunction(source, target));
  EXPECT_EQ(target->GetTemplate()->GetFunctionType(), TKeyMacroFunctionType::kfOffDown);
  // Inputs 4 and 5 are the partners of source and target; both take the LED function and the
  // colour of the source.
  for (TInputKey* key : {unit->KeyAt(4), unit->KeyAt(5)}) {
    SCOPED_TRACE(key->Position());
    EXPECT_EQ(key->GetIndicator()->GetLEDFunction(), isAlwaysOn);
    EXPECT_EQ(key->GetIndicator()->GetExtension()->GetOnColor(), icOrange);
  }
  // The general coupler has no partners.
  TCoreBusCouplerInputUnit* general = AddCoupler(UnitCodes::Coupler8);
  ASSERT_NE(general, nullptr);
  general->KeyAt(0)->SetFunction(TKeyMacroFunctionType::kfOnUp);
  general->KeyAt(0)->GetIndicator()->SetLEDFunction(isAlwaysOn);
  general->AssignPairFunction(general->KeyAt(0), general->KeyAt(1));
  EXPECT_NE(general->KeyAt(4)->GetIndicator()->GetLEDFunction(), isAlwaysOn);
}

}  // namespace
