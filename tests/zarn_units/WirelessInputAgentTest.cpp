// The wireless key unit agent against the simulator: its parameters in the order they are
// sent and the classes it serves, the unit-wide settings, the output channels and the key
// masks a unit is always programmed with.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AgentCopy.h"
#include "FamilyAgentTest.h"
#include "WirelessInputFixture.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/wireless/Kel_TWirelessRemote10.h"
#include "installation/units/wireless/Kel_TZarnRemoteControlQaldoAgent.h"
#include "installation/units/wireless/Kel_TZarnWirelessInputUnitQaldoAgent.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/units/InstallationWindow.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "sim/Database.h"
#include "support/ExpectFailure.h"

namespace {

using ztest::Lines;

// Common ground for the tests below: the fixture text supplies the wireless units, of which unit
// 20 has two output channels and unit 21 one. Tests move values through an agent in both
// directions. They read from the simulator or copy parameter texts straight in, look at the unit's
// objects, then change those and compare the texts a write produces.
class WirelessInputAgentTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::WirelessInputFixture(); }
  // Finds the unit, checks its class and loads its programming parameters. A unit of another class
  // is recorded as a failure but does not stop the test, since a helper that returns a value
  // cannot use a fatal assertion. The caller therefore has to assert the result is not null before
  // using it.
  TZarnWirelessInputUnit* Read(int32_t address) {
    auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(address));
    EXPECT_NE(unit, nullptr) << address;
    if (unit) unit->LoadWith({"ProgrammingParameters"});
    return unit;
  }
  // Gives the unit's agent under its own class, so that a test can reach fields the base type
  // lacks, such as ChannelRelayMask. The release hands the object from the base-typed holder to
  // the derived one, leaving a single owner to delete it.
  static TOwned<TZarnWirelessInputUnitQaldoAgent> AgentOn(TZarnWirelessInputUnit* unit) {
    TOwned<TZarnUnitQaldoAgent> agent = ztest::UnitAgentOf(unit);
    return TOwned<TZarnWirelessInputUnitQaldoAgent>(
        dynamic_cast<TZarnWirelessInputUnitQaldoAgent*>(agent.release()));
  }
};

// Builds the names of a parameter repeated for each key, from Key1 to Key16. The names count from
// one while KeyAt and the agent's arrays count from zero, so Key3BlockMap belongs to KeyAt(2).
Lines KeyFamily(const char* suffix) {
  Lines names;
  for (int n = 1; n <= 16; ++n) names.push_back(fmt::format("Key{}{}", n, suffix));
  return names;
}

// Appends the lists in the order given and keeps duplicates, so the result can be compared item by
// item with the order of an agent's parameters.
Lines Joined(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The expected order is nine base names, nine wireless names and then the agent's own. A parameter
// inserted, dropped or moved in the agent has to be moved here as well, since the comparison is by
// position.
TEST_F(WirelessInputAgentTest, TheParametersFollowTheWirelessOnesInTheirOrderTheFirstTenReadOnly) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  const Lines base = {"OID",   "Application", "FirmwareVersion", "Project", "SerialNo",
                      "State", "UnitAddress", "UnitName",        "UnitType"};
  const Lines wireless = {"HouseCode",
                          "PropagateCollisions",
                          "UseSecurity",
                          "RepeatSALTransmission",
                          "RepeaterKind",
                          "MaxTransmitAttempts",
                          "MaxAvoidanceCollisions",
                          "MaxPacketCollisions",
                          "LockFlag"};
  const Lines readOnly = {"Manufacturer",        "ModelName",        "InstalledKeys",
                          "InstalledChannels",   "ChannelRelayMask", "ChannelRelayDelay",
                          "AllowFactoryClear",   "FeatureSet",       "KeyControlModifier",
                          "TemperatureThreshold"};
  const Lines settings = {"LearnAllowed",
                          "LearnMasterMode",
                          "LearnNetworkAllowed",
                          "LearnedFlag",
                          "DefaultDNCYCTimer",
                          "StatusRequestInterval",
                          "Password",
                          "KeyDebounceDuration",
                          "KeyDoubleClickDuration",
                          "KeyLongPressDuration",
                          "KeyExtraLongPressDuration",
                          "KeyMaskAllowed",
                          "KeyMaskSave",
                          "KeyCurrentMask",
                          "KeyEnableMask1",
                          "KeyEnableMask2",
                          "KeyEnableMask3",
                          "KeyEnableMask4",
                          "KeyMaskNetworkVariable",
                          "KeyMaskNetworkVariableLevels",
                          "KeyOffsetAllowed",
                          "KeyOffsetSave",
                          "KeyCurrentOffset",
                          "KeyOffsetNetworkVariable",
                          "KeyOffsetNetworkVariableLevels",
                          "KeyOffsets",
                          "IndicatorBrightnessActivity",
                          "IndicatorBrightnessBackground",
                          "IndicatorBrightnessNightlight",
                          "IndicatorBrightnessActivityTimeout",
                          "IndicatorBrightnessActivityGroup",
                          "IndicatorBrightnessBackgroundGroup",
                          "IndicatorBrightnessNightlightGroup",
                          "OutputMinimumLevel",
                          "OutputMaximumLevel",
                          "OutputGroup",
                          "OutputLevelThreshold",
                          "OutputMapping",
                          "OutputLevelSaved",
                          "OutputLevelSave",
                          "OutputLevelRestore",
                          "OutputGroupSecondary"};
  const Lines rest = {
      "BlockGroupSecondary",    "BlockGroup",           "BlockMemory1",
      "BlockMemory2",           "BlockExpiryCommand",   "BlockExpiryParameter1",
      "BlockExpiryParameter2",  "IndicatorControlByte", "IndicatorInformationSource",
      "IndicatorColourControl", "IndicatorLowerLimit",  "IndicatorUpperLimit",
      "SceneTriggerGroup",      "SceneTriggerLevel",    "SceneTriggerRate",
      "SceneVectorOffset",      "SceneVector",          "Remote1Identity",
      "Remote2Identity",        "Remote1KeyMap",        "Remote2KeyMap",
      "InstallSWNumber"};
  // The four key families stand at different places: three follow the settings, and BlockMap comes
  // after KeyMacroPool. The size adds up as 10 read-only, 42 settings, 3 times 16 key names, 1
  // pool, 16 block maps and 22 others, which is 139.
  const Lines own = Joined({readOnly,
                            settings,
                            KeyFamily("CommandLookup"),
                            KeyFamily("Parameter1"),
                            KeyFamily("Parameter2"),
                            {"KeyMacroPool"},
                            KeyFamily("BlockMap"),
                            rest});
  ASSERT_EQ(own.size(), 139u);
  EXPECT_EQ(ParameterNames(unit), Joined({base, wireless, own}));

  TOwned<TZarnWirelessInputUnitQaldoAgent> agent = AgentOn(unit);
  // Index of the agent's first own parameter: 9 base and 9 wireless names put it at 18, so the
  // read-only ones are 18 to 27 and the first active one is 28.
  const int first = static_cast<int>(base.size() + wireless.size());
  for (int i = 0; i < static_cast<int>(own.size()); ++i) {
    auto* parameter = dynamic_cast<TKeshAttribute*>(agent->Attributes()->GetAttribute(first + i));
    EXPECT_EQ(parameter->Active, i >= 10) << own[static_cast<size_t>(i)];
  }
  EXPECT_TRUE(
      agent->IndicatorColourControl->InheritsFrom(T4BitIntArrayQaldoAttribute::StaticClass()));
  // The lookups take a key index from 0 to 15. One past the end or a negative index gives null
  // instead of reaching outside the array.
  EXPECT_EQ(agent->CommandLookupOf(15), agent->KeyCommandLookup[15]);
  EXPECT_EQ(agent->CommandLookupOf(16), nullptr);
  EXPECT_EQ(agent->BlockMapOf(-1), nullptr);
}

// Goes through the registered unit types instead of a list written out here, so a newly registered
// model class is checked too. The agents are compared by exact class, as a descendant or base
// agent would bring different parameters.
TEST_F(WirelessInputAgentTest,
       EveryModelClassHasTheAgentTheFamilyBaseNoneAndRemotesTheBaseParameters) {
  // A set, because several unit types may be registered with the same class, which should count
  // once.
  std::set<TClass> models;
  for (TUnitTypeRegistration* registration : *UnitTypeFactory())
    if (registration->UnitClass->InheritsFrom(TZarnWirelessInputUnit::StaticClass()))
      models.insert(registration->UnitClass);
  // Pins the number of model classes, so the loop below cannot pass by having found few or none.
  // It has to be raised or lowered when a model class is added or removed.
  EXPECT_EQ(models.size(), 78u);
  for (TClass model : models) {
    TOwned<TKeshAgent> agent(QaldoAgentFactory()->CreateAgentFor(model));
    EXPECT_TRUE(agent && agent->ClassType() == TZarnWirelessInputUnitQaldoAgent::StaticClass())
        << model->ClassName();
  }
  // For the family base the factory may give no agent or one of another kind; both satisfy the
  // check. What it must not give is the key unit agent or a descendant of it.
  TOwned<TKeshAgent> familyAgent(
      QaldoAgentFactory()->CreateAgentFor(TZarnWirelessInputUnit::StaticClass()));
  EXPECT_FALSE(familyAgent &&
               familyAgent->InheritsFrom(TZarnWirelessInputUnitQaldoAgent::StaticClass()));

  // Remotes have an agent of their own with nine attributes, the same number as the base names in
  // the first test, so neither the wireless nor the key parameters are added to it.
  for (TClass remote : {TWirelessRemote10::StaticClass(), TWirelessRemote10Plus::StaticClass()}) {
    TOwned<TKeshAgent> agent(QaldoAgentFactory()->CreateAgentFor(remote));
    ASSERT_TRUE(agent && agent->ClassType() == TZarnRemoteControlQaldoAgent::StaticClass())
        << remote->ClassName();
    EXPECT_EQ(agent->Attributes()->GetCount(), 9);
  }
}

// Checks both directions of the channel lists. A value outside the known curves or a missing list
// item becomes a usable setting on reading, and on writing the lists are filled up to four items
// whatever number of channels the unit has.
TEST_F(WirelessInputAgentTest, ChannelsReadTheirTypeCurveAndLevelsAndWriteTheAbsentOnesAsDefaults) {
  TZarnWirelessInputUnit* dual = Read(20);
  ASSERT_NE(dual, nullptr);
  ASSERT_EQ(dual->Channels->GetCount(), 2);
  TWirelessChannel* first = dual->Channels->ChannelAt(0);
  TWirelessChannel* second = dual->Channels->ChannelAt(1);
  EXPECT_EQ(first->GetOutputType(), wotDimmer);
  EXPECT_EQ(second->GetOutputType(), wotRelay);
  EXPECT_EQ(first->GetDimmingCurve(), wdcIncandescent);  // 7 is no curve of the unit
  EXPECT_EQ(first->GetMaximumLevel(), 200);
  EXPECT_EQ(second->GetMaximumLevel(), 255);  // the list ends before it
  EXPECT_EQ(first->GetGroup(), dual->GetApplication()->Groups->GetGroupByNumber(7, false));

  // The latching relay on the second channel sets bit 1 of the mask and the dimmer on the first
  // leaves bit 0 clear, which gives 2.
  second->SetOutputType(wotLatchingRelay);
  TOwned<TZarnWirelessInputUnitQaldoAgent> agent = AgentOn(dual);
  // The relay mask is among the read-only parameters, so its value is taken from the agent after
  // filling it from the unit and not from the texts of a write.
  agent->CopyEntityToGatewayAttributes();
  EXPECT_EQ(agent->ChannelRelayMask->GetValue(), 2);
  dual->LoadWith({"ProgrammingUnlock"});

  // Unit 21 has one channel, so items 1 to 3 of the lists below stand for channels it lacks. They
  // go out as group 255, mapping 1, maximum level 255 and secondary flag 0.
  TZarnWirelessInputUnit* single = Read(21);
  ASSERT_NE(single, nullptr);
  const ztest::TParameterTexts written = Write(single);
  EXPECT_EQ(zarn_agent::SplitWords(written.at("OutputGroup")), (Lines{"7", "255", "255", "255"}));
  EXPECT_EQ(zarn_agent::SplitWords(written.at("OutputMapping")), (Lines{"1", "1", "1", "1"}));
  EXPECT_EQ(zarn_agent::SplitWords(written.at("OutputMaximumLevel")),
            (Lines{"255", "255", "255", "255"}));
  EXPECT_EQ(zarn_agent::SplitWords(written.at("OutputGroupSecondary")),
            (Lines{"0", "0", "0", "0"}));
}

// Reading brings the control group and its levels into the unit, but a write sends open masks in
// place of what the unit object holds. The control group and levels are still sent as they were
// read.
TEST_F(WirelessInputAgentTest, KeyMasksAreReadButTheUnitIsAlwaysWrittenUnmasked) {
  TZarnWirelessInputUnit* unit = Read(20);
  ASSERT_NE(unit, nullptr);
  // The number in KeyMaskNetworkVariable is a group of the network's enable control application,
  // not of the unit's own application, so the expected object is looked up there.
  TZarnGroup* control =
      unit->GetNetwork()->GetEnableControlApplication()->Groups->GetGroupByNumber(7, false);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(unit->KeyMaskControlGroup->GetObject(), control);
  EXPECT_EQ(unit->KeyMaskControlLevel[0]->GetObject(), control->Levels->GetLevel(10, false, true));
  // The comparison above would also hold if both sides were null, so the level is checked to exist
  // as well.
  EXPECT_NE(unit->KeyMaskControlLevel[0]->GetObject(), nullptr);
  // The remaining three items are 255 in the unit's list, which reads as no level and is written
  // back as 255 further down.
  for (size_t n = 1; n < 4; ++n) EXPECT_EQ(unit->KeyMaskControlLevel[n]->GetObject(), nullptr) << n;

  // Three separate ways to mask keys are set: the permission, the first enable mask with two bits,
  // and a single disabled key. The write has to override them all, sending permission 0 and 65535,
  // the sixteen key bits set, for the current and first enable masks.
  unit->KeyMaskAllowed->SetValue(true);
  unit->KeyEnableMask[0]->SetValue(3);
  unit->InputKeys->KeyAt(2)->SetKeyEnabled(false);
  const ztest::TParameterTexts written = Write(unit);
  EXPECT_EQ(written.at("KeyMaskAllowed"), "0");
  EXPECT_EQ(written.at("KeyCurrentMask"), "65535");
  EXPECT_EQ(written.at("KeyEnableMask1"), "65535");
  EXPECT_EQ(written.at("KeyMaskNetworkVariable"), "7");
  EXPECT_EQ(zarn_agent::SplitWords(written.at("KeyMaskNetworkVariableLevels")),
            (Lines{"10", "255", "255", "255"}));
}

// Certain parameters travel together: changing one of the four learn settings sends the four, and
// OutputLevelSave goes with OutputLevelRestore. Each case reads the unit again first, so that its
// changes are measured against fresh values.
TEST_F(WirelessInputAgentTest, AChangesOnlyWriteSendsWhatChangedAndTheGroupsItMustAlwaysSend) {
  TZarnWirelessInputUnit* unit = Read(20);
  ASSERT_NE(unit, nullptr);
  // The names ChangedOnly is asked about. Project, UnitAddress, KeyMaskAllowed and KeyCurrentMask
  // are not among them, which is why they are absent from its expected lists yet appear in the
  // unfiltered one in the middle of the test.
  const std::set<std::string> family = {"LearnAllowed",
                                        "LearnMasterMode",
                                        "LearnNetworkAllowed",
                                        "LearnedFlag",
                                        "InstallSWNumber",
                                        "OutputLevelSave",
                                        "OutputLevelRestore",
                                        "OutputGroup",
                                        "OutputMapping",
                                        "OutputMinimumLevel",
                                        "KeyDebounceDuration",
                                        "KeyLongPressDuration",
                                        "Password",
                                        "IndicatorBrightnessActivity",
                                        "IndicatorBrightnessActivityGroup",
                                        "IndicatorBrightnessBackgroundGroup",
                                        "KeyMaskSave"};
  // Keeps the parameter name in front of the first space of each line. A line without a space
  // stays whole, as substr then runs to the end.
  auto names = [](const Lines& sets) {
    Lines out;
    for (const std::string& line : sets) out.push_back(line.substr(0, line.find(' ')));
    return out;
  };
  // The install number goes out twice: cleared first, the checksum last.
  unit->SetLearnedFlag(true);
  EXPECT_EQ(names(ChangedOnly(unit, family)),
            (Lines{"InstallSWNumber", "LearnAllowed", "LearnMasterMode", "LearnNetworkAllowed",
                   "LearnedFlag", "InstallSWNumber"}));
  unit->LoadWith({"ProgrammingUnlock"});

  // Nothing else goes out but what every write sends: what the read set is no change, the
  // blocks' timer events and the key sets included.
  unit = Read(20);
  // The flag is inverted instead of set to a fixed value, so it differs from what was read
  // whichever value that was.
  unit->SetLearnedFlag(!unit->GetLearnedFlag());
  EXPECT_EQ(names(Sets(unit, {"ProgrammingParameters", "ChangesOnly"})),
            (Lines{"InstallSWNumber", "Project", "UnitAddress", "LearnAllowed", "LearnMasterMode",
                   "LearnNetworkAllowed", "LearnedFlag", "KeyMaskAllowed", "KeyCurrentMask",
                   "InstallSWNumber"}));
  unit->LoadWith({"ProgrammingUnlock"});

  unit = Read(20);
  // One change on the unit and one on a single channel. The channel's minimum level sends
  // OutputMinimumLevel alone of the channel lists; OutputGroup and OutputMapping, though asked
  // about, stay unsent.
  unit->OutputLevelRestore->SetValue(true);
  unit->Channels->ChannelAt(1)->SetMinimumLevel(9);
  EXPECT_EQ(names(ChangedOnly(unit, family)),
            (Lines{"InstallSWNumber", "OutputMinimumLevel", "OutputLevelSave", "OutputLevelRestore",
                   "InstallSWNumber"}));
  unit->LoadWith({"ProgrammingUnlock"});
}

// Two nibbles share an item, the even index in the low half and the odd one in the high half, so
// nibble n lives in item n / 2.
TEST_F(WirelessInputAgentTest, ColourNibblesShareTheirItemLowFirst) {
  TOwned<TZarnWirelessInputUnitQaldoAgent> agent =
      AgentOn(dynamic_cast<TZarnWirelessInputUnit*>(Unit(20)));
  ASSERT_NE(agent, nullptr);
  T4BitIntArrayQaldoAttribute* list = agent->IndicatorColourControl;
  // 83 is 0x53, so nibble 0 is 3 and nibble 1 is 5. The second item, 5, gives nibble 2 as 5 and
  // nibble 3 as 0. Nibble 4 would need a third item, so the default passed in, 9, comes back.
  list->SetAsString("83 5");
  const struct {
    int N;
    int32_t Expected;
  } reads[] = {{0, 3}, {1, 5}, {2, 5}, {3, 0}, {4, 9}};
  for (const auto& r : reads) EXPECT_EQ(list->GetNibble(r.N, 9), r.Expected) << r.N;

  list->SetNibble(1, 15);  // the low nibble of item 0 stays
  list->SetNibble(2, 4);   // the high nibble of item 1 stays
  list->SetNibble(5, 2);   // the list grows with zeros
  // Traced through the three calls: 0x53 becomes 0xF3, which is 243; 0x05 becomes 0x04; and the
  // new third item has 2 in its high half, 0x20, which is 32.
  EXPECT_EQ(zarn_agent::SplitWords(list->GetAsString()), (Lines{"243", "4", "32"}));
}

// A key's events are spread over parallel lists: item s of the command list, of Parameter1 and of
// Parameter2 together make the event of state s. Reading joins them and writing has to split them
// again.
TEST_F(WirelessInputAgentTest, KeyEventsReadTheirCommandsAndDataAndWriteThemBack) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  ztest::CopyParametersIn(unit, {{"Key1CommandLookup", "2 0 0 0 0 0"},
                                 {"Key1Parameter1", "5 0 0 0 0 0"},
                                 {"Key2CommandLookup", "8 224 0 250 100 30"},
                                 {"Key2Parameter1", "44 3 0 9 0 0"},
                                 {"Key2Parameter2", "1 0 0 0 0 0"}});
  TWirelessInputKey* first = unit->InputKeys->KeyAt(0);
  EXPECT_EQ(first->GetJPEvent()->GetCommand()->GetDescription(), "Dimmer Downcycle");
  EXPECT_EQ(first->GetJPEvent()->GetDataRampRate(), 5);
  // State 0 was checked above as the JP event; the zeros given for the other states must read as
  // the idle command and not as a missing one.
  for (int s = 1; s < TWirelessInputKey::StateCount; ++s)
    EXPECT_EQ(first->EventOf(s)->GetCommand()->GetDescription(), "Idle") << s;

  TWirelessInputKey* second = unit->InputKeys->KeyAt(1);
  // A time is split over both parameters with the low byte first: 44 from Parameter1 and 1 from
  // Parameter2 give 44 + 1 * 256 = 300 seconds.
  EXPECT_EQ(second->GetJPEvent()->GetDataTimeSeconds(), 300);
  // Two different command bytes, 224 and 250, both read as a macro whose number comes from
  // Parameter1. The bytes 100 and 30 read as idle, so a command not recognised here does not stop
  // the read.
  const struct {
    int State;
    const char* Command;
    int32_t Macro;
  } macros[] = {{1, "<Macro>", 3}, {3, "<Macro>", 9}, {4, "Idle", 0}, {5, "Idle", 0}};
  for (const auto& m : macros) {
    TKeyEvent* event = second->EventOf(m.State);
    EXPECT_EQ(event->GetCommand()->GetDescription(), m.Command) << m.State;
    // The macro number is looked at for macro events alone; the idle rows carry 0 as a placeholder
    // in this table.
    if (m.Macro) {
      EXPECT_EQ(event->GetDataMacroNumber(), m.Macro) << m.State;
    }
  }

  const ztest::TParameterTexts written = ztest::ParametersWritten(unit);
  EXPECT_EQ(zarn_agent::SplitWords(written.at("Key1CommandLookup")),
            (Lines{"2", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(zarn_agent::SplitWords(written.at("Key1Parameter1")),
            (Lines{"5", "0", "0", "0", "0", "0"}));
  // The 300 seconds divide again into 44 and 1. The other items of this key are not compared,
  // because 100 and 30 were read as idle.
  EXPECT_EQ(zarn_agent::SplitWords(written.at("Key2Parameter1"))[0], "44");
  EXPECT_EQ(zarn_agent::SplitWords(written.at("Key2Parameter2"))[0], "1");
  // The macro pool must stay out of the write altogether, so its absence is checked rather than
  // its value.
  EXPECT_EQ(written.count("KeyMacroPool"), 0u);
}

// The unit takes 0 for a brightness group it has not got and for a network variable's value
// without a level.
TEST_F(WirelessInputAgentTest, AMissingBrightnessGroupOrEventLevelGoesOutAsZero) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  // The first two states of the key have the same command and group and differ in the level: 255
  // stands for none and 20 for a level of the group.
  ztest::CopyParametersIn(unit, {{"Key3CommandLookup", "128 128 0 0 0 0"},
                                 {"Key3Parameter1", "7 7 0 0 0 0"},
                                 {"Key3Parameter2", "255 20 0 0 0 0"}});
  TWirelessInputKey* third = unit->InputKeys->KeyAt(2);
  EXPECT_EQ(third->GetJPEvent()->GetDataGroupLevel(), nullptr);
  ASSERT_NE(third->EventOf(1)->GetDataGroupLevel(), nullptr);
  EXPECT_EQ(third->EventOf(1)->GetDataGroupLevel()->GetAddress(), 20);
  // Two of the three brightness groups are removed and the third is given group 9. The third shows
  // that the zeros come from the missing groups and that a present one keeps its number.
  unit->IndicatorActivityGroup->SetObject(nullptr);
  unit->IndicatorNightlightGroup->SetObject(nullptr);
  unit->IndicatorBackgroundGroup->SetObject(
      TZarnUnitQaldoAgent::FindPrimaryApplicationGroup(unit, 9));
  const ztest::TParameterTexts written = ztest::ParametersWritten(unit);
  // The 255 that was read is not sent back: it became a null level, and a null level is written as
  // 0. The level 20 next to it is unchanged.
  EXPECT_EQ(zarn_agent::SplitWords(written.at("Key3Parameter2")),
            (Lines{"0", "20", "0", "0", "0", "0"}));
  EXPECT_EQ(written.at("IndicatorBrightnessActivityGroup"), "0");
  EXPECT_EQ(written.at("IndicatorBrightnessNightlightGroup"), "0");
  EXPECT_EQ(written.at("IndicatorBrightnessBackgroundGroup"), "9");
}

// The unit's two block memories are the other way round in the object: BlockMemory1 fills
// GetMemory2 and BlockMemory2 fills GetMemory1. Writing swaps them back, so both directions have
// to be changed together.
TEST_F(WirelessInputAgentTest, BlocksCrossTheirMemoriesAndGiveASingleMappedKeyTheirGroup) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  ztest::CopyParametersIn(unit, {{"BlockGroup", "255 255 255 255 12 13"},
                                 {"BlockGroupSecondary", "0 0 0 0 1 0"},
                                 {"BlockMemory1", "0 0 0 0 20"},
                                 {"BlockMemory2", "0 0 0 0 10"},
                                 {"Key3BlockMap", "0 0 0 0 1"},
                                 {"Key4BlockMap", "0 0 0 0 1 1"}});
  // Item 4 of every block list describes this block: group 12, secondary flag 1, and memories 20
  // and 10. The flag decides in which application the group is looked up.
  TWirelessInputBlock* block = unit->InputBlocks->BlockAt(4);
  EXPECT_EQ(block->GetMemory1(), 10);
  EXPECT_EQ(block->GetMemory2(), 20);
  EXPECT_EQ(block->GetApplicationType(), uapSecondary);
  ASSERT_NE(block->GetGroup(), nullptr);
  EXPECT_EQ(block->GetGroup()->GetAddress(), 12);
  EXPECT_EQ(block->GetGroup()->GetApplication(), unit->GetApplication2());
  // Its map names block 4 alone, so the key takes over the group and the application type of that
  // block.
  TWirelessInputKey* mappedOnce = unit->InputKeys->KeyAt(2);
  EXPECT_EQ(mappedOnce->GetGroup(), block->GetGroup());
  EXPECT_EQ(mappedOnce->GetApplicationType(), uapSecondary);
  // This key is mapped to blocks 4 and 5. With two blocks there is no one group to take, so it has
  // none.
  EXPECT_EQ(unit->InputKeys->KeyAt(3)->GetGroup(), nullptr);

  const ztest::TParameterTexts written = ztest::ParametersWritten(unit);
  EXPECT_EQ(zarn_agent::SplitWords(written.at("BlockMemory1"))[4], "20");
  EXPECT_EQ(zarn_agent::SplitWords(written.at("BlockMemory2"))[4], "10");
  // Six items were given for the map and sixteen are written, the rest filled with zeros.
  Lines blockMap(16, "0");
  blockMap[4] = blockMap[5] = "1";
  EXPECT_EQ(zarn_agent::SplitWords(written.at("Key4BlockMap")), blockMap);
}

// The control byte has its mode in the low five bits, and the colour list holds one nibble per
// indicator. A single nibble sets both the on and the off colour.
TEST_F(WirelessInputAgentTest, IndicatorsReadTheirModeAndColoursFromTheirByteAndNibble) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  // 245 is 0xF5: the first key's indicator gets the low nibble 5 and the second gets 15. The
  // sources count from 0 while the block numbers count from 1, so source 3 is block 4.
  ztest::CopyParametersIn(unit, {{"IndicatorControlByte", "39 2"},
                                 {"IndicatorColourControl", "245"},
                                 {"IndicatorInformationSource", "0 3"}});
  TWirelessInputIndicator* first = unit->InputKeys->KeyAt(0)->GetIndicator();
  TWirelessInputIndicator* second = unit->InputKeys->KeyAt(1)->GetIndicator();
  EXPECT_EQ(first->GetIndicatorMode(), imAlwaysOff);  // 39 and 31 is 7, above the last mode
  EXPECT_EQ(second->GetIndicatorMode(), 2);
  EXPECT_EQ(first->GetColorOn(), micOrange);  // nibble 5
  EXPECT_EQ(first->GetColorOff(), micOrange);
  EXPECT_EQ(second->GetColorOn(), micNone);  // nibble 15
  EXPECT_EQ(second->GetColorOff(), micNone);
  EXPECT_EQ(second->GetBlockNumber(), 4);

  const ztest::TParameterTexts written = ztest::ParametersWritten(unit);
  EXPECT_EQ(zarn_agent::SplitWords(written.at("IndicatorControlByte"))[1], "2");
  EXPECT_EQ(zarn_agent::SplitWords(written.at("IndicatorInformationSource"))[1], "3");
  // 0xF5 goes out as 0x05. The second indicator's 15 was read as no colour, and no colour is
  // written as 0 in the high nibble.
  EXPECT_EQ(zarn_agent::SplitWords(written.at("IndicatorColourControl"))[0], "5");
  // An indicator not yet given a block shows the first: the unit holds no block before it.
  second->SetBlockNumber(0);
  EXPECT_EQ(
      zarn_agent::SplitWords(ztest::ParametersWritten(unit).at("IndicatorInformationSource"))[1],
      "0");
}

// A scene is an offset into one shared list, where pairs of group and level run up to a 255.
// Reading follows the offsets, and writing lays the vectors out again one after another, so
// offsets and triggers move to new items.
TEST_F(WirelessInputAgentTest, ScenesReadTheirVectorsByOffsetAndWriteThemPacked) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  // Offset 0 leads to "1 100". 133 is 128 + 5: the high bit selects the secondary application and
  // 5 is the position of "3 50". An offset of 255 is an empty entry. No offset leads to the pair
  // "2 200", so it appears in neither scene.
  ztest::CopyParametersIn(unit, {{"SceneVectorOffset", "0 255 133 255 255 255 255 255"},
                                 {"SceneVector", "1 100 255 2 200 3 50 255"},
                                 {"SceneTriggerGroup", "255 255 9 255 255 255 255 255"},
                                 {"SceneTriggerLevel", "255 255 4 255 255 255 255 255"}});
  TSorrelSceneDirector* director = unit->GetSceneDirector();
  ASSERT_EQ(director->Vectors->GetCount(), 2);
  ASSERT_EQ(director->Scenes->GetCount(), 2);
  TSorrelSceneVector* primary = director->Vectors->VectorAt(0);
  TSorrelSceneVector* secondary = director->Vectors->VectorAt(1);
  ASSERT_EQ(primary->Commands->GetCount(), 1);
  EXPECT_EQ(primary->Commands->CommandAt(0)->GetGroup()->GetAddress(), 1);
  EXPECT_EQ(primary->Commands->CommandAt(0)->GetLevel(), 100);
  EXPECT_EQ(primary->Commands->CommandAt(0)->GetGroup()->GetApplication(), unit->GetApplication());
  EXPECT_TRUE(secondary->UsesSecondaryApplication);
  ASSERT_EQ(secondary->Commands->GetCount(), 1);
  EXPECT_EQ(secondary->Commands->CommandAt(0)->GetGroup()->GetAddress(), 3);
  EXPECT_EQ(secondary->Commands->CommandAt(0)->GetLevel(), 50);
  EXPECT_EQ(secondary->Commands->CommandAt(0)->GetGroup()->GetApplication(),
            unit->GetApplication2());
  // The second scene takes the triggers of its own offset entry, item 2, past the gap.
  TSorrelScene* second = director->Scenes->SceneAt(1);
  ASSERT_NE(second->GetEnableGroup(), nullptr);
  EXPECT_EQ(second->GetEnableGroup()->GetAddress(), 9);
  ASSERT_NE(second->GetEnableGroupLevel(), nullptr);
  EXPECT_EQ(second->GetEnableGroupLevel()->GetAddress(), 4);

  // A second command lengthens the first vector from three items to five, which the packing has to
  // allow for when it places the second one.
  auto* command = dynamic_cast<TSorrelSceneCommand*>(primary->Commands->AddNew());
  command->SetGroup(unit->GetApplication()->Groups->GetGroup(5, true));
  command->SetLevel(60);
  const ztest::TParameterTexts written = ztest::ParametersWritten(unit);
  // The gap is closed, so the second scene moves from item 2 to item 1, and its trigger group
  // moves with it. The offset is again 133, because the first vector now fills items 0 to 4 and
  // the second starts at 5.
  EXPECT_EQ(zarn_agent::SplitWords(written.at("SceneVectorOffset")),
            (Lines{"0", "133", "255", "255", "255", "255", "255", "255"}));
  EXPECT_EQ(zarn_agent::SplitWords(written.at("SceneTriggerGroup"))[1], "9");
  Lines vector = zarn_agent::SplitWords(written.at("SceneVector"));
  // The list is sent at its full length of 100 items. The first five are the first vector with its
  // end mark, the next three the second, and the ninth shows 255 as filling.
  ASSERT_EQ(vector.size(), 100u);
  EXPECT_EQ(Lines(vector.begin(), vector.begin() + 9),
            (Lines{"1", "100", "5", "60", "255", "3", "50", "255", "255"}));
}

// Scenes the unit cannot hold, by the room of their vectors or by their number, are refused
// before anything goes out rather than cut short.
TEST_F(WirelessInputAgentTest, AScenesLayoutPastTheVectorListIsRefusedBeforeAnythingGoesOut) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  // Nine scenes of one command each.
  std::string nineOffsets, nineVectors;
  // Offsets run 0, 3, 6 up to 24, each leading to a group, a level and the end mark. Together they
  // take 27 of the 100 items, so it is the number of scenes that is refused and not their length.
  for (int scene = 0; scene < 9; ++scene) {
    nineOffsets += std::to_string(scene * 3) + " ";
    nineVectors += std::to_string(scene + 1) + " 100 255 ";
  }
  // One command is read and 49 are added. Fifty commands of two items each and one end mark need
  // 101 items, one more than the list holds.
  const struct {
    std::string Offsets;
    std::string Vectors;
    int32_t ExtraCommands;
    const char* Error;
  } cases[] = {
      {"0 255 255 255 255 255 255 255", "1 100 255", 49, "need 101 scene vector items"},
  };
  // More scenes than the unit holds are refused as they are read: the unit could never be
  // written again, whatever else changed.
  ExpectFailure<EQaldoUnitParameterFormatError>(
      [&] {
        ztest::CopyParametersIn(unit,
                                {{"SceneVectorOffset", nineOffsets}, {"SceneVector", nineVectors}});
      },
      "SceneVectorOffset read as \"" + nineOffsets + "\": the unit holds at most 8 scenes");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Error);
    ztest::CopyParametersIn(unit, {{"SceneVectorOffset", c.Offsets}, {"SceneVector", c.Vectors}});
    TSorrelSceneVector* vector = unit->GetSceneDirector()->Vectors->VectorAt(0);
    for (int32_t group = 2; group < 2 + c.ExtraCommands; ++group) {
      auto* command = dynamic_cast<TSorrelSceneCommand*>(vector->Commands->AddNew());
      command->SetGroup(unit->GetApplication()->Groups->GetGroup(group, true));
    }
    // Sent() hands over the commands collected so far and starts afresh. Calling it here drops
    // earlier traffic, so what is looked at below belongs to the save.
    Sent();
    // Caught by hand because two parts of the message matter: the unit it concerns and the number
    // of items needed. ADD_FAILURE reports a save that returns normally.
    try {
      unit->SaveWith({"ProgrammingParameters"});
      ADD_FAILURE() << "the write went through";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message.find("UNIT20"), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find(c.Error), std::string::npos) << e.Message;
    }
    // The save may have sent other commands, such as those that open a session, before it was
    // refused. What must not have gone out is a set, as that would leave the unit partly changed.
    for (const std::string& line : Sent())
      EXPECT_EQ(line.find("pp set"), std::string::npos) << line;
    unit->LoadWith({"ProgrammingUnlock"});
  }
}

// The selectors are levels of one group, number 7 in application 203. A set without a selector
// holds a special unused level and not null, so code that asks for a selector has to compare with
// GetUnusedLevel.
TEST_F(WirelessInputAgentTest, KeySetSelectorsAreLevelsOfTheControlGroupAndWrittenBack) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  // The value 0 occurs twice with different meanings: for the first set it is the real level 0,
  // for the third it marks the selector as unused.
  ztest::CopyParametersIn(unit, {{"KeyOffsetNetworkVariable", "7"},
                                 {"KeyOffsetNetworkVariableLevels", "0 10 0 20"},
                                 {"KeyOffsetAllowed", "1"}});
  ASSERT_GE(unit->KeySets->GetCount(), 4);
  TZarnGroup* control = unit->GetKeySetControlGroup();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetApplication()->GetAddress(), 203);
  const struct {
    int Set;
    const char* Level;
  } selectors[] = {{0, "0"}, {1, "10"}, {2, "<Unused>"}, {3, "20"}};
  for (const auto& c : selectors) {
    TLevel* level = unit->KeySets->KeySetAt(c.Set)->GetKeySetSelector();
    ASSERT_NE(level, nullptr) << c.Set;
    // The unused level is recognised by identity, not by its address, since the list uses 0 both
    // for it and for level 0.
    EXPECT_EQ(level == unit->GetUnusedLevel() ? std::string("<Unused>")
                                              : std::to_string(level->GetAddress()),
              c.Level)
        << c.Set;
  }
  ztest::TParameterTexts written = ztest::ParametersWritten(unit);
  // The raw text is compared here, including the space the list leaves at its end; the unused
  // selector goes back as 0.
  EXPECT_EQ(written.at("KeyOffsetNetworkVariableLevels"), "0 10 0 20 ");
  EXPECT_EQ(written.at("KeyOffsetAllowed"), "1");

  // With key sets switched off the offsets are written as four zeros, so no set shifts the keys.
  unit->EnableKeySets->SetValue(false);
  written = ztest::ParametersWritten(unit);
  EXPECT_EQ(written.at("KeyOffsets"), "0 0 0 0");
}

// The unit's checksum, computed here on its own: register 0xFEED, polynomial 0x1021, the bits
// of each byte least significant first, every byte but the last.
uint16_t Crc16Feed(const std::string& bytes) {
  uint16_t reg = 0xFEED;
  // Adding to i avoids subtracting from an unsigned size, which would wrap around for an empty
  // string. An empty or one-byte input skips the loop and gives the starting value 0xFEED.
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      const bool in = (static_cast<uint8_t>(bytes[i]) >> bit) & 1;
      // The top bit has to be taken before the shift, as the cast back to 16 bits drops it.
      const bool top = reg & 0x8000;
      reg = static_cast<uint16_t>(reg << 1);
      if (in != top) reg ^= 0x1021;
    }
  return reg;
}

// The expected number is worked out independently: the texts of the counted parameters are joined
// in the agent's order and run through the function above. A change to the order, the text form or
// the exclusions changes the number stored on a unit.
TEST_F(WirelessInputAgentTest, TheInstallNumberIsTheChecksumOfTheParametersItDoesNotExclude) {
  // Pins the helper itself before the agent is measured against it. Of "abc" just the first two
  // bytes enter the register, as the last one is left out.
  ASSERT_EQ(Crc16Feed("abc"), 0x8571);
  auto* unit = Read(20);
  ASSERT_NE(unit, nullptr);
  const ztest::TParameterTexts written = Write(unit);

  TOwned<TZarnWirelessInputUnitQaldoAgent> agent = AgentOn(unit);
  agent->CopyEntityToGatewayAttributes();
  // Written out by name instead of asking IsExcludedFromChecksum, since otherwise a wrong
  // exclusion in the agent would be repeated here and go unnoticed.
  const std::set<std::string> excluded = {"OID",
                                          "SerialNo",
                                          "FirmwareVersion",
                                          "Manufacturer",
                                          "ModelName",
                                          "InstalledKeys",
                                          "InstalledChannels",
                                          "ChannelRelayMask",
                                          "ChannelRelayDelay",
                                          "AllowFactoryClear",
                                          "FeatureSet",
                                          "KeyControlModifier",
                                          "RepeaterKind",
                                          "InstallSWNumber",
                                          "HouseCode",
                                          "KeyMacroPool",
                                          "OutputLevelSaved"};
  std::string bytes;
  // The order of the attributes matters to the checksum, so they are taken by index. The texts are
  // trimmed, because lists may end in a space, and are joined without a separator.
  for (int i = 0; i < agent->Attributes()->GetCount(); ++i) {
    TKelAttribute* parameter = agent->Attributes()->GetAttribute(i);
    if (parameter->IsStreamed() && !excluded.count(parameter->GetName()))
      bytes += Trim(parameter->GetAsString());
  }
  EXPECT_EQ(written.at("InstallSWNumber"), std::to_string(Crc16Feed(bytes)));

  // Names are matched with their case, so "keymacropool" is not excluded. ResetCount is excluded
  // although it is not among the parameters of the first test, and TemperatureThreshold counts
  // although it is read-only.
  const struct {
    const char* Name;
    bool Excluded;
  } names[] = {{"HouseCode", true},  {"KeyMacroPool", true},
               {"ResetCount", true}, {"OutputLevelSaved", true},
               {"OID", true},        {"keymacropool", false},
               {"Password", false},  {"TemperatureThreshold", false}};
  for (const auto& n : names)
    EXPECT_EQ(agent->IsExcludedFromChecksum(n.Name), n.Excluded) << n.Name;
  EXPECT_EQ(agent->ChecksumParameterName(), "InstallSWNumber");
}

// Programming a unit over the network takes the event port down first and brings it up again
// afterwards, even when the request fails. Work on the database leaves the port alone.
TEST_F(WirelessInputAgentTest, ProgrammingRequestsRunWithTheEventPortDownAndVoltageIsNeverRead) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  Sent();
  // With NetVoltage in the request nothing at all is sent, not even for the programming parameters
  // named beside it.
  unit->LoadWith({"NetVoltage", "ProgrammingParameters"});
  EXPECT_TRUE(Sent().empty());
  // Each row has a label, the request and the port states expected in order: false then true is
  // down and up again, and an empty list means the port was not touched.
  ExpectEventPortStates(
      unit, {{"read", [&] { unit->LoadWith({"ProgrammingParameters"}); }, {false, true}},
             {"write", [&] { unit->SaveWith({"ProgrammingParameters"}); }, {false, true}},
             {"database read",
              [&] {
                unit->LoadWith({"ProgrammingParameters", "Database"});
              },
              {}},
             {"failed read",
              [&] {
                // The fault makes the simulator refuse the load, so the request throws while the
                // port is down; the states must still end with true.
                Server->Fault(qtest::Answer("pp load", "408 Operation failed: Read failed"));
                EXPECT_ANY_THROW(unit->LoadWith({"ProgrammingParameters"}));
              },
              {false, true}},
             {"failed write",
              [&] {
                Server->Fault(qtest::Answer("pp set", "408 Operation failed: Write failed"));
                EXPECT_ANY_THROW(unit->SaveWith({"ProgrammingParameters"}));
              },
              {false, true}}});
  // Both the network and the database were used above, so the unlock is asked for on both sides.
  unit->LoadWith({"ProgrammingUnlock"});
  unit->LoadWith({"ProgrammingUnlock", "Database"});
}

// An identity read from the unit is turned into a remote of the project: one that matches is
// reused, and otherwise a new one is made. The key map then ties positions on the remote to keys
// of the unit.
TEST_F(WirelessInputAgentTest, PairedRemotesAreFoundOrCreatedByIdentityAndWrittenBack) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  // The catalogue type for the ten-key remote is put in place before the identities are read,
  // since reading them creates remote units.
  auto* type = dynamic_cast<TUnitType*>(InstallationOf(Main)->GetUnitCatalog()->Units->AddNew());
  type->UnitCode->SetAsString(UnitCodes::RemoteTenKey);
  type->CatalogNumber->SetAsString("5410RC");
  int posted = 0;
  // Stands in for the installation window by counting its refresh messages. It is registered under
  // the window's class and caption so that it can be found by them.
  const plat::HWND window = plat::RegisterTarget([&](const plat::TMessage& m) {
    if (m.Msg == WM_REFRESH_INSTALLATION && m.WParam == 0 && m.LParam == 0) ++posted;
  });
  RegisterTopLevelWindow(InstallationWindowClass, InstallationWindowCaption(), window);

  // Both slots make a remote; the window hears of it once.
  Lines keyMap(16, "255");
  keyMap[4] = "2";
  ztest::CopyParametersIn(unit, {{"Remote1Identity", "1 16 0 0"},
                                 {"Remote2Identity", "2 16 0 0"},
                                 {"Remote1KeyMap", fmt::format("{}", fmt::join(keyMap, " "))}});
  // The refresh is posted and not delivered at once, so the messages have to be processed before
  // the count means anything. Two remotes were created and one message arrives.
  plat::ProcessMessages();
  EXPECT_EQ(posted, 1);
  TZarnRemoteControl* first = unit->GetRemote1();
  ASSERT_NE(first, nullptr);
  // The second byte of the identity carries the part before the dot, 16 for 1, and the first byte
  // the part after it. Further down serial number 2.5 is written as 5 and 32 accordingly.
  EXPECT_EQ(first->GetSerialNumber(), "1.1");
  ASSERT_NE(unit->GetRemote2(), nullptr);
  EXPECT_EQ(unit->GetRemote2()->GetSerialNumber(), "1.2");
  EXPECT_EQ(unit->GetRemoteKeyMap(1, 0), unit->InputKeys->KeyAt(2));  // position 0 is key code 4
  EXPECT_EQ(unit->GetRemoteKeyMap(1, 1), nullptr);

  // A known identity finds its remote; none keeps the paired one.
  const int units = Main->Units->GetCount();
  ztest::CopyParametersIn(unit, {{"Remote1Identity", "1 16 0 0"},
                                 {"Remote2Identity", "255 255 255 255"},
                                 {"Remote1KeyMap", fmt::format("{}", fmt::join(keyMap, " "))},
                                 {"Remote2KeyMap", "4"}});
  plat::ProcessMessages();
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(Main->Units->GetCount(), units);
  EXPECT_EQ(unit->GetRemote1(), first);
  EXPECT_NE(unit->GetRemote2(), nullptr);
  EXPECT_EQ(unit->GetRemoteKeyMap(2, 4), unit->InputKeys->KeyAt(4));  // position 4 is key code 0

  first->SetSerialNumber("2.5");
  // A slot without a remote is written as four times 255, and its key map is cleared to 255
  // throughout, although one position was mapped before.
  unit->SetRemote2(nullptr);
  const ztest::TParameterTexts written = ztest::ParametersWritten(unit);
  EXPECT_EQ(zarn_agent::SplitWords(written.at("Remote1Identity")), (Lines{"5", "32", "0", "0"}));
  EXPECT_EQ(zarn_agent::SplitWords(written.at("Remote1KeyMap"))[4], "2");
  EXPECT_EQ(zarn_agent::SplitWords(written.at("Remote2Identity")),
            (Lines{"255", "255", "255", "255"}));
  EXPECT_EQ(zarn_agent::SplitWords(written.at("Remote2KeyMap")), Lines(16, "255"));
  // The window's handler refers to the local counter, so both registrations have to go before the
  // test returns.
  UnregisterTopLevelWindow(window);
  plat::UnregisterTarget(window);
}

// The selected key set is asked for on demand. With no session open, the request opens one, reads
// the value and closes it again, so the unit is not left locked.
TEST_F(WirelessInputAgentTest, TheSelectedKeySetIsReadInASessionOfItsOwn) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  unit->LoadWith({"GetSelectedKeySet"});
  EXPECT_EQ(unit->CurrentKeyOffset, 4);
  EXPECT_FALSE(unit->HasNetworkSession());

  // A failed read forgets the selection and still ends the session it opened.
  Sent();
  // LoadWith returns normally here although the get is refused; the failure shows as a selection
  // of 0 in place of the earlier 4.
  Server->Fault(qtest::Answer("pp get", "408 Operation failed: Read failed"));
  unit->LoadWith({"GetSelectedKeySet"});
  EXPECT_EQ(unit->CurrentKeyOffset, 0);
  EXPECT_FALSE(unit->HasNetworkSession());
  const Lines sent = Sent();
  // The session flag alone would not prove that the unit was told, so the sent commands are
  // searched for both the end and the unlock. rfind with position 0 matches a line's beginning.
  for (const char* command : {"pp end ", "pp unlock "})
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const std::string& line) {
      return line.rfind(command, 0) == 0;
    })) << command;
}

// The selection never fails outward, and the session opened for it goes whatever fails.
TEST_F(WirelessInputAgentTest, TheKeySetsSessionGoesAgainWhateverFails) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  // The three steps of the request are each made to fail: starting the session, loading and
  // getting the value.
  const std::vector<ztest::TStepFault> faults = ztest::FaultsAt({"pp start", "pp load", "pp get"});
  ExpectGivenBackAfterEveryFault(
      unit, faults,
      [&] {
        // Set to a value other than 0 beforehand, so that the 0 checked after the request has to
        // come from the failed read.
        unit->CurrentKeyOffset = 4;
        unit->LoadWith({"GetSelectedKeySet"});
        EXPECT_EQ(unit->CurrentKeyOffset, 0);
      },
      false);
}

TEST_F(WirelessInputAgentTest, PhysicalGroupsComeFromTheSlotsOfEitherApplication) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  ztest::CopyParametersIn(unit, {});  // primary application 56, secondary 255
  unit->Groups->Clear();
  unit->LoadWith({"PhysicalGroups"});
  // Application and group number are kept together, because the same group number can occur in
  // both applications and the flag of a slot decides between them.
  std::vector<std::pair<int32_t, int32_t>> groups;
  for (int i = 0; i < unit->Groups->GetCount(); ++i) {
    auto* group = dynamic_cast<TZarnGroup*>(unit->Groups->GetItem(i));
    groups.emplace_back(group->GetApplication()->GetAddress(), group->GetAddress());
  }
  // "A" is no decimal slot item and is skipped.
  EXPECT_EQ(groups, (std::vector<std::pair<int32_t, int32_t>>{{56, 5}, {255, 12}, {56, 7}}));
}

// A slot item no group can have is told by its list's name once both lists are read: the
// groups after it and those of the other list stand.
TEST_F(WirelessInputAgentTest, ASlotGroupBeyondTheBusIsToldByNameAndTheOtherSlotsStand) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  ztest::CopyParametersIn(unit, {});
  // Each list is tried with 256, the first number above the range, and with 300, well beyond it.
  for (const char* list : {"GroupSlots", "OutputGroupSlots"})
    for (const char* number : {"256", "300"}) {
      SCOPED_TRACE(std::string(list) + " " + number);
      {
        sim::ServerState& state = Server->Sim().State();
        // The simulator's state is shared with the server, so it is changed under its lock. The
        // inner block ends before the unit is read, as the server has to get at the state to
        // answer.
        std::lock_guard lock(state.Mutex);
        sim::LiveUnit* live = state.Db.FindProject("HOME")->FindLiveUnit(254, 20);
        // Both lists get their ordinary values in each round before one is replaced, so the
        // previous round's bad value does not remain.
        sim::FindParam(live->Params, "GroupSlots")->Value = "5,12";
        sim::FindParam(live->Params, "OutputGroupSlots")->Value = "7 A";
        sim::FindParam(live->Params, list)->Value = std::string(number) + ",9";
      }
      unit->Groups->Clear();
      ExpectFailure<EQaldoUnitParameterFormatError>(
          [&] { unit->LoadWith({"PhysicalGroups"}); },
          std::string(list) + " read as \"" + number + "\": the unit holds a number from 0 to 255");
      std::vector<int32_t> groups;
      for (int i = 0; i < unit->Groups->GetCount(); ++i)
        groups.push_back(dynamic_cast<TZarnGroup*>(unit->Groups->GetItem(i))->GetAddress());
      // With "256,9" in the first list, 9 stands and 7 follows from the other. With it in the
      // second, 5 and 12 come first and then 9. The group after the refused number is thus still
      // read.
      EXPECT_EQ(groups, std::string(list) == "GroupSlots" ? (std::vector<int32_t>{9, 7})
                                                          : (std::vector<int32_t>{5, 12, 9}));
    }
}

// A slot's flag of the second application that is no flag puts its group on neither
// application: it is told by its list's name once both lists are read, the other slots stand.
TEST_F(WirelessInputAgentTest, ASlotFlagThatIsNoFlagIsToldByNameAndItsGroupLeftOut) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  ztest::CopyParametersIn(unit, {});  // primary application 56, secondary 255
  // One case: the flag list to change, its new text, the end of the expected message and the pairs
  // of application and group that must remain.
  struct TRoad {
    std::string List, Flags, Refused;
    std::vector<std::pair<int32_t, int32_t>> Standing;
  };
  const std::string noFlag = "the unit holds a number from 0 to 1";
  // The flags go with the slots 5 and 12 of the first list and 7 of the second. "0 X" therefore
  // loses 12, "2 1" loses 5 but still puts 12 in application 255, and "-1" loses 7.
  const TRoad roads[] = {
      {"GroupSecondarySlots", "0 X", "\"X\": no number the unit can hold", {{56, 5}, {56, 7}}},
      {"GroupSecondarySlots", "2 1", "\"2\": " + noFlag, {{255, 12}, {56, 7}}},
      {"OutputGroupSecondarySlots", "-1", "\"-1\": " + noFlag, {{56, 5}, {255, 12}}}};
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.List + " " + road.Flags);
    {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      sim::LiveUnit* live = state.Db.FindProject("HOME")->FindLiveUnit(254, 20);
      sim::FindParam(live->Params, "GroupSecondarySlots")->Value = "0 1";
      sim::FindParam(live->Params, "OutputGroupSecondarySlots")->Value = "0";
      sim::FindParam(live->Params, road.List)->Value = road.Flags;
    }
    unit->Groups->Clear();
    ExpectFailure<EQaldoUnitParameterFormatError>([&] { unit->LoadWith({"PhysicalGroups"}); },
                                                  road.List + " read as " + road.Refused);
    std::vector<std::pair<int32_t, int32_t>> groups;
    for (int i = 0; i < unit->Groups->GetCount(); ++i) {
      auto* group = dynamic_cast<TZarnGroup*>(unit->Groups->GetItem(i));
      groups.emplace_back(group->GetApplication()->GetAddress(), group->GetAddress());
    }
    EXPECT_EQ(groups, road.Standing);
  }
}

TEST_F(WirelessInputAgentTest, TheGroupsOfAUnitAreItsBlockGroupsThenItsOutputGroups) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  // The unit holds application 255 on both sides; groups it does not know are left out.
  unit->ApplicationsRead = false;
  unit->LoadWith({"Groups"});
  // The two groups are made known to the project after the first read. The second read can then
  // find them, once the list is emptied and GroupsRead is cleared so that the unit is asked again.
  TZarnGroup* block = unit->GetApplication2()->Groups->GetGroup(12, true);
  TZarnGroup* output = unit->GetApplication()->Groups->GetGroup(7, true);
  unit->Groups->Clear();
  unit->GroupsRead = false;
  unit->LoadWith({"Groups"});
  std::vector<TZarnGroup*> groups;
  for (int i = 0; i < unit->Groups->GetCount(); ++i)
    groups.push_back(dynamic_cast<TZarnGroup*>(unit->Groups->GetItem(i)));
  // Pointers are compared, so the unit's list has to hold the project's own group objects, the
  // block group first.
  EXPECT_EQ(groups, (std::vector<TZarnGroup*>{block, output}));
}

// A group number no bus can have, or a flag of the second application that is no flag, is told by
// the parameter it came from, once the groups that stand are in; the list is asked for again by
// the next read.
TEST_F(WirelessInputAgentTest, AGroupBeyondTheBusIsToldByTheListItCameFrom) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  // One case: the parameter to spoil, its text, the item the message must quote and the group
  // numbers that remain. Holds is the reason given, preset for numbers up to 255; rows with a flag
  // or a text that is no number replace it.
  struct TRoad {
    std::string Parameter, Value, Refused;
    std::vector<int32_t> Standing;
    std::string Holds = "the unit holds a number from 0 to 255";
  };
  const std::string noNumber = "no number the unit can hold";
  const std::string fifteenZeros = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
  // What the unit holds between the roads.
  const std::vector<std::pair<std::string, std::string>> held = {
      {"BlockGroup", "12 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255"},
      {"OutputGroup", "7 255 255 255"},
      {"BlockGroupSecondary", "1" + fifteenZeros},
      {"OutputGroupSecondary", "0 0 0 0"}};
  // The groups the unit names, known to the project.
  unit->ApplicationsRead = false;
  unit->LoadWith({"Groups"});
  unit->GetApplication2()->Groups->GetGroup(12, true);
  unit->GetApplication()->Groups->GetGroup(7, true);
  // A bad number costs just its own item, so 12 and 7 both stand. A bad flag costs the group it
  // belongs to: with the block flag wrong 7 remains, with the output flag wrong 12 remains.
  const std::vector<TRoad> roads = {
      {"BlockGroup",
       "12 300 255 255 255 255 255 255 255 255 255 255 255 255 255 255",
       "300",
       {12, 7}},
      {"OutputGroup", "7 256 255 255", "256", {12, 7}},
      {"OutputGroup", "7 X 255 255", "X", {12, 7}, noNumber},
      {"BlockGroupSecondary", "X" + fifteenZeros, "X", {7}, noNumber},
      {"BlockGroupSecondary", "2" + fifteenZeros, "2", {7}, "the unit holds a number from 0 to 1"},
      {"OutputGroupSecondary", "300 0 0 0", "300", {12}, "the unit holds a number from 0 to 1"}};
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Parameter + " " + road.Value);
    {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      sim::FindParam(state.Db.FindProject("HOME")->FindLiveUnit(254, 20)->Params, road.Parameter)
          ->Value = road.Value;
    }
    // Both flags are cleared so that the request goes to the unit again instead of relying on the
    // previous case.
    unit->ApplicationsRead = false;
    unit->GroupsRead = false;
    ExpectFailure<EQaldoUnitParameterFormatError>(
        [&] { unit->LoadWith({"Groups"}); },
        road.Parameter + " read as \"" + road.Refused + "\": " + road.Holds);
    // The failed read leaves the list marked as not read although some groups were added, so the
    // next request asks the unit again.
    EXPECT_FALSE(unit->GroupsRead);
    std::vector<int32_t> groups;
    for (int i = 0; i < unit->Groups->GetCount(); ++i)
      groups.push_back(dynamic_cast<TZarnGroup*>(unit->Groups->GetItem(i))->GetAddress());
    EXPECT_EQ(groups, road.Standing);
    {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      sim::ParamList& params = state.Db.FindProject("HOME")->FindLiveUnit(254, 20)->Params;
      for (const auto& [name, value] : held) sim::FindParam(params, name)->Value = value;
    }
  }
}

// Each group list takes the second-application flags of its own flag list, item by item, however
// many items the other flag list holds; a flag the list lacks puts its group on the first.
TEST_F(WirelessInputAgentTest, EachGroupListTakesTheFlagsOfItsOwnFlagList) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  ztest::CopyParametersIn(unit, {});  // primary application 56, secondary 255
  unit->ApplicationsRead = true;
  // Both numbers are made known in both applications. A flag taken from the wrong list then shows
  // up as the wrong application and not as a missing group.
  for (TZarnApplication* application : {unit->GetApplication(), unit->GetApplication2()})
    for (int32_t number : {7, 12}) application->Groups->GetGroup(number, true);
  // An empty flag list must not shift the other. Were the two joined, the first case would give
  // the 1 to group 12, and the last would give group 7 the second flag, 1, which belongs to an
  // output item that is not there.
  const struct {
    std::string BlockFlags, OutputFlags;
    std::vector<std::pair<int32_t, int32_t>> Groups;
  } cases[] = {{"", "1", {{56, 12}, {255, 7}}},
               {"1 1", "0", {{255, 12}, {56, 7}}},
               {"", "0 1", {{56, 12}, {56, 7}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.BlockFlags + " / " + c.OutputFlags);
    {
      sim::ServerState& state = Server->Sim().State();
      std::lock_guard lock(state.Mutex);
      sim::ParamList& params = state.Db.FindProject("HOME")->FindLiveUnit(254, 20)->Params;
      sim::FindParam(params, "BlockGroup")->Value = "12";
      sim::FindParam(params, "OutputGroup")->Value = "7";
      sim::FindParam(params, "BlockGroupSecondary")->Value = c.BlockFlags;
      sim::FindParam(params, "OutputGroupSecondary")->Value = c.OutputFlags;
    }
    unit->GroupsRead = false;
    unit->LoadWith({"Groups"});
    std::vector<std::pair<int32_t, int32_t>> groups;
    for (int i = 0; i < unit->Groups->GetCount(); ++i) {
      auto* group = dynamic_cast<TZarnGroup*>(unit->Groups->GetItem(i));
      groups.emplace_back(group->GetApplication()->GetAddress(), group->GetAddress());
    }
    EXPECT_EQ(groups, c.Groups);
  }
}

// Both values are applied to the same unit, one after the other, so they have to be able to undo
// what an earlier read set up.
TEST_F(WirelessInputAgentTest, TheFeatureSetAndInstalledChannelsShapeTheUnit) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  // 1 comes before 0, so the second round shows that HasFeatureSet is cleared again and not just
  // left at its initial value.
  for (int32_t featureSet : {1, 0}) {
    ztest::CopyParametersIn(unit, {{"FeatureSet", std::to_string(featureSet)}});
    EXPECT_EQ(unit->GetFeatureSet(), featureSet);
    EXPECT_EQ(unit->HasFeatureSet, featureSet == 1);
  }
  ztest::CopyParametersIn(unit, {{"InstalledChannels", "2"}});
  ASSERT_EQ(unit->Channels->GetCount(), 2);
  // Going from two channels to one has to remove the surplus channel object, not merely change the
  // count.
  ztest::CopyParametersIn(unit, {{"InstalledChannels", "1"}});
  EXPECT_EQ(unit->Channels->GetCount(), 1);
  EXPECT_EQ(unit->InstalledChannels->GetValue(), 1);
}

// The indicator of a key with a scene command has 192 added to its mode in the control byte. The
// second key has no such command and keeps its plain mode 2.
TEST_F(WirelessInputAgentTest, ASceneKeysIndicatorIsWrittenAsASceneSource) {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  ztest::CopyParametersIn(unit, {{"Key1CommandLookup", "192 0 0 0 0 0"},
                                 {"SceneVectorOffset", "0 255 255 255 255 255 255 255"},
                                 {"SceneVector", "1 100 255"},
                                 {"IndicatorControlByte", "3 2"}});
  ASSERT_TRUE(unit->InputKeys->KeyAt(0)->HasSceneCommand());
  const ztest::TParameterTexts written = ztest::ParametersWritten(unit);
  const Lines control = zarn_agent::SplitWords(written.at("IndicatorControlByte"));
  EXPECT_EQ(control[0], "195");  // 192 and mode 3
  EXPECT_EQ(control[1], "2");
}

TEST_F(WirelessInputAgentTest, ATransferStoresTheChecksumOnTheUnitAndEndsTheSession) {
  TZarnWirelessInputUnit* unit = Read(20);
  ASSERT_NE(unit, nullptr);
  // The session left by Read is closed and its commands are dropped, so the lines examined below
  // come from the transfer alone.
  unit->LoadWith({"ProgrammingUnlock"});
  Sent();
  unit->TransferNetworkToDatabase();
  // The database copy takes the checksum with its parameters; the live unit is then given the
  // same number in a session of its own, which is ended again.
  std::string stored, live;
  bool liveSessionEnded = false;
  // The install number is set more than once in a session, first cleared and last the checksum, so
  // later lines overwrite earlier ones and the final value is kept. The session name at the start
  // of a line tells the database copy from the live unit.
  for (const std::string& line : Sent()) {
    const size_t at = line.find(" InstallSWNumber ");
    if (line.rfind("pp set " + Own("TheLockSession_DbHOMENet254_Unit20") + " ", 0) == 0 &&
        at != std::string::npos)
      stored = line.substr(at + 17);
    else if (line.rfind("pp set " + Own("TheLockSession_Net254_Unit20") + " ", 0) == 0 &&
             at != std::string::npos)
      live = line.substr(at + 17), liveSessionEnded = false;
    else if (line == "pp end " + Own("TheLockSession_Net254_Unit20"))
      liveSessionEnded = true;
  }
  // A value of 0 would mean that just the clearing was seen. The comparisons below then tie the
  // database copy, the live unit and the unit object to one number.
  EXPECT_NE(stored, "0");
  EXPECT_EQ(live, stored);
  EXPECT_EQ(std::to_string(unit->ChecksumValue), stored);
  EXPECT_TRUE(liveSessionEnded);
  EXPECT_FALSE(unit->HasNetworkSession());
  EXPECT_FALSE(unit->HasDatabaseSession());
}

// A round trip over the whole unit: whatever is read and sent without a change in between should
// carry the same values, apart from the parameters a write replaces on purpose.
TEST_F(WirelessInputAgentTest, AUnitReadAndWrittenEntireSendsItsOwnTextsBack) {
  TZarnWirelessInputUnit* unit = Read(21);
  ASSERT_NE(unit, nullptr);
  const ztest::TParameterTexts written = Write(unit);
  // The unit is programmed unmasked, keeps its macro pool, and takes the new checksum.
  const std::set<std::string> rewritten = {"KeyCurrentMask", "KeyEnableMask1", "KeyEnableMask2",
                                           "KeyEnableMask3", "KeyEnableMask4", "KeyMaskAllowed",
                                           "KeyMacroPool",   "InstallSWNumber"};
  for (const ztest::TFixtureParam& p : ztest::KeyUnitParams(ztest::SingleChannelUnitValues())) {
    auto sent = written.find(p.Name);
    // Parameters that a write does not send are passed over along with the rewritten ones, so this
    // loop compares what went out and does not show that everything did.
    if (rewritten.count(p.Name) || sent == written.end()) continue;
    // Compared word by word, as the spacing of a written list can differ from that of the fixture.
    EXPECT_EQ(zarn_agent::SplitWords(sent->second), zarn_agent::SplitWords(p.Value)) << p.Name;
  }
  EXPECT_EQ(written.at("KeyCurrentMask"), "65535");
  EXPECT_EQ(written.at("KeyEnableMask1"), "65535");
  EXPECT_EQ(written.at("KeyMaskAllowed"), "0");
  EXPECT_EQ(written.count("KeyMacroPool"), 0u);
  EXPECT_NE(written.at("InstallSWNumber"), "0");
}

}  // namespace
