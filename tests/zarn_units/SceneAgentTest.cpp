// The scene unit agents against the simulator: the scene key unit's byte tables read, changed
// and written back (commands that fit, codes passed over, nothing stale left behind), and the
// scene controller's lists, ramp rates, fallback, learn option and its "Application" on the
// trigger control application.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qaldo/QaldoExceptions.h"
#include "AgentCopy.h"
#include "ClassicKeyFixture.h"
#include "FamilyAgentTest.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/units/input/Kel_TCustomSceneQaldoAgent.h"
#include "installation/units/input/Kel_TInputKey.h"
#include "installation/units/input/TZarnKeyInputUnit.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

using Lines = std::vector<std::string>;
using ztest::TParameterTexts;

// The text followed by n zeros.
std::string Zeros(const std::string& text, int n) {
  std::string out = text;
  for (int i = 0; i < n; ++i) out += out.empty() ? "0" : " 0";
  return out;
}

// The text followed by n ones: master off allowed where the unit said nothing.
std::string Ones(const std::string& text, int n) {
  std::string out = text;
  for (int i = 0; i < n; ++i) out += " 1";
  return out;
}

class SceneAgentTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::ClassicKeyFixture(); }
  // The values a write sends, by parameter; the session is ended after it.
  TParameterTexts Write(TZarnUnit* unit) {
    TParameterTexts values;
    for (const std::string& line : Sets(unit, {"ProgrammingParameters"})) {
      const size_t blank = line.find(' ');
      values[line.substr(0, blank)] =
          blank == std::string::npos ? std::string() : line.substr(blank + 1);
    }
    unit->LoadWith({"ProgrammingUnlock"});
    return values;
  }
  static TParameterTexts Copied(TZarnUnit* unit) { return ztest::ParametersWritten(unit); }
  static void CopyIn(TZarnUnit* unit, const TParameterTexts& parameters) {
    ztest::CopyParametersIn(unit, parameters);
  }
  TZarnGroup* LightingGroup(int number) {
    return Main->Applications->Find(56)->Groups->GetGroupByNumber(number, true);
  }
  static TSceneCommand* Command(TCustomSceneUnit* unit, int scene, int command) {
    return unit->SceneAt(scene)->Commands->GetCommand(command);
  }
  static void ExpectCommand(TSceneCommand* command, int group, int level, TZarnRampRate rate) {
    ASSERT_NE(command, nullptr);
    TZarnGroup* actual = command->GetGroup();
    EXPECT_EQ(actual ? actual->GetAddress() : -1, group);
    EXPECT_EQ(command->GetLevel(), level);
    EXPECT_EQ(command->GetRampRate(), rate);
  }
};

TEST_F(SceneAgentTest, TheAgentsParametersFollowTheInputUnitsInTheirOrder) {
  Lines names = ParameterNames(Unit(40));
  auto first = std::find(names.begin(), names.end(), "AreaGroupAddress");
  ASSERT_NE(first, names.end());
  EXPECT_EQ(Lines(first, names.end()),
            (Lines{"AreaGroupAddress", "StatusReportInterval", "DebounceTime", "LongPressTime",
                   "SceneSize", "Scene1Table", "Scene2Table", "Scene3Table", "Scene4Table"}));
  names = ParameterNames(Unit(41));
  first = std::find(names.begin(), names.end(), "LongPressTime");
  ASSERT_NE(first, names.end());
  EXPECT_EQ(*(first + 1), "PrimaryGroupAddressLevel");
  EXPECT_EQ(names.back(), "Scene5SecondaryGroupTable");
  EXPECT_EQ(names.size(), static_cast<size_t>(std::distance(names.begin(), first) + 1 + 25));
}

TEST_F(SceneAgentTest, SceneKeyTablesAreReadAndWrittenBack) {
  auto* unit = dynamic_cast<TSceneKeyUnit4*>(Unit(40));
  ASSERT_NE(unit, nullptr);
  // Left from before the read: it must not survive into the next write.
  Command(unit, 3, 0)->SetGroup(LightingGroup(9));
  Command(unit, 3, 0)->SetLevel(255);
  Command(unit, 0, 4)->SetGroup(LightingGroup(9));
  unit = Read<TSceneKeyUnit4>(40);
  ExpectCommand(Command(unit, 0, 0), 5, 255, rrNone);
  ExpectCommand(Command(unit, 0, 1), 6, 128, rr4Seconds);
  ExpectCommand(Command(unit, 0, 2), -1, 0, rrNone);
  ExpectCommand(Command(unit, 0, 4), -1, 0, rrNone);
  // A byte of another kind is passed over.
  ExpectCommand(Command(unit, 1, 0), 5, 255, rrNone);
  // Code 2 + 15 * 8: a ramp of ordinal 15.
  ExpectCommand(Command(unit, 2, 0), 7, 200, rr1020Seconds);
  ExpectCommand(Command(unit, 3, 0), -1, 0, rrNone);

  Command(unit, 3, 2)->SetGroup(LightingGroup(8));
  Command(unit, 3, 2)->SetLevel(0);
  const TParameterTexts written = Write(unit);
  // The byte passed over is not written back.
  EXPECT_EQ(written.at("SceneSize"), "5 2 3 2");
  EXPECT_EQ(written.at("Scene1Table"), Zeros("121 5 10 6 128", 13));
  EXPECT_EQ(written.at("Scene2Table"), Zeros("121 5", 16));
  EXPECT_EQ(written.at("Scene3Table"), Zeros("122 7 200", 15));
  EXPECT_EQ(written.at("Scene4Table"), Zeros("1 8", 16));
  // The scene key unit has no learn parameters.
  for (const char* absent : {"LearnMode", "LearnAnyApp", "LearnedFlag"})
    EXPECT_EQ(written.count(absent), 0u);
}

TEST_F(SceneAgentTest, CommandsThatDoNotFitEighteenBytesAreLeftOut) {
  auto* unit = dynamic_cast<TSceneKeyUnit4*>(Unit(40));
  TSceneCommandCollection* commands = unit->SceneAt(0)->Commands;
  commands->AddUntilCount(10);
  struct TRow {
    const char* Name;
    int Ramps;
    int OnOffs;
    const char* Size;
  };
  for (const TRow& row :
       {TRow{"nine on/off fill it", 0, 10, "18"}, TRow{"six ramps fill it", 7, 0, "18"},
        TRow{"five ramps and an on/off", 5, 2, "17"}}) {
    SCOPED_TRACE(row.Name);
    for (int c = 0; c < 10; ++c) {
      TSceneCommand* command = commands->GetCommand(c);
      const bool used = c < row.Ramps + row.OnOffs;
      command->SetGroup(used ? LightingGroup(10 + c) : nullptr);
      command->SetLevel(c < row.Ramps ? 100 : 255);
      command->SetRampRate(c < row.Ramps ? rr8Seconds : rrNone);
    }
    const TParameterTexts texts = Copied(unit);
    EXPECT_EQ(zarn_agent::SplitWords(texts.at("SceneSize"))[0], row.Size);
    const Lines table = zarn_agent::SplitWords(texts.at("Scene1Table"));
    ASSERT_EQ(table.size(), 18u);
    EXPECT_EQ(table[0], row.Ramps > 0 ? "18" : "121");
  }
  // A table read beyond 18 bytes, or past the scene's commands, is cut off without failing.
  std::string twenty;
  for (int c = 0; c < 10; ++c) twenty += "121 " + std::to_string(20 + c) + " ";
  CopyIn(unit, {{"SceneSize", "20 0 0 0"}, {"Scene1Table", twenty}});
  ExpectCommand(Command(unit, 0, 8), 28, 255, rrNone);
  ExpectCommand(Command(unit, 0, 9), -1, 0, rrNone);
}

TEST_F(SceneAgentTest, TheControllerIsReadAndWrittenBack) {
  auto* unit = dynamic_cast<TSceneControllerUnit5*>(Unit(41));
  ASSERT_NE(unit, nullptr);
  // Scene 2's rate in the unit (9) is none; its primary commands keep what they had.
  for (int c = 0; c < 3; ++c) {
    Command(unit, 1, c)->SetBrenakRampRate(brr60Seconds);
    Command(unit, 1, c)->SetRampRate(rr60Seconds);
    Command(unit, 1, c)->SetMasterOffAllowed(false);
  }
  unit = Read<TSceneControllerUnit5>(41);
  TZarnGroup* control = unit->GetControlAppGroup();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetAddress(), 3);
  EXPECT_EQ(control->GetApplication()->GetNumber(), 202);
  EXPECT_EQ(unit->GetMasterOffTriggerLevel()->GetValue(), 7);
  EXPECT_EQ(unit->SceneAt(4)->GetTriggerLevel()->GetValue(), 5);
  // Custom 9: 120 seconds.
  EXPECT_EQ(unit->GetMasterOffRampRate(), rr120Seconds);
  EXPECT_EQ(unit->GetIndicatorFallback(), ifQuarter);
  EXPECT_TRUE(unit->GetLearnOptionEnabled());
  EXPECT_EQ(Command(unit, 0, 0)->GetBrenakRampRate(), brr4Seconds);
  EXPECT_EQ(Command(unit, 0, 0)->GetRampRate(), rr120Seconds);
  EXPECT_EQ(Command(unit, 1, 2)->GetBrenakRampRate(), brr60Seconds);
  EXPECT_EQ(Command(unit, 1, 2)->GetRampRate(), rr60Seconds);
  EXPECT_TRUE(Command(unit, 1, 2)->GetMasterOffAllowed());
  // Primary places take the scene's level and the unit's custom rate.
  ExpectCommand(Command(unit, 3, 1), 12, 80, rr120Seconds);
  ExpectCommand(Command(unit, 0, 3), 21, 100, rrNone);
  EXPECT_EQ(Command(unit, 0, 1)->GetLevel(), 128);
  ExpectCommand(Command(unit, 0, 4), 22, 200, rr120Seconds);
  EXPECT_FALSE(Command(unit, 0, 4)->GetMasterOffAllowed());

  const TParameterTexts written = Write(unit);
  const TParameterTexts expected = {{"Application", "56 202"},
                                    {"ControlAppGroupAddress", "3"},
                                    {"MasterOffRampRate", "5"},
                                    {"MasterOffCustomRampRate", "9"},
                                    {"MasterOffTriggerLevel", "7"},
                                    {"SceneTriggerLevel", "1 2 3 4 5"},
                                    {"PrimaryGroupAddress", "11 12 13"},
                                    {"SceneRampRate", "1 3 0 1 2"},
                                    {"IlluminationFallback", "3"},
                                    {"SceneCustomRampRate", "9"},
                                    {"LongPressTimeStore", "40"},
                                    {"ControlAppStatusReportInterval", "15"},
                                    {"LearnOptionEnabled", "1"},
                                    {"LearnMode", "1"},
                                    {"SecondaryMasterOffEnabled", Ones("1 0 1 0 1 0", 24)}};
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(written.count(name));
    EXPECT_EQ(written.at(name), value);
  }
  const Lines table = zarn_agent::SplitWords(written.at("Scene1SecondaryGroupTable"));
  ASSERT_EQ(table.size(), 18u);
  EXPECT_EQ(Lines(table.begin(), table.begin() + 9),
            (Lines{"2", "21", "100", "74", "22", "200", "2", "255", "0"}));

  // A master-off rate of 12 seconds is a fixed one; without the learn option no learn
  // parameter goes out.
  unit->SetMasterOffRampRate(rr12Seconds);
  unit->SetLearnOptionEnabled(false);
  const TParameterTexts changed = Write(unit);
  EXPECT_EQ(changed.at("MasterOffRampRate"), "2");
  EXPECT_EQ(changed.at("MasterOffCustomRampRate"), "0");
  for (const char* absent : {"LearnMode", "LearnAnyApp", "LearnedFlag"})
    EXPECT_EQ(changed.count(absent), 0u) << absent;
}

TEST_F(SceneAgentTest, InvalidControllerValuesFailTheRead) {
  auto* unit = dynamic_cast<TSceneControllerUnit5*>(Unit(41));
  qtest::ExpectFailure<EQaldoUnitParameterFormatError>(
      [&] {
        CopyIn(unit, {{"IlluminationFallback", "4"}});
      },
      "IlluminationFallback read as \"4\": the unit holds a number from 0 to 3");
  qtest::ExpectFailure<EQaldoUnitParameterFormatError>(
      [&] {
        CopyIn(unit, {{"MasterOffRampRate", "6"}});
      },
      "MasterOffRampRate read as \"6\": the unit holds a number from 0 to 5 or 255");
}

// A group the gateway holds without its address reads as 255 but is neither the <Unused> group
// nor any number a unit can hold: a key given it is a group key, a unit whose slot holds 255
// does not use it, and a scene command on it refuses the table's write rather than be written
// as group 255 or left out unseen.
TEST_F(SceneAgentTest, AGroupWithoutAddressIsNoUnusedGroupAndNoNumberOfAUnit) {
  TZarnApplication* lighting = Main->Applications->Find(56);
  TZarnGroup* half = lighting->Groups->CreateGroup();
  half->TagName->SetAsString("Half");
  ASSERT_TRUE(HeldWithoutAddress(half));
  TZarnGroup* unused = lighting->Groups->GetGroupByNumber(UnusedGroupNumber, true);
  auto* keys = dynamic_cast<TZarnKeyInputUnit*>(Unit(30));
  auto* scenes = dynamic_cast<TSceneKeyUnit4*>(Unit(40));
  ASSERT_NE(keys, nullptr);
  ASSERT_NE(scenes, nullptr);
  keys->LoadWith({"ProgrammingParameters"});
  keys->LoadWith({"ProgrammingUnlock"});
  struct TPlace {
    const char* Name;
    std::function<void()> Check;
  };
  const TPlace places[] = {
      {"a unit whose slot holds 255",
       [&] {
         keys->Groups->Add(unused);
         EXPECT_TRUE(keys->UsesGroup(unused));
         EXPECT_FALSE(keys->UsesGroup(half));
       }},
      {"a key given the group",
       [&] {
         TInputKey* key = keys->KeyAt(3);
         key->GetIndicator()->SetLEDFunction(isAlwaysOff);
         key->SetPrimaryGroup(half);
         EXPECT_EQ(key->GetIndicator()->GetLEDFunction(), isStatusAndTimer);
         key->SetPrimaryGroup(unused);
         EXPECT_EQ(key->GetIndicator()->GetLEDFunction(), isAlwaysOff);
       }},
      {"a scene command on the group",
       [&] {
         ASSERT_GE(scenes->SceneAt(3)->Commands->GetCount(), 2);
         Command(scenes, 3, 0)->SetGroup(half);
         Command(scenes, 3, 0)->SetLevel(255);
         Command(scenes, 3, 1)->SetGroup(LightingGroup(8));
         Command(scenes, 3, 1)->SetLevel(0);
         // It has no number to write: the write is refused, rather than leave it out unseen.
         EXPECT_THROW(Copied(scenes), EHeldWithoutNumber);
         Command(scenes, 3, 0)->SetGroup(unused);
         EXPECT_EQ(Copied(scenes).at("Scene4Table"), Zeros("1 8", 16));
       }},
  };
  for (const TPlace& place : places) {
    SCOPED_TRACE(place.Name);
    place.Check();
  }
}

}  // namespace
