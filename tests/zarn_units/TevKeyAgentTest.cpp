// The switch-range agents' copy operations on the in-memory bus: the scene table in unit
// memory and its pointers, scene keys with their trigger levels, the nightlight and indicator
// encodings of each range, and the range's infrared bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AgentCopy.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "InputBusFixture.h"
#include "installation/units/input/TTevKeyInputQaldoAgent.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoUnitCodes.h"
#include "support/ExpectFailure.h"

using namespace ztest;

namespace {

// The tests check both directions of the copy. ParametersWritten gives the texts that a unit's
// agent writes, keyed by parameter name, so a missing name means the parameter was not written.
// CopyParametersIn reads such texts into the unit. A round trip feeds the first into the second,
// often after changing the model so that an old value cannot pass for a read one.
class TevKeyAgentTest : public InputBusTest {
 protected:
  // The default firmware gives the plain switch-range agent; 1.5.03 gives the extended one. The
  // base class has to be named in the call because this method hides the template of the same
  // name.
  TZarnTevInputUnit* AddModel(const char* code, const std::string& firmware = "1.5.02") {
    return InputBusTest::AddModel<TZarnTevInputUnit>(code, firmware);
  }
  // Scenes of the given command counts, command c of a scene on group 10 + c at level c + 1.
  static void SetScenes(TZarnTevInputUnit* unit, std::initializer_list<int> counts) {
    // Scenes are enabled first because disabled ones are not written, and cleared so that the unit
    // holds exactly the given counts. A count of 3 gives groups 10, 11 and 12 at levels 1, 2 and
    // 3, which the table shows as 0x0a 0x01 0x0b 0x02 0x0c 0x03.
    unit->SetScenesEnabled(true);
    unit->Scenes->Clear();
    for (int count : counts) {
      TTevScene* scene = unit->Scenes->AddScene();
      for (int c = 0; c < count; ++c) {
        TTevSceneCommand* command = scene->Commands->AddCommand();
        command->SetGroup(unit->GetApplication()->Groups->GetGroup(10 + c, true));
        command->SetLevel(c + 1);
      }
    }
  }
  static std::vector<std::string> Words(const std::string& text) {
    return zarn_agent::SplitWords(text);
  }
};

// A new unit's indicators have no block yet: they show the first, never one before it.
TEST_F(TevKeyAgentTest, ANewUnitsIndicatorsShowTheFirstBlock) {
  TZarnTevInputUnit* unit = AddModel(UnitCodes::StandardKey4);
  ASSERT_TRUE(unit->UsesIndicatorBlockNumber());
  // Written block numbers count from 0 while the model's BlockNumber counts from 1; a later test
  // reads 2 as block number 3. Taking one off a number of 0 would give -1, so an indicator without
  // a block needs its own case.
  EXPECT_EQ(Words(ParametersWritten(unit).at("IndicatorBlockAssignment")),
            std::vector<std::string>(4, "0"));
}

TEST_F(TevKeyAgentTest, FirstFirmwareModelsTakeTheSwitchRangeAgent) {
  // The code alone does not settle the agent: the same model with firmware 1.5.03 takes the
  // extended one.
  TZarnTevInputUnit* unit = AddModel(UnitCodes::LumaroKey6);
  EXPECT_EQ(unit->ClassName(), "TTevLumaroKeyUnit6");
  EXPECT_EQ(UnitAgentOf(unit)->ClassName(), "TZarnTevInputQaldoAgent");
}

// The range's bank takes the key units' place in the order under its own name; the range's
// parameters follow the key units' ones, the extended ones after them.
TEST_F(TevKeyAgentTest, TheParametersFollowTheKeyUnitsInTheChainsOrder) {
  auto names = [](TZarnUnit* unit) {
    // The agent is released when the lambda returns, so the names are copied out into strings.
    TOwned<TZarnUnitQaldoAgent> agent = UnitAgentOf(unit);
    std::vector<std::string> out;
    for (int i = 0; i < agent->Attributes()->GetCount(); ++i)
      out.push_back(agent->Attributes()->GetAttribute(i)->GetName());
    return out;
  };
  const std::vector<std::string> first = names(AddModel(UnitCodes::StandardKey4));
  const auto bank = std::find(first.begin(), first.end(), "IRBank");
  ASSERT_NE(bank, first.end());
  // The place in the order is checked by the neighbour that follows. The key units' own name for
  // the bank must be gone, or the bank would be listed twice.
  EXPECT_EQ(*(bank + 1), "JPCommand");
  EXPECT_EQ(std::find(first.begin(), first.end(), "InfraRedBank"), first.end());
  const auto own = std::find(first.begin(), first.end(), "ControlAppGroupAddress");
  ASSERT_NE(own, first.end());
  // The comparison runs to the end of the list, so a parameter added, dropped or moved after
  // ControlAppGroupAddress fails here.
  EXPECT_EQ(std::vector<std::string>(own, first.end()),
            (std::vector<std::string>{
                "ControlAppGroupAddress", "EnableNightlight", "EnableNightlightControl",
                "DisableTimerFlash", "FirstKeyThrowAway", "IndicatorPressedLevel", "TimerDuration",
                "PatchEnable", "SceneKeySelector", "SceneTable", "SceneTablePointer",
                "IDBacklightIllumination", "EnableNightlightOnPCx", "EnableNightlightOnPA6",
                "PrimaryColour"}));
  const std::vector<std::string> later = names(AddModel(UnitCodes::StandardKey4, "1.5.03"));
  // The size is asserted first because std::equal with three iterators reads as many items from
  // the second list as the first one has.
  ASSERT_GT(later.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), later.begin()));
  EXPECT_EQ(std::vector<std::string>(later.begin() + first.size(), later.end()),
            (std::vector<std::string>{
                "DisableIR", "DisableIRNEC", "KeyDisableGroup", "KeyDisableGroupInvert",
                "CorridorLinkEnable", "CorridorMasterGroup", "CorridorGroupBlock",
                "CorridorOfficeGroupBlock", "JoinPrimaryApplication", "JoinSecondaryApplication",
                "DualJoinPrimaryApplication", "DualJoinSecondaryApplication",
                "SecondApplicationBlocks", "NightlightColour"}));
}

// Each command takes two values, group then level, so a slot of ten commands is 20 values and the
// four slots make the 80 checked here. The first scene fills values 0 to 5 and ends with 0xff at
// 6; the second starts at 20 and ends at 24.
TEST_F(TevKeyAgentTest, FixedSlotScenesStartEveryTwentyValues) {
  TZarnTevInputUnit* unit = AddModel(UnitCodes::StandardKey4);
  SetScenes(unit, {3, 2, 0, 0, 0, 0, 0, 0});
  const TParameterTexts written = ParametersWritten(unit);
  const std::vector<std::string> table = Words(written.at("SceneTable"));
  ASSERT_EQ(table.size(), 80u);
  const std::vector<std::string> first = {"0x0a", "0x01", "0x0b", "0x02", "0x0c", "0x03", "0xff"};
  EXPECT_EQ(std::vector<std::string>(table.begin(), table.begin() + 7), first);
  const std::vector<std::string> second = {"0x0a", "0x01", "0x0b", "0x02", "0xff"};
  EXPECT_EQ(std::vector<std::string>(table.begin() + 20, table.begin() + 25), second);
  // The pointers step by 20 from 0xa2, so 162, 182, 202 and 222 are 0xa2, 0xb6, 0xca and 0xde. The
  // two empty slots still get their pointers; the four scenes without a slot get 0xff.
  EXPECT_EQ(written.at("SceneTablePointer"), "0xa2 0xb6 0xca 0xde 0xff 0xff 0xff 0xff");
  EXPECT_EQ(written.count("PatchEnable"), 0u);

  CopyParametersIn(unit, {{"SceneTable", written.at("SceneTable")},
                          {"SceneTablePointer", written.at("SceneTablePointer")}});
  ASSERT_EQ(unit->Scenes->GetCount(), 8);
  EXPECT_EQ(unit->Scenes->SceneAt(0)->Commands->GetCount(), 3);
  EXPECT_EQ(unit->Scenes->SceneAt(1)->Commands->GetCount(), 2);
  EXPECT_EQ(unit->Scenes->SceneAt(1)->Commands->CommandAt(1)->GetLevel(), 2);
  // The third pointer leads to a slot without commands, which has to read as an empty scene and
  // not as leftovers of the one before.
  EXPECT_EQ(unit->Scenes->SceneAt(2)->Commands->GetCount(), 0);
}

// An empty scene takes no space: the pointers and a scene key count only the scenes that
// follow in memory, so a key on the third scene finds its commands again after a round trip,
// in fixed slots and packed alike.
TEST_F(TevKeyAgentTest, EmptyScenesTakeNoSpaceAndNoNumber) {
  // With no extra commands the scenes stay in fixed slots and the second stored one starts at
  // value 20. Nine extra make eleven in the first scene, too many for a slot, so the scenes are
  // packed: 11 commands take 22 values, the next scene starts at 22, and its pointer is 0xa2 + 22
  // = 0xb8.
  struct TRow {
    int Extra;  // commands added to the first scene; eleven in all leave the fixed slots
    const char* Pointers;
    int SecondStart;
  };
  const TRow rows[] = {{0, "0xa2 0xb6 0xca 0xde 0xff 0xff 0xff 0xff", 20},
                       {9, "0xa2 0xb8 0xff 0xff 0xff 0xff 0xff 0xff", 22}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Extra);
    TZarnTevInputUnit* unit = AddModel(UnitCodes::StandardKey4);
    // The key's scene is third in the list but second in memory, since the empty one between them
    // is not stored. That difference is what the test is about.
    SetScenes(unit, {2, 0, 3, 0, 0, 0, 0, 0});
    for (int c = 0; c < row.Extra; ++c) {
      TTevSceneCommand* command = unit->Scenes->SceneAt(0)->Commands->AddCommand();
      // The extra commands use groups from 30 on, so they do not repeat the groups 10 and 11 that
      // the scene already has.
      command->SetGroup(unit->GetApplication()->Groups->GetGroup(30 + c, true));
    }
    TInputKey* key = unit->KeyAt(1);
    key->SetFunction(TKeyMacroFunctionType::kfScene);
    key->GetExtension()->SetScene(unit->Scenes->SceneAt(2));
    unit->SetControlAppGroup(TriggerControl->Groups->GetGroup(7, true));

    const TParameterTexts written = ParametersWritten(unit);
    EXPECT_EQ(Words(written.at("IndicatorBlockAssignment")).at(1), "1");
    EXPECT_EQ(written.at("SceneTablePointer"), row.Pointers);
    const std::vector<std::string> table = Words(written.at("SceneTable"));
    // The stored scene begins with group 10 and its three commands take six values, so its end
    // mark stands at start + 6.
    EXPECT_EQ(table.at(row.SecondStart), "0x0a");
    EXPECT_EQ(table.at(row.SecondStart + 6), "0xff");

    // The key's role, its scene and the scene contents travel in separate parameters, so they are
    // read back together: JPCommand makes it a scene key, SceneKeySelector picks the scene, and
    // the table with its pointers holds the commands.
    CopyParametersIn(unit, {{"SceneTable", written.at("SceneTable")},
                            {"SceneTablePointer", written.at("SceneTablePointer")},
                            {"SceneKeySelector", written.at("SceneKeySelector")},
                            {"JPCommand", written.at("JPCommand")},
                            {"IndicatorBlockAssignment", written.at("IndicatorBlockAssignment")},
                            {"ControlAppGroupAddress", "7"}});
    // The scene is reached through the key and not by its old index, because the numbering skips
    // empty scenes.
    auto* scene = dynamic_cast<TTevScene*>(unit->KeyAt(1)->GetExtension()->GetScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->Commands->GetCount(), 3);
    // In the packed row the first scene runs right up to the start of the next with no end mark
    // between them, so getting exactly eleven commands shows that the reader stops there.
    EXPECT_EQ(unit->Scenes->SceneAt(0)->Commands->GetCount(), 2 + row.Extra);
  }
}

TEST_F(TevKeyAgentTest, ScenesBeyondFortyCommandsAreRefusedBeforeWriting) {
  TZarnTevInputUnit* unit = AddModel(UnitCodes::StandardKey4);
  // Neither scene is too long by itself, as one scene may hold forty commands. Together they have
  // 41, which at two values each needs 82 of the table's 80, so the limit applies to the sum.
  SetScenes(unit, {40, 1, 0, 0, 0, 0, 0, 0});
  try {
    ParametersWritten(unit);
    FAIL() << "written";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("at most 40"), std::string::npos) << e.what();
  }
}

TEST_F(TevKeyAgentTest, AnEmptyTableOrDisabledScenes) {
  TZarnTevInputUnit* unit = AddModel(UnitCodes::StandardKey4);
  SetScenes(unit, {2});
  // The table opens with the end mark, so the values after it must not become commands. One
  // pointer is given, yet the unit ends up with eight scenes, and the two commands it had before
  // are gone.
  CopyParametersIn(unit, {{"SceneTable", "0xff 0x01 0x02 0x03"},
                          {"SceneTablePointer", "0xa2"},
                          {"PatchEnable", "1 2"}});
  ASSERT_EQ(unit->Scenes->GetCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(unit->Scenes->SceneAt(i)->Commands->GetCount(), 0) << i;
  EXPECT_TRUE(unit->GetScenesEnabled());

  // Disabling is learnt by reading PatchEnable. It is not written back in either state, and
  // without scenes the table and its pointers are left out as well.
  CopyParametersIn(unit, {{"PatchEnable", "157 64"}});
  EXPECT_FALSE(unit->GetScenesEnabled());
  const TParameterTexts written = ParametersWritten(unit);
  EXPECT_EQ(written.count("SceneTable"), 0u);
  EXPECT_EQ(written.count("SceneTablePointer"), 0u);
  EXPECT_EQ(written.count("PatchEnable"), 0u);
}

TEST_F(TevKeyAgentTest, ASceneKeyTriggersItsLevelOfTheControlGroup) {
  TZarnTevInputUnit* unit = AddModel(UnitCodes::StandardKey4);
  SetScenes(unit, {1, 0, 0, 0, 0, 0, 0, 0});
  TZarnGroup* control = TriggerControl->Groups->GetGroup(7, true);
  unit->SetControlAppGroup(control);
  TInputKey* key = unit->KeyAt(0);
  key->SetFunction(TKeyMacroFunctionType::kfScene);
  key->GetExtension()->SetScene(unit->Scenes->SceneAt(0));
  key->GetExtension()->SetSceneTriggerLevel(control->Levels->GetLevel(0x5A, true, true));
  key->GetExtension()->SetSceneRampRate(rr12Seconds);
  const TParameterTexts written = ParametersWritten(unit);
  // The trigger level is split into two four-bit halves: 0x5A is 5 * 16 + 10, so LPCommand carries
  // 5 and LRCommand 10. JPCommand marks the key as a scene key and SRCommand carries the ramp
  // rate, 3 for twelve seconds.
  EXPECT_EQ(Words(written.at("JPCommand")).at(0), "0x0E");
  EXPECT_EQ(Words(written.at("SRCommand")).at(0), "3");
  EXPECT_EQ(Words(written.at("LPCommand")).at(0), "5");
  EXPECT_EQ(Words(written.at("LRCommand")).at(0), "10");
  EXPECT_EQ(written.at("SceneKeySelector"), "1 0 0 0");
  EXPECT_EQ(written.at("ControlAppGroupAddress"), "7");

  // The texts are decimal here, and 14 reads the same as the 0x0E written above. Key 1 shares
  // selector 1 with key 0 but has 5 in JPCommand, which makes it a scene-modify key.
  CopyParametersIn(unit, {{"SceneKeySelector", "1 1 0 0"},
                          {"JPCommand", "14 5 0 0"},
                          {"SRCommand", "3 0 0 0"},
                          {"LPCommand", "5 0 0 0"},
                          {"LRCommand", "10 0 0 0"},
                          {"IndicatorBlockAssignment", "0 2 0 0"},
                          {"ControlAppGroupAddress", "7"}});
  EXPECT_TRUE(unit->KeyAt(0)->IsScene());
  ASSERT_NE(unit->KeyAt(0)->GetExtension()->GetSceneTriggerLevel(), nullptr);
  EXPECT_EQ(unit->KeyAt(0)->GetExtension()->GetSceneTriggerLevel()->GetValue(), 0x5A);
  EXPECT_EQ(unit->KeyAt(0)->GetExtension()->GetSceneRampRate(), rr12Seconds);
  EXPECT_TRUE(unit->KeyAt(1)->IsSceneModify());
  // The parameter counts blocks from 0 and the model from 1, so 2 becomes 3.
  EXPECT_EQ(unit->KeyAt(1)->GetIndicator()->BlockNumber, 3);

  // Each holds one half of the level: a half beyond four bits is refused by its own name,
  // never read into another level nor as a level no parameter holds.
  const struct {
    // Without the range check the first row would give 16 * 16 = 256, more than a level can be,
    // and the second 1 * 16 + 20 = 36, a valid level that nobody set.
    const char *High, *Low, *Refusal;
  } halves[] = {
      {"16 0 0 0", "0 0 0 0", "LPCommand read as \"16\": the unit holds a number from 0 to 15"},
      {"1 0 0 0", "20 0 0 0", "LRCommand read as \"20\": the unit holds a number from 0 to 15"}};
  for (const auto& h : halves)
    ExpectFailure<EQaldoUnitParameterFormatError>(
        [&] {
          CopyParametersIn(unit, {{"SceneKeySelector", "1 0 0 0"},
                                  {"JPCommand", "14 0 0 0"},
                                  {"LPCommand", h.High},
                                  {"LRCommand", h.Low},
                                  {"ControlAppGroupAddress", "7"}});
        },
        h.Refusal);
}

TEST_F(TevKeyAgentTest, ASceneKeyWithoutControlGroupTriggersLevel255) {
  TZarnTevInputUnit* unit = AddModel(UnitCodes::StandardKey4);
  SetScenes(unit, {1, 0, 0, 0, 0, 0, 0, 0});
  unit->KeyAt(0)->SetFunction(TKeyMacroFunctionType::kfScene);
  unit->KeyAt(0)->GetExtension()->SetScene(unit->Scenes->SceneAt(0));
  const TParameterTexts written = ParametersWritten(unit);
  EXPECT_EQ(written.at("ControlAppGroupAddress"), "$FF");
  // Level 255 is 15 * 16 + 15, so both halves are 15. The value exists in the written texts alone:
  // the key's own trigger level stays null after writing.
  EXPECT_EQ(Words(written.at("LPCommand")).at(0), "15");
  EXPECT_EQ(Words(written.at("LRCommand")).at(0), "15");
  EXPECT_EQ(unit->KeyAt(0)->GetExtension()->GetSceneTriggerLevel(), nullptr);
  // "$FF" is group 255 of the control application, not group 0.
  CopyParametersIn(unit, {{"ControlAppGroupAddress", "$FF"}});
  ASSERT_NE(unit->GetControlAppGroup(), nullptr);
  EXPECT_EQ(unit->GetControlAppGroup()->GetAddress(), 255);
}

TEST_F(TevKeyAgentTest, EachRangeWritesItsNightlightIndicatorsAndColours) {
  using namespace UnitCodes;
  // The rows differ in two independent ways. The standard range puts its nightlight flag in the
  // PA6 parameter and the other two in the PCx one; the Lumaro writes the Tev3 function while the
  // other two write the Tev4 one. Both functions are set to different values on each key, so a
  // mix-up shows as 1 instead of 3 or the reverse.
  struct TRow {
    const char* Code;
    const char* NightlightParameter;
    const char* Other;
    const char* Functions;
    const char* Colours;
  };
  // Keys 1 and 2 with Tev3 "always on" (1) and Tev4 "dual status" (3), colour Orange (1).
  const TRow rows[] = {
      {StandardKey2, "EnableNightlightOnPA6", "EnableNightlightOnPCx", "3 3", "1 1"},
      {MorvikKey2, "EnableNightlightOnPCx", "EnableNightlightOnPA6", "3 3", "1 1"},
      {LumaroKey2, "EnableNightlightOnPCx", "EnableNightlightOnPA6", "1 1", "1 1"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Code);
    TZarnTevInputUnit* unit = AddModel(row.Code);
    unit->SetNightlightEnabled(true);
    for (int i = 0; i < 2; ++i) {
      TInputIndicatorExtensionTev* extension = unit->KeyAt(i)->GetIndicator()->GetExtension();
      extension->SetTev3Function(isN3AlwaysOn);
      extension->SetTev4Function(isN4DualStatusAndTimer);
      extension->SetOnColor(icOrange);
    }
    const TParameterTexts written = ParametersWritten(unit);
    // The general flag stays "0" although the nightlight is on, because the range's own parameter
    // carries the state.
    EXPECT_EQ(written.at("EnableNightlight"), "0");
    EXPECT_EQ(written.count("EnableNightlightControl"), 0u);
    EXPECT_EQ(written.at(row.NightlightParameter), "1");
    EXPECT_EQ(written.at(row.Other), "0");
    EXPECT_EQ(written.at("IndicatorFunction"), row.Functions);
    EXPECT_EQ(written.at("PrimaryColour"), row.Colours);

    // The nightlight is switched off before the read so that finding it on again proves the value
    // came from the texts.
    unit->SetNightlightEnabled(false);
    CopyParametersIn(unit, written);
    EXPECT_TRUE(unit->NightlightEnabled->GetValue());
    CopyParametersIn(unit, {{"PrimaryColour", "1 0"}});
    EXPECT_EQ(unit->KeyAt(1)->GetIndicator()->GetExtension()->GetOnColor(), icBlue);
    // On most ranges each key keeps its own colour, so key 0 stays orange. A Lumaro unit ends with
    // both keys blue from the same "1 0".
    EXPECT_EQ(unit->KeyAt(0)->GetIndicator()->GetExtension()->GetOnColor(),
              unit->IsLumaro() ? icBlue : icOrange);
  }
}

// A unit whose memory was never written sends 0xFF for its pressed level: read as its brightest.
TEST_F(TevKeyAgentTest, APressedLevelBeyondFifteenReadsAsTheBrightest) {
  TZarnTevInputUnit* unit = AddModel(UnitCodes::StandardKey2);
  // 0xFF is the value of unwritten memory and 16 the first beyond the scale. The level is set to
  // the dimmest before each read so that the brightest can only come from the text.
  for (const char* value : {"0xFF", "16"}) {
    unit->SetKeyPressBrightnessLevel(ibl_0Percent);
    CopyParametersIn(unit, {{"IndicatorPressedLevel", value}});
    EXPECT_EQ(unit->GetKeyPressBrightnessLevel(), ibl_100Percent) << value;
  }
  EXPECT_EQ(ParametersWritten(unit).at("IndicatorPressedLevel"), "15");
}

// The bank is put back to AB before each read, so CD and None have to come from the text. The key
// units' name InfraRedBank must not be written beside IRBank, and a Lumaro unit writes no bank
// whatsoever.
TEST_F(TevKeyAgentTest, TheRangeInfraredBankTravelsAsIRBank) {
  TZarnTevInputUnit* unit = AddModel(UnitCodes::StandardKey2);
  const std::pair<TZarnTevInfraredBank, const char*> banks[] = {
      {irNBankAB, "0"}, {irNBankCD, "1"}, {irNBankNone, "2"}};
  for (const auto& [bank, text] : banks) {
    unit->SetInfraredBankN(bank);
    const TParameterTexts written = ParametersWritten(unit);
    EXPECT_EQ(written.at("IRBank"), text);
    EXPECT_EQ(written.count("InfraRedBank"), 0u);
    unit->SetInfraredBankN(irNBankAB);
    CopyParametersIn(unit, {{"IRBank", text}});
    EXPECT_EQ(unit->GetInfraredBankN(), bank);
  }
  EXPECT_EQ(ParametersWritten(AddModel(UnitCodes::LumaroKey2)).count("IRBank"), 0u);
}

}  // namespace

namespace {

// Deriving from the other fixture shares its helpers but does not run its tests again, since
// TEST_F registers a test for the class it names.
class TevProKeyAgentTest : public TevKeyAgentTest {
 protected:
  TZarnTevProInputUnit* AddProModel(const char* code) {
    // The cast gives null when the code and firmware lead to another unit class; the first test
    // below checks that for several ranges before the others use the result directly.
    return dynamic_cast<TZarnTevProInputUnit*>(AddModel(code, "1.5.03"));
  }
};

TEST_F(TevProKeyAgentTest, LaterFirmwareModelsTakeTheExtendedAgent) {
  using namespace UnitCodes;
  for (const char* code : {LumaroKey6, MorvikInfraredKey2, ClassicRangeKey1, StandardKey8}) {
    SCOPED_TRACE(code);
    TZarnTevProInputUnit* unit = AddProModel(code);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(UnitAgentOf(unit)->ClassName(), "TZarnTevProInputQaldoAgent");
  }
}

TEST_F(TevProKeyAgentTest, SecondApplicationBlocksAreOneBitPerBlock) {
  TZarnTevProInputUnit* unit = AddProModel(UnitCodes::StandardKey4);
  for (int i : {0, 2, 7}) unit->BlockAt(i)->SetSecondary(true);
  // Block i is bit i, so blocks 0, 2 and 7 give 1 + 4 + 128 = 133.
  EXPECT_EQ(ParametersWritten(unit).at("SecondApplicationBlocks"), "133");
  for (int i = 0; i < 8; ++i) unit->BlockAt(i)->SetSecondary(false);
  // Blocks go to the secondary application only when the unit has one.
  CopyParametersIn(unit, {{"Application", "56 203"}, {"SecondApplicationBlocks", "133"}});
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(unit->BlockAt(i)->IsSecondary(), i == 0 || i == 2 || i == 7) << i;
}

TEST_F(TevProKeyAgentTest, InfraredParametersOnlyForUnitsWithAReceiver) {
  TZarnTevProInputUnit* lumaro = AddProModel(UnitCodes::LumaroKey2);
  const TParameterTexts none = ParametersWritten(lumaro);
  for (const char* name : {"IRBank", "DisableIR", "DisableIRNEC"})
    EXPECT_EQ(none.count(name), 0u) << name;

  TZarnTevProInputUnit* unit = AddProModel(UnitCodes::StandardKey2);
  unit->SetInfraredBankP(irPBankGH);
  unit->SetInfraredQuarvel(true);
  unit->SetInfraredNEC(false);
  const TParameterTexts written = ParametersWritten(unit);
  EXPECT_EQ(written.at("IRBank"), "3");
  // The two flags say what is disabled while the model says what is enabled, so each is inverted
  // both ways: Quarvel on is written as "0", NEC off as "1".
  EXPECT_EQ(written.at("DisableIR"), "0");
  EXPECT_EQ(written.at("DisableIRNEC"), "1");
  CopyParametersIn(unit, {{"IRBank", "2"}, {"DisableIR", "1"}, {"DisableIRNEC", "0"}});
  EXPECT_EQ(unit->GetInfraredBankP(), irPBankEF);
  EXPECT_FALSE(unit->GetInfraredQuarvel());
  EXPECT_TRUE(unit->GetInfraredNEC());
  // A code beyond the table is refused as read, naming the parameter.
  for (const char* beyond : {"4", "-1", "255"})
    ExpectFailure<Exception>(
        [&] {
          CopyParametersIn(unit, {{"IRBank", beyond}});
        },
        std::string("IRBank read as \"") + beyond + "\": the unit holds a number from 0 to 3");
}

TEST_F(TevProKeyAgentTest, CorridorKeyDisableAndJoinedApplications) {
  TZarnTevProInputUnit* unit = AddProModel(UnitCodes::StandardKey4);
  TParameterTexts written = ParametersWritten(unit);
  // Nothing chosen is written in two ways: -1 for a block, since 0 is a real block, and 255 for a
  // group.
  EXPECT_EQ(written.at("CorridorGroupBlock"), "-1");
  EXPECT_EQ(written.at("CorridorOfficeGroupBlock"), "-1");
  EXPECT_EQ(written.at("CorridorMasterGroup"), "255");
  EXPECT_EQ(written.at("KeyDisableGroup"), "255");

  CopyParametersIn(unit, {{"CorridorLinkEnable", "1"},
                          {"CorridorGroupBlock", "4"},
                          {"CorridorOfficeGroupBlock", "-1"},
                          {"CorridorMasterGroup", "12"},
                          {"KeyDisableGroup", "9"},
                          {"KeyDisableGroupInvert", "1"},
                          {"JoinPrimaryApplication", "48"},
                          {"DualJoinSecondaryApplication", "57"}});
  EXPECT_EQ(unit->GetCorridorGroupBlock(), unit->BlockAt(4));
  // None of the texts carries a timer value, yet the corridor block is expected to have this one
  // after the read.
  EXPECT_EQ(unit->BlockAt(4)->GetTimerMin(), 2);
  EXPECT_EQ(unit->GetCorridorOfficeGroupBlock(), nullptr);
  EXPECT_EQ(unit->GetCorridorMasterGroup()->GetAddress(), 12);
  ASSERT_NE(unit->GetKeyDisableGroup(), nullptr);
  EXPECT_EQ(unit->GetKeyDisableGroup()->GetAddress(), 9);
  // The key-disable group is looked up in the enable control application and not among the
  // lighting groups, so address 9 alone would not prove the right group.
  EXPECT_EQ(EnableControl->Groups->IndexOf(unit->GetKeyDisableGroup()) >= 0, true);
  ASSERT_NE(unit->GetJoinPrimaryApplication(), nullptr);
  EXPECT_EQ(unit->GetJoinPrimaryApplication()->GetNumber(), 48);
  EXPECT_EQ(unit->GetDualJoinSecondaryApplication()->GetNumber(), 57);

  written = ParametersWritten(unit);
  EXPECT_EQ(written.at("CorridorGroupBlock"), "4");
  EXPECT_EQ(written.at("CorridorLinkEnable"), "1");
  EXPECT_EQ(written.at("KeyDisableGroup"), "9");
  // The joined applications travel one way: they are read into the model above but not written
  // back, even when set.
  for (const char* name : {"JoinPrimaryApplication", "JoinSecondaryApplication",
                           "DualJoinPrimaryApplication", "DualJoinSecondaryApplication"})
    EXPECT_EQ(written.count(name), 0u) << name;
}

TEST_F(TevProKeyAgentTest, OnlyMorvikUnitsWriteTheirNightlightColour) {
  TZarnTevProInputUnit* morvik = AddProModel(UnitCodes::MorvikKey2);
  morvik->SetNightlightColour(nlcBlue);
  EXPECT_EQ(ParametersWritten(morvik).at("NightlightColour"), "1");
  TZarnTevProInputUnit* lumaro = AddProModel(UnitCodes::LumaroKey2);
  lumaro->SetNightlightColour(nlcBlue);
  EXPECT_EQ(ParametersWritten(lumaro).count("NightlightColour"), 0u);
  // A Lumaro unit does not write the colour but still takes it when read. Orange is read first
  // because the model was set to blue, then blue again, so each read has to change something.
  CopyParametersIn(lumaro, {{"NightlightColour", "0"}});
  EXPECT_EQ(lumaro->GetNightlightColour(), nlcOrange);
  CopyParametersIn(lumaro, {{"NightlightColour", "1"}});
  EXPECT_EQ(lumaro->GetNightlightColour(), nlcBlue);
}

// Each slot keeps its position for its second-application bit, also past an item that is no
// group number.
TEST_F(TevProKeyAgentTest, SlotsOnTheSecondApplicationNameItsGroups) {
  TZarnTevProInputUnit* unit = AddProModel(UnitCodes::StandardKey4);
  unit->SetApplication2(EnableControl);
  TOwned<TZarnUnitQaldoAgent> owned = UnitAgentOf(unit);
  // The test calls the agent directly, so it needs the extended agent's own type; the owning
  // pointer keeps the agent alive until the end.
  auto* agent = dynamic_cast<TCoreTevProInputQaldoAgent*>(owned.get());
  ASSERT_NE(agent, nullptr);
  // The bits have to be in place before the groups are read. 4 is binary 100, so the slot at
  // position 2 belongs to the second application. Of "5 FF 6" that is the 6; if the skipped FF did
  // not count, 6 would stand at position 1 and land on Lighting.
  agent->SecondApplicationBlockBits = 4;
  agent->SetCachedPhysicalGroups("5 FF 6");
  ASSERT_EQ(unit->Groups->GetCount(), 2);
  auto* first = dynamic_cast<TZarnGroup*>(unit->Groups->GetItem(0));
  auto* second = dynamic_cast<TZarnGroup*>(unit->Groups->GetItem(1));
  // Neither group is in the project: each is held by its number on its own application.
  EXPECT_EQ(first->GetAddress(), 5);
  EXPECT_EQ(first->GetApplication()->GetNumber(), Lighting->GetNumber());
  EXPECT_EQ(second->GetAddress(), 6);
  EXPECT_EQ(second->GetApplication()->GetNumber(), EnableControl->GetNumber());
  // Asking with false looks a group up without creating it, so null shows that reading the slots
  // added nothing to the project.
  EXPECT_EQ(Lighting->Groups->GetGroup(5, false), nullptr);
  EXPECT_EQ(EnableControl->Groups->GetGroup(6, false), nullptr);
}

}  // namespace
