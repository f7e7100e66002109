// The labelling key units' agent against the simulator: a full read and write of the display
// settings and label flavours, the partial load of the label tools with its progress and its
// clean-up after a failure, the LCD module's versions asked of the unit, and clearing the
// unit's labels.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "DynamicLabelFixture.h"
#include "FamilyAgentTest.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/units/input/TZarnDynamicLabelInputQaldoAgent.h"
#include "platform/Clock.h"

namespace {

using TValues = std::map<std::string, std::string>;
using ztest::Lines;

// The tests use two units of the fixture text: unit 5, whose block 2 is on the secondary
// application, and unit 6, whose blocks all stay on the primary one. A typical test drops the
// lines recorded so far with Sent(), runs LoadWith or SaveWith, and compares what Sent() returns
// next with the exact lines expected.
class DynamicLabelAgentTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::DynamicLabelFixture(); }
  // The cast is checked with EXPECT because gtest's ASSERT macros need a void function. A wrong
  // model therefore comes back as null, and a caller has to stop on null itself before using the
  // unit.
  TZarnDynamicLabelInputUnit* LabelUnit(int32_t address) {
    auto* unit = dynamic_cast<TZarnDynamicLabelInputUnit*>(Unit(address));
    EXPECT_NE(unit, nullptr) << address;
    return unit;
  }
  // Gives the flavour numbers in key order, so a whole unit can be compared with one list.
  static std::vector<int> Flavours(TZarnDynamicLabelInputUnit* unit) {
    std::vector<int> flavours;
    for (int i = 0; i < unit->InputKeys->GetCount(); ++i)
      flavours.push_back(unit->KeyAt(i)->GetExtension()->GetLabelFlavourNumber());
    return flavours;
  }
  // The session's lines: "pp" lines without the lock and the session list.
  static Lines SessionLines(const Lines& lines) {
    // The kept lines stay in the order sent, so comparing them with PartialLoadLines checks the
    // sequence as well as the content. Lock, unlock and "pp units" lines are dropped here, and a
    // test that cares about them searches the full list instead.
    Lines kept;
    for (const std::string& line : lines)
      if (line.rfind("pp ", 0) == 0 && line.rfind("pp lock", 0) != 0 &&
          line.rfind("pp unlock", 0) != 0 && line.rfind("pp units", 0) != 0)
        kept.push_back(line);
    return kept;
  }
  // The lines the partial load sends, records the progress it reports.
  Lines PartialLoad(TZarnUnit* unit, const TRequestList& requests, std::vector<int>& progress) {
    // The callback holds a reference to the caller's vector, so it is taken off the unit again
    // before the helper returns. That reset is reached only when LoadWith does not throw; tests
    // that expect an exception install and remove their own callback.
    unit->OnProgress = [&progress](int position, const std::string&) {
      progress.push_back(position);
    };
    // Drops the lines recorded before the load, so that the result holds only what the load itself
    // sent.
    Sent();
    unit->LoadWith(requests);
    unit->OnProgress = nullptr;
    return Sent();
  }
  // Builds the one exact conversation a partial load may have: start under the network's lock,
  // load from the path, fifteen gets in this order, end. The lock follows from the session name:
  // with "_Db" in it the lock is TheLock_DbHOMENet254, otherwise TheLock_Net254. A parameter added
  // to the partial load, or moved within it, has to be changed here too.
  static Lines PartialLoadLines(const std::string& session, const std::string& path) {
    Lines lines = {"pp start " + session + " TheLock_" +
                       (session.find("_Db") != std::string::npos ? "DbHOMENet254" : "Net254"),
                   "pp load " + session + " " + path};
    for (const char* name : {"Application", "Project", "UnitAddress", "UnitName", "GroupAddress",
                             "JPCommand", "SRCommand", "LPCommand", "LRCommand", "BlockAllocation",
                             "SceneKeySelector", "ControlAppGroupAddress",
                             "SecondApplicationBlocks", "LabelFlavourLSB", "LabelFlavourMSB"})
      lines.push_back("pp get " + session + " " + name);
    lines.push_back("pp end " + session);
    return lines;
  }
};

TEST_F(DynamicLabelAgentTest, TheModelsTakeTheLabelAgentWithOneKeyDisableGroup) {
  for (int32_t address : {5, 6}) {
    const Lines names = ParameterNames(Unit(address));
    // Counting, rather than searching, catches a parameter registered twice, which a plain find
    // would miss.
    EXPECT_EQ(std::count(names.begin(), names.end(), "KeyDisableGroup"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "KeyDisableGroupInvert"), 1);
    const auto own = std::find(names.begin(), names.end(), "EnablePageFallback");
    ASSERT_NE(own, names.end());
    // Compares everything from EnablePageFallback to the end of the list, so the order counts and
    // no further parameter may follow LCDMVocabularyVersion.
    EXPECT_EQ(
        Lines(own, names.end()),
        (Lines{"EnablePageFallback", "EnableIndicatorPressedLevel", "EnableNightlightOnToggleKey",
               "EnableNightlightOnUserKeys", "IndicatorMode", "DisableKeySlider", "InvertDisplay",
               "HideClock", "EnableScheduling", "EnableDynamicLabels", "LabelFlavourLSB",
               "LabelFlavourMSB", "LCDMFirmwareVersion", "LCDMVocabularyVersion"}));
  }
}

TEST_F(DynamicLabelAgentTest, AUnitIsReadChangedAndWrittenBack) {
  auto* unit = Read<TZarnDynamicLabelInputUnit>(5);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->ClassName(), "TDynamicLabelKeyUnit8A");
  // One flavour per key, counted from 1. The parameters hold the number less one, split over two
  // bit lists: key 3 has flavour 4, which is 3, so both its bits are set.
  EXPECT_EQ(Flavours(unit), (std::vector<int>{1, 1, 2, 4, 3, 2, 2, 1}));
  // Without key-press brightness neither the page fallback nor the pressed indicator is on.
  EXPECT_FALSE(unit->GetEnablePageFallback());
  EXPECT_FALSE(unit->GetEnableIndicatorPressed());
  EXPECT_EQ(unit->GetIndicatorMode(), dlmAlwaysOn);
  EXPECT_FALSE(unit->GetEnableKeySliders());
  EXPECT_TRUE(unit->GetShowClock());
  EXPECT_TRUE(unit->GetInvertDisplay());
  EXPECT_FALSE(unit->GetEnableScheduling());
  EXPECT_TRUE(unit->GetEnableDynamicLabels());
  EXPECT_TRUE(unit->GetEnableNightlightOnToggle());
  EXPECT_FALSE(unit->GetEnableNightlightOnKeys());
  EXPECT_TRUE(unit->NightlightEnabled->GetValue());
  EXPECT_FALSE(unit->NightlightForced->GetValue());
  EXPECT_TRUE(unit->GetEnableNightlightControl());
  ASSERT_NE(unit->GetKeyDisableGroup(), nullptr);
  EXPECT_EQ(unit->GetKeyDisableGroup()->GetAddress(), 4);
  EXPECT_TRUE(unit->GetKeyDisableGroupInvert());
  // Block 2 is the only one with its bit set in SecondApplicationBlocks: 1 shifted left by 2 gives
  // the "4" expected in the write below. That is why its application is 48 and not the primary
  // one.
  EXPECT_TRUE(unit->BlockAt(2)->IsSecondary());
  EXPECT_EQ(unit->BlockAt(2)->GetApplication()->GetAddress(), 48);
  EXPECT_TRUE(unit->KeyAt(4)->IsScene());
  ASSERT_NE(unit->KeyAt(4)->GetExtension()->GetSceneTriggerLevel(), nullptr);
  EXPECT_EQ(unit->KeyAt(4)->GetExtension()->GetSceneTriggerLevel()->GetValue(), 0x5A);
  EXPECT_TRUE(unit->KeyAt(5)->IsSceneModify());

  // Four settings are changed, and the others have to come back out as they were read. The table
  // below therefore checks both the new values and that the rest survive a round trip.
  unit->KeyAt(0)->GetExtension()->SetLabelFlavourNumber(4);
  unit->SetIndicatorMode(dlmNormal);
  unit->SetShowClock(false);
  unit->SetEnableNightlightControl(false);
  const Lines sets = Sets(unit, {"ProgrammingParameters"});
  unit->LoadWith({"ProgrammingUnlock"});
  TValues written;
  // Splits a line at its first blank only, because list values contain blanks themselves. A line
  // without a blank counts as a name with an empty value. If a name comes twice the map keeps the
  // later value, so repeats have to be looked for in the list itself.
  for (const std::string& line : sets) {
    const size_t blank = line.find(' ');
    written[line.substr(0, blank)] =
        blank == std::string::npos ? std::string() : line.substr(blank + 1);
  }
  // With key 0 now at 4 the flavours are 4 1 2 4 3 2 2 1, less one 3 0 1 3 2 1 1 0. Their low bits
  // give 1 0 1 1 0 1 1 0 and their high bits 1 0 0 1 1 0 0 0. DisableKeySlider and HideClock are
  // the inverse of the unit's properties, so sliders off and clock not shown are both written as
  // 1. Switching the nightlight control off also writes EnableNightlight as 0, although it was
  // read as on.
  const TValues expected = {{"LabelFlavourLSB", "1 0 1 1 0 1 1 0"},
                            {"LabelFlavourMSB", "1 0 0 1 1 0 0 0"},
                            {"EnableNightlight", "0"},
                            {"EnableNightlightControl", "0"},
                            {"IndicatorMode", "1"},
                            {"DisableKeySlider", "1"},
                            {"HideClock", "1"},
                            {"InvertDisplay", "1"},
                            {"EnablePageFallback", "0"},
                            {"EnableIndicatorPressedLevel", "0"},
                            {"EnableNightlightOnToggleKey", "1"},
                            {"EnableNightlightOnUserKeys", "0"},
                            {"EnableDynamicLabels", "1"},
                            {"KeyDisableGroup", "4"},
                            {"KeyDisableGroupInvert", "1"},
                            {"SecondApplicationBlocks", "4"},
                            // Each key's first block shows on its indicator.
                            {"IndicatorBlockAssignment", "0 0 1 2 0 5 6 7"}};
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    // Asserted first because at() would throw on a missing name and hide which one it was.
    ASSERT_TRUE(written.count(name));
    EXPECT_EQ(written.at(name), value);
  }
  // Counted in the list of lines, since the map would hide a second KeyDisableGroup. The blank in
  // the prefix keeps KeyDisableGroupInvert out of the count.
  EXPECT_EQ(
      std::count_if(sets.begin(), sets.end(),
                    [](const std::string& line) { return line.rfind("KeyDisableGroup ", 0) == 0; }),
      1);
  // The two LCDM versions are among the agent's parameters, yet a save must not write them. The
  // other names must not turn up in this unit's save at all.
  for (const char* absent :
       {"LCDMFirmwareVersion", "LCDMVocabularyVersion", "IRBank", "DisableIR", "PrimaryColour",
        "IDBacklightIllumination", "EnableNightlightOnPA6", "EnableNightlightOnPCx"})
    EXPECT_EQ(written.count(absent), 0u) << absent;
}

TEST_F(DynamicLabelAgentTest, BeforeFirmwareTwoEveryBlockStaysOnThePrimaryApplication) {
  auto* unit = Read<TZarnDynamicLabelInputUnit>(6);
  ASSERT_NE(unit, nullptr);
  // The same block 2 that is on application 48 in unit 5 is on 56 here, so the older firmware
  // leaves no block on the secondary application.
  for (int i = 0; i < unit->Blocks->GetCount(); ++i)
    EXPECT_FALSE(unit->BlockAt(i)->IsSecondary()) << i;
  EXPECT_EQ(unit->BlockAt(2)->GetGroup()->GetApplication()->GetAddress(), 56);
}

TEST_F(DynamicLabelAgentTest, AFullReadWaitsUpToTwentySeconds) {
  // The clock stands in for real time and moves by the delays the simulator is told to make, so
  // the test does not wait. It has to be in place before the read that is timed.
  ztest::TReplyClock clock(Server->Sim());
  plat::TScopedClock scoped(clock);
  Server->Fault("delay 19900 for \"pp get\" times 1");
  ASSERT_NE(Read<TZarnDynamicLabelInputUnit>(5), nullptr);
  // The clock stands at exactly 19900, so the single delayed answer is the only time that passed.
  // It is 100 ms inside the limit, and the 20100 ms of the next step is 100 ms past it.
  EXPECT_EQ(clock.NowMs(), 19900);
  Server->Fault("delay 20100 for \"pp get\" times 1");
  EXPECT_THROW(Unit(5)->LoadWith({"ProgrammingParameters"}), EQaldoUnitParameterLoadTimeout);
  Unit(5)->LoadWith({"ProgrammingUnlock"});
}

TEST_F(DynamicLabelAgentTest, ThePartialLoadReadsWhatTheLabelsNeedAndChangesNothingElse) {
  TZarnDynamicLabelInputUnit* unit = LabelUnit(5);
  ASSERT_NE(unit, nullptr);
  // These values differ from the ones a full read gives, where the display is inverted and the
  // indicator mode is dlmAlwaysOn. A partial load that touched them would therefore show up in the
  // checks at the end.
  unit->SetInvertDisplay(false);
  unit->SetIndicatorMode(dlmAlwaysOff);
  unit->BlockAt(0)->SetTimer(77);
  unit->BlockAt(0)->SetLightLevel(5);
  std::vector<int> progress;
  // The learned-flag verb beside it is not served.
  const Lines sent = PartialLoad(
      unit, {"PartiallyLoadLbxForLabels", "", "ReadOnly", "ParameterLearnedFlag"}, progress);
  // The progress has to start at 0, rise, and reach 100 once, at the end.
  EXPECT_EQ(progress, (std::vector<int>{0, 15, 25, 35, 50, 60, 70, 80, 90, 100}));
  // "ReadOnly" puts the "_RO" suffix on the session name. The empty second request selects the
  // live unit, so the session belongs to Net254 and the path is the unit's network address.
  const std::string session = Own("TheLockSession_Net254_Unit5") + "_RO";
  EXPECT_EQ(SessionLines(sent), PartialLoadLines(session, "//HOME/p/254/5"));
  // Searched in the full list, because SessionLines leaves lock and unlock lines out.
  EXPECT_NE(std::find(sent.begin(), sent.end(), "pp unlock TheLock_Net254"), sent.end());
  EXPECT_TRUE(unit->LiveSessionName.empty());

  EXPECT_EQ(Flavours(unit), (std::vector<int>{1, 1, 2, 4, 3, 2, 2, 1}));
  EXPECT_EQ(unit->KeyAt(0)->GetPrimaryGroup()->GetAddress(), 10);
  // Keys 0 and 1 both have block 0 as their first block, so they must give the very same group
  // object and not just equal addresses.
  EXPECT_EQ(unit->KeyAt(1)->GetPrimaryGroup(), unit->KeyAt(0)->GetPrimaryGroup());
  EXPECT_EQ(unit->KeyAt(2)->GetPrimaryGroup()->GetAddress(), 11);
  // Key 3's first block is block 2, the one on the secondary application. The partial load can
  // only get 48 here because it reads SecondApplicationBlocks along with the group addresses.
  EXPECT_EQ(unit->KeyAt(3)->EffectiveGroup()->GetApplication()->GetAddress(), 48);
  EXPECT_TRUE(unit->KeyAt(4)->IsScene());
  EXPECT_EQ(unit->KeyAt(4)->GetExtension()->GetSceneTriggerLevel()->GetValue(), 0x5A);
  EXPECT_EQ(unit->GetControlAppGroup()->GetAddress(), 7);
  EXPECT_TRUE(unit->KeyAt(5)->IsSceneModify());
  // What was not read stays as it was.
  EXPECT_FALSE(unit->GetInvertDisplay());
  EXPECT_EQ(unit->GetIndicatorMode(), dlmAlwaysOff);
  EXPECT_EQ(unit->BlockAt(0)->GetTimer(), 77);
  EXPECT_EQ(unit->BlockAt(0)->GetLightLevel(), 5);
}

TEST_F(DynamicLabelAgentTest, InTheDatabaseThePartialLoadReadsTheUnitsCopy) {
  TZarnDynamicLabelInputUnit* unit = LabelUnit(6);
  ASSERT_NE(unit, nullptr);
  std::vector<int> progress;
  // With "Database" as the second request the same parameters are read from the database's copy:
  // the session and lock carry DbHOMENet254, and the path is the unit's database entry and not its
  // network address.
  const Lines sent =
      PartialLoad(unit, {"PartiallyLoadLbxForLabels", "Database", "ReadOnly"}, progress);
  const std::string session = Own("TheLockSession_DbHOMENet254_Unit6") + "_RO";
  EXPECT_EQ(SessionLines(sent), PartialLoadLines(session, "/db/!91"));
  EXPECT_EQ(progress.back(), 100);
  // A database load keeps its session name in this field, where a live load uses LiveSessionName.
  // It has to be empty again once the session has ended.
  EXPECT_TRUE(unit->DatabaseSessionName.empty());
  EXPECT_EQ(Flavours(unit), (std::vector<int>{1, 1, 2, 4, 3, 2, 2, 1}));
}

TEST_F(DynamicLabelAgentTest, AFailedPartialLoadStillEndsItsSessionAndReportsTheEnd) {
  TZarnDynamicLabelInputUnit* unit = LabelUnit(5);
  ASSERT_NE(unit, nullptr);
  // The fault hits the first get only, so the session has been started and loaded by then and
  // there is something to clean up.
  Server->Fault("error \"408 Operation failed: Read failed\" for \"pp get\" times 1");
  std::vector<int> progress;
  // Installed by hand and not through PartialLoad, since the exception would leave that helper
  // before it returned the lines.
  unit->OnProgress = [&progress](int position, const std::string&) {
    progress.push_back(position);
  };
  Sent();
  EXPECT_ANY_THROW(unit->LoadWith({"PartiallyLoadLbxForLabels", "", "ReadOnly"}));
  unit->OnProgress = nullptr;
  const Lines sent = Sent();
  // 15 is reported before the first get, so a failure there leaves 0 and 15, and the clean-up adds
  // the final 100. Without that last step a progress display would stay open at 15.
  EXPECT_EQ(progress, (std::vector<int>{0, 15, 100}));
  EXPECT_NE(
      std::find(sent.begin(), sent.end(), "pp end " + Own("TheLockSession_Net254_Unit5") + "_RO"),
      sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "pp unlock TheLock_Net254"), sent.end());
  EXPECT_TRUE(unit->LiveSessionName.empty());
  // The lock is counted, so a failed load has to give back its own use of it; otherwise the count
  // would stay above 0.
  EXPECT_EQ(Main->LiveLock.UseCount, 0);
  // Nothing was read into the keys, so all eight still have flavour 1, the value they start with.
  EXPECT_EQ(Flavours(unit), std::vector<int>(8, 1));

  // A session the server will not end still lets the lock be looked at and the end reported.
  Server->Fault("error \"408 Operation failed: busy\" for \"pp end\" times 1");
  progress.clear();
  unit->OnProgress = [&progress](int position, const std::string&) {
    progress.push_back(position);
  };
  EXPECT_THROW(unit->LoadWith({"PartiallyLoadLbxForLabels", "", "ReadOnly"}),
               EQaldoUnitFailedToSave);
  unit->OnProgress = nullptr;
  const Lines ending = Sent();
  const auto end = std::find(ending.begin(), ending.end(),
                             "pp end " + Own("TheLockSession_Net254_Unit5") + "_RO");
  ASSERT_NE(end, ending.end());
  // Searches from the failed "pp end" onward, so the session list has to be asked for after that
  // attempt and not merely at some point in the load.
  EXPECT_NE(std::find(end, ending.end(), "pp units"), ending.end());
  EXPECT_EQ(progress.back(), 100);
}

TEST_F(DynamicLabelAgentTest, ThePartialLoadsSessionGoesAgainWhenItsStartOrLoadFails) {
  TZarnDynamicLabelInputUnit* unit = LabelUnit(5);
  ASSERT_NE(unit, nullptr);
  // Both steps come before the first parameter is read, so the faults fall while the session is
  // still being set up. Failures in the later get and end steps are covered by the test above.
  const std::vector<ztest::TStepFault> faults = ztest::FaultsAt({"pp start", "pp load"});
  ExpectGivenBackAfterEveryFault(unit, faults, [&] {
    unit->LoadWith({"PartiallyLoadLbxForLabels", "", "ReadOnly"});
  });
}

TEST_F(DynamicLabelAgentTest, TheModuleVersionsComeFromTheUnitsIdentifyAnswers) {
  TZarnDynamicLabelInputUnit* unit = LabelUnit(5);
  ASSERT_NE(unit, nullptr);
  Sent();
  unit->LoadWith({"LoadLCDMVersions"});
  // The whole list is compared: two messages in this order, with no session, lock or parameter
  // line around them.
  EXPECT_EQ(Sent(), (Lines{"send 254 \\0605002130", "send 254 \\0605002131"}));
  EXPECT_EQ(unit->GetLCDMFirmwareVersion(), "2.1");
  EXPECT_EQ(unit->GetLCDMVocabularyVersion(), "1.3");
  // Version2 joins the two as firmware, " / ", vocabulary, and is filled by the same load.
  EXPECT_EQ(unit->Version2->GetAsString(), "2.1 / 1.3");
}

TEST_F(DynamicLabelAgentTest, AnAnswerWithoutItsVersionOrNoAnswerLeavesTheVersions) {
  TZarnDynamicLabelInputUnit* shortAnswer = LabelUnit(6);
  ASSERT_NE(shortAnswer, nullptr);
  // Starting with known versions makes it visible if a failed request clears or half replaces
  // them.
  shortAnswer->SetLCDMFirmwareVersion("1.0");
  shortAnswer->SetVersion2("1.0 / 1.0");
  // Unit 6 does answer, but without the version. That ends in the same timeout exception as no
  // answer at all, so callers have one failure to handle.
  EXPECT_THROW(shortAnswer->LoadWith({"LoadLCDMVersions"}), EQaldoCommandTimeOut);
  EXPECT_EQ(shortAnswer->GetLCDMFirmwareVersion(), "1.0");
  EXPECT_EQ(shortAnswer->Version2->GetAsString(), "1.0 / 1.0");

  TZarnDynamicLabelInputUnit* unit = LabelUnit(5);
  ASSERT_NE(unit, nullptr);
  // A seventh byte that is no number is no version 15.15 either.
  Server->Fault("error \"300 Response=010203040506ZZ\" for send times 1");
  EXPECT_THROW(unit->LoadWith({"LoadLCDMVersions"}), EQaldoCommandTimeOut);
  // Unit 5 has had no version set in this test, so untouched means empty here.
  EXPECT_EQ(unit->GetLCDMFirmwareVersion(), "");
  ztest::TReplyClock clock(Server->Sim());
  plat::TScopedClock scoped(clock);
  Server->Fault("delay 5100 for send times 1");
  EXPECT_THROW(unit->LoadWith({"LoadLCDMVersions"}), EQaldoCommandTimeOut);
  EXPECT_EQ(unit->GetLCDMFirmwareVersion(), "");
  EXPECT_EQ(unit->Version2->GetAsString(), "");
  // The vocabulary's answer comes late, but in time.
  Server->Fault("delay 4900 for send times 2");
  // Both answers take 4900 ms, 9800 ms together, and the load still succeeds. The limit, which the
  // 5100 ms above exceeded, therefore holds for each answer separately and not for the pair.
  unit->LoadWith({"LoadLCDMVersions"});
  EXPECT_EQ(unit->Version2->GetAsString(), "2.1 / 1.3");
}

TEST_F(DynamicLabelAgentTest, ClearingTheLabelsSendsOneMessageAndNothingElse) {
  TZarnUnit* unit = Unit(5);
  ASSERT_NE(unit, nullptr);
  Sent();
  // The clear request comes with ProgrammingParameters, yet no parameter may be written: the one
  // message is all that is sent.
  unit->SaveWith({"ClearLbxUnitLabels", "ProgrammingParameters"});
  EXPECT_EQ(Sent(), (Lines{"send 254 \\060500A3FF0027"}));
}

TEST_F(DynamicLabelAgentTest, ScenesBeyondTenCommandsAreWrittenPacked) {
  auto* unit = Read<TZarnDynamicLabelInputUnit>(5);
  ASSERT_NE(unit, nullptr);
  // Scene command c on group 20 + c at 0x80; the table as the commands follow each other.
  const auto write = [&](std::initializer_list<int> counts) {
    unit->SetScenesEnabled(true);
    // Each call starts from an empty scene list, so the second layout is not added to the first.
    unit->Scenes->Clear();
    std::string table;
    // Runs on across the scenes, so the groups and the table places are numbered through. The
    // first command is on group 20 and gives "0x14 0x80".
    int c = 0;
    for (int count : counts) {
      TTevScene* scene = unit->Scenes->AddScene();
      for (int i = 0; i < count; ++i, ++c) {
        TTevSceneCommand* command = scene->Commands->AddCommand();
        command->SetGroup(unit->GetApplication()->Groups->GetGroup(20 + c, true));
        command->SetLevel(0x80);
        table += (c ? " " : "") + fmt::format("0x{:02x} 0x80", 20 + c);
      }
    }
    // The table has 40 pairs whatever is used, and the free ones are filled with 0xff. For the
    // counts 12 and 1 that makes 27 filler pairs.
    for (; c < 40; ++c) table += " 0xff 0xff";
    const TValues written = Write(unit);
    EXPECT_EQ(written.at("SceneTable"), table);
    return written.at("SceneTablePointer");
  };
  // Forty commands fill the table to its last pair with no filler. Only the table is checked here,
  // inside the lambda, and the pointer is not used.
  write({40});
  // Twelve commands take more than a ten-command slot: the second scene follows them.
  EXPECT_EQ(write({12, 1}), "0xa2 0xba 0xff 0xff 0xff 0xff 0xff 0xff");
}

}  // namespace
