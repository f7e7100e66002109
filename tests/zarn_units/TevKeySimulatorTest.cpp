// The switch-range agents against the simulator: a later-firmware standard unit and a
// first-firmware Lumaro unit read, changed and written back, judged by the "pp set" lines.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>
#include <string>

#include "FamilyAgentTest.h"
#include "TevKeyFixture.h"
#include "installation/units/input/TTevKeyInputQaldoAgent.h"
#include "installation/units/input/TTevKeyUnits.h"
#include "qaldo/QaldoExceptions.h"
#include "sim/Database.h"
#include "support/ExpectFailure.h"
#include "support/QaldoTestSupport.h"

namespace {

using TValues = std::map<std::string, std::string>;

// Tests read a unit through Read, change the model and compare by parameter name the texts Write
// returns. A derived fixture replaces only FixtureText and so runs the same steps on altered unit
// data.
class TevKeySimulatorTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::TevKeyFixture(); }
  // The check is one-sided: written parameters that are not expected pass unnoticed, so the tests
  // look for unwanted names themselves. A missing name ends this helper and leaves the later ones
  // unchecked, but the calling test goes on.
  static void ExpectWritten(const TValues& written, const TValues& expected) {
    for (const auto& [name, value] : expected) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(written.count(name));
      EXPECT_EQ(written.at(name), value);
    }
  }
  // Spells a table of 80 items: four from first, sixteen 0xff as items 4 to 19, two from second as
  // items 20 and 21, then fifty-eight 0xff. The lengths are not checked, so a caller passing
  // another number of items shifts everything after them.
  static std::string Table(const std::string& first, const std::string& second) {
    std::string table = first;
    for (int i = 4; i < 20; ++i) table += " 0xff";
    table += " " + second;
    for (int i = 22; i < 80; ++i) table += " 0xff";
    return table;
  }
};

TEST_F(TevKeySimulatorTest, ALaterFirmwareUnitIsReadChangedAndWrittenBack) {
  auto* unit = Read<TZarnTevProInputUnit>(51);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->ClassName(), "TTevProStandardKeyUnit4");
  EXPECT_EQ(unit->GetInfraredBankP(), irPBankGH);
  EXPECT_TRUE(unit->GetInfraredQuarvel());
  EXPECT_FALSE(unit->GetInfraredNEC());
  ASSERT_NE(unit->GetKeyDisableGroup(), nullptr);
  EXPECT_EQ(unit->GetKeyDisableGroup()->GetAddress(), 4);
  EXPECT_TRUE(unit->GetKeyDisableGroupInvert());
  ASSERT_NE(unit->GetCorridorMasterGroup(), nullptr);
  EXPECT_EQ(unit->GetCorridorMasterGroup()->GetAddress(), 9);
  // BlockAt counts from 0, and the same index is what is written: this block goes back as
  // CorridorGroupBlock 1, and BlockAt(3) below as CorridorOfficeGroupBlock 3.
  EXPECT_EQ(unit->GetCorridorGroupBlock(), unit->BlockAt(1));
  EXPECT_EQ(unit->GetCorridorOfficeGroupBlock(), nullptr);
  ASSERT_NE(unit->GetJoinPrimaryApplication(), nullptr);
  EXPECT_EQ(unit->GetJoinPrimaryApplication()->GetAddress(), 56);
  EXPECT_EQ(unit->GetNightlightColour(), nlcBlue);
  EXPECT_TRUE(unit->NightlightEnabled->GetValue());
  EXPECT_TRUE(unit->GetScenesEnabled());
  ASSERT_EQ(unit->Scenes->GetCount(), 8);
  EXPECT_EQ(unit->Scenes->SceneAt(0)->Commands->GetCount(), 2);
  EXPECT_EQ(unit->Scenes->SceneAt(1)->Commands->GetCount(), 1);
  EXPECT_EQ(unit->Scenes->SceneAt(1)->Commands->CommandAt(0)->GetLevel(), 0xff);
  // The key must refer to the very scene object in Scenes, not to an equal one, so the level
  // changed through Scenes below is also the level of this key's scene.
  TInputKeyExtensionTev* scene = unit->KeyAt(0)->GetExtension();
  EXPECT_EQ(scene->GetScene(), unit->Scenes->SceneAt(1));
  ASSERT_NE(scene->GetSceneTriggerLevel(), nullptr);
  EXPECT_EQ(scene->GetSceneTriggerLevel()->GetValue(), 0x5A);
  EXPECT_EQ(unit->KeyAt(1)->GetIndicator()->GetExtension()->GetOnColor(), icOrange);
  EXPECT_EQ(unit->KeyAt(0)->GetIndicator()->GetExtension()->GetTev4Function(),
            isN4DualStatusAndTimer);

  // The corridor office block, a bank, both infrared code sets, the nightlight and a colour.
  unit->SetCorridorOfficeGroupBlock(unit->BlockAt(3));
  unit->SetCorridorMasterGroup(nullptr);
  unit->SetInfraredBankP(irPBankCD);
  // The parameters are disable flags, so with both code sets on, DisableIR and DisableIRNEC are
  // both expected as 0.
  unit->SetInfraredNEC(true);
  unit->SetNightlightEnabled(false);
  unit->KeyAt(1)->GetIndicator()->GetExtension()->SetOnColor(icBlue);
  // Scene 1 starts at item 20 of the written table, as the pointers step by 20: 0xa2, 0xb6, 0xca
  // and 0xde are 162, 182, 202 and 222. Its single command is the pair 0x07 0x40, with the level
  // second, where 0xff was read.
  unit->Scenes->SceneAt(1)->Commands->CommandAt(0)->SetLevel(0x40);
  const TValues written = Write(unit);
  ExpectWritten(written, {{"IRBank", "1"},
                          {"DisableIR", "0"},
                          {"DisableIRNEC", "0"},
                          {"KeyDisableGroup", "4"},
                          {"KeyDisableGroupInvert", "1"},
                          {"CorridorLinkEnable", "0"},
                          {"CorridorMasterGroup", "255"},
                          {"CorridorGroupBlock", "1"},
                          {"CorridorOfficeGroupBlock", "3"},
                          {"SecondApplicationBlocks", "0"},
                          {"ControlAppGroupAddress", "7"},
                          {"EnableNightlight", "0"},
                          {"EnableNightlightOnPA6", "0"},
                          {"EnableNightlightOnPCx", "0"},
                          {"DisableTimerFlash", "1"},
                          {"FirstKeyThrowAway", "1"},
                          {"IndicatorPressedLevel", "9"},
                          {"TimerDuration", "20"},
                          {"IDBacklightIllumination", "1"},
                          {"PrimaryColour", "0 0 0 1"},
                          {"IndicatorFunction", "3 0 1 2"},
                          {"SceneKeySelector", "1 0 0 0"},
                          {"IndicatorBlockAssignment", "1 1 2 3"},
                          {"JPCommand", "0x0E 0x0D 0x0B 0x05"},
                          {"SRCommand", "3 0x00 0x00 0x0E"},
                          {"LPCommand", "5 0x00 0x00 0x04"},
                          {"LRCommand", "10 0x00 0x00 0x0E"},
                          {"SceneTable", Table("0x07 0x80 0x09 0x00", "0x07 0x40")},
                          {"SceneTablePointer", "0xa2 0xb6 0xca 0xde 0xff 0xff 0xff 0xff"}});
  // ExpectWritten overlooks surplus names, so these are looked for one by one. The model does hold
  // a nightlight colour and a primary join application, as asserted above, yet neither may be
  // written for this unit.
  for (const char* absent : {"PatchEnable", "EnableNightlightControl", "JoinPrimaryApplication",
                             "JoinSecondaryApplication", "DualJoinPrimaryApplication",
                             "DualJoinSecondaryApplication", "NightlightColour"})
    EXPECT_EQ(written.count(absent), 0u) << absent;
}

TEST_F(TevKeySimulatorTest, ALumaroUnitIsReadChangedAndWrittenBack) {
  auto* unit = Read<TZarnTevInputUnit>(52);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->ClassName(), "TTevLumaroKeyUnit6");
  ASSERT_EQ(unit->InputKeys->GetCount(), 6);
  // The unit reports orange, yet a Lumaro indicator is blue; the nightlight is its own.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(unit->KeyAt(i)->GetIndicator()->GetExtension()->GetOnColor(), icBlue) << i;
  EXPECT_TRUE(unit->NightlightEnabled->GetValue());
  EXPECT_EQ(unit->GetInfraredBankN(), irNBankNone);
  EXPECT_EQ(unit->KeyAt(0)->GetIndicator()->GetExtension()->GetTev3Function(), isN3StatusAndTimer);
  EXPECT_EQ(unit->KeyAt(2)->GetIndicator()->GetExtension()->GetTev3Function(), isN3AlwaysOff);
  EXPECT_EQ(unit->Scenes->SceneAt(0)->Commands->GetCount(), 2);

  // The functions go out as one number per key, in key order: key 0, read as status and timer, is
  // 2, key 2, always off, is 0, and this change makes the last item 2 as well.
  unit->KeyAt(5)->GetIndicator()->GetExtension()->SetTev3Function(isN3StatusAndTimer);
  // With scenes off, each key's SceneKeySelector item is 0 and neither the scene table nor its
  // pointers may be written, although scene 0 was read with two commands.
  unit->SetScenesEnabled(false);
  const TValues written = Write(unit);
  // The nightlight was read as on and is left so, and the flag that carries it here is
  // EnableNightlightOnPCx: EnableNightlight itself is expected as 0.
  ExpectWritten(written, {{"PrimaryColour", "1 1 1 1 1 1"},
                          {"IndicatorFunction", "2 1 0 2 1 2"},
                          {"EnableNightlight", "0"},
                          {"EnableNightlightOnPCx", "1"},
                          {"EnableNightlightOnPA6", "0"},
                          {"ControlAppGroupAddress", "7"},
                          {"SceneKeySelector", "0 0 0 0 0 0"},
                          {"JPCommand", "0x0D 0x0B 0x05 0x00 0x0D 0x0B"},
                          {"IDBacklightIllumination", "1"}});
  // Not an extended unit, no receiver and no scenes to write.
  for (const char* absent :
       {"IRBank", "PatchEnable", "EnableNightlightControl", "SceneTable", "SceneTablePointer",
        "DisableIR", "NightlightColour", "CorridorGroupBlock"})
    EXPECT_EQ(written.count(absent), 0u) << absent;
}

// The unit's physical groups: its slots first, then which blocks lie on the second application;
// a unit without slots is asked nothing more.
std::vector<std::pair<int32_t, int32_t>> PhysicalGroupsOf(TZarnUnit* unit) {
  std::vector<std::pair<int32_t, int32_t>> groups;
  for (int i = 0; i < unit->Groups->GetCount(); ++i) {
    auto* group = dynamic_cast<TZarnGroup*>(unit->Groups->GetItem(i));
    groups.emplace_back(group->GetApplication()->GetAddress(), group->GetAddress());
  }
  return groups;
}

// Of the two parameters the physical groups need, those the lines ask for, in order.
ztest::Lines SlotParametersAsked(const ztest::Lines& lines) {
  // A parameter asked for twice appears twice, so comparing the result with a list of names also
  // proves that each was asked for just once.
  ztest::Lines asked;
  for (const std::string& line : lines)
    for (const char* name : {"SlotGroups", "SecondApplicationBlocks"})
      if (line.find(name) != std::string::npos) asked.push_back(name);
  return asked;
}

TEST_F(TevKeySimulatorTest, AUnitWithoutSlotsIsAskedNothingMoreForItsPhysicalGroups) {
  auto* unit = Read<TZarnTevProInputUnit>(51);
  ASSERT_NE(unit, nullptr);
  unit->Groups->Clear();
  Sent();
  // The 401 stands for a unit that has no SlotGroups parameter. LoadWith has to take it as no
  // slots: an exception would fail the test, and a request for SecondApplicationBlocks would show
  // in the list below.
  Server->Fault(qtest::Answer("get", "401 Parameter SlotGroups not found"));
  unit->LoadWith({"PhysicalGroups"});
  EXPECT_EQ(SlotParametersAsked(Sent()), ztest::Lines{"SlotGroups"});
  EXPECT_EQ(unit->Groups->GetCount(), 0);
}

class TevKeySlotGroupsTest : public TevKeySimulatorTest {
 protected:
  // Unit 51 on applications 56 and 203, block 2 on the second.
  std::string FixtureText() override {
    std::string xml = ztest::TevKeyFixture();
    const size_t unit = xml.find("Address=\"51\"");
    // A lambda returning void, because ASSERT_NE cannot be used in a function that returns a
    // string. A text not found records a failure and skips that replacement. The searches start at
    // unit 51's address, so the same parameter of a unit earlier in the text is left alone.
    auto replace = [&](const std::string& from, const std::string& to) {
      const size_t at = xml.find(from, unit);
      ASSERT_NE(at, std::string::npos) << from;
      xml.replace(at, from.size(), to);
    };
    replace("name=\"Application\" value=\"56 255\"", "name=\"Application\" value=\"56 203\"");
    // The value is a mask with a bit for each block: 2 sets bit 1, which puts the second block on
    // application 203 and leaves the others on 56.
    replace("name=\"SecondApplicationBlocks\" value=\"0\"",
            "name=\"SecondApplicationBlocks\" value=\"2\"");
    return xml;
  }
};

TEST_F(TevKeySlotGroupsTest, SlotsComeFirstAndNameGroupsOfTheirBlocksApplication) {
  auto* unit = Read<TZarnTevProInputUnit>(51);
  ASSERT_NE(unit, nullptr);
  unit->Groups->Clear();
  Sent();
  unit->LoadWith({"PhysicalGroups"});
  EXPECT_EQ(SlotParametersAsked(Sent()), (ztest::Lines{"SlotGroups", "SecondApplicationBlocks"}));
  // The unit's slots hold its groups 1 2 3 4 9; slot 1 lies on the second application.
  EXPECT_EQ(PhysicalGroupsOf(unit), (std::vector<std::pair<int32_t, int32_t>>{
                                        {56, 1}, {203, 2}, {56, 3}, {56, 4}, {56, 9}}));
}

// The unit's answer for its second-application blocks is a byte, read as the parameter is: text
// that is no number, or one beyond a byte, is refused by its name, not read as no block or as
// blocks the unit cannot have, and no slot's group is put in an application it may not be on. A
// slot's group beyond the bus is refused by the unit's own name for its groups.
TEST_F(TevKeySlotGroupsTest, ASlotValueTheUnitCannotHoldIsRefusedByItsParametersName) {
  auto* unit = Read<TZarnTevProInputUnit>(51);
  ASSERT_NE(unit, nullptr);
  // 258 is 256 + 2, so cut to a byte it would pass as the valid mask 2; it has to be refused
  // whole. In the last case the mask is valid and only 300 is refused, so groups 2, 3 and 4 stand.
  const struct {
    std::string Blocks, Groups, Refusal;
    int Kept;  // the slots' groups that stand
  } cases[] = {
      {"abc", "1 2 3 4 0xFF 0xFF 0xFF 0xFF 9",
       "SecondApplicationBlocks read as \"abc\": no number the unit can hold", 0},
      {"258", "1 2 3 4 0xFF 0xFF 0xFF 0xFF 9",
       "SecondApplicationBlocks read as \"258\": the unit holds a number from 0 to 255", 0},
      {"2", "300 2 3 4", "GroupAddress read as \"300\": the unit holds a number from 0 to 255", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Blocks + ", " + c.Groups);
    {
      // The simulator answers from this same state, so it is changed under its mutex, and the
      // inner block releases the lock before LoadWith sends requests that need those answers.
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      sim::ParamList& params = state.Db.FindProject("HOME")->FindLiveUnit(254, 51)->Params;
      sim::FindParam(params, "SecondApplicationBlocks")->Value = c.Blocks;
      sim::FindParam(params, "GroupAddress")->Value = c.Groups;
    }
    // One unit object serves all the cases, so the list and its GroupsRead flag are put back each
    // time: the count checked below must come from this load alone.
    unit->Groups->Clear();
    unit->GroupsRead = false;
    ExpectFailure<EQaldoUnitParameterFormatError>([&] { unit->LoadWith({"PhysicalGroups"}); },
                                                  c.Refusal);
    EXPECT_EQ(unit->Groups->GetCount(), c.Kept);
  }
}

}  // namespace
