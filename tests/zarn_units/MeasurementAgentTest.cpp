// The measurement input agent against the simulator: its parameters in their order, each byte
// encoding read and written, the raw input readings, the longer wait and its hint, and the
// event port that is down while the unit is read or written.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MeasurementFixture.h"
#include "support/ReplyClock.h"
#include "UnitAgentFixture.h"
#include "installation/units/measurement/TMeasurementInputQaldoAgent.h"
#include "installation/units/measurement/TScalingLibrary.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoCommunicator.h"

namespace {

using ztest::Lines;

// Fixture for the tests that drive measurement unit 12 through its agent. Settings pass from the
// simulator's parameters into the model with a ProgrammingParameters load and go back with a save,
// while the helpers below turn what was sent and what was read into values that compare in one
// step. Tests that load for programming finish with a ProgrammingUnlock load, so that the unit is
// given back before the next step or the end. Meter is found again in each SetUp.
class MeasurementAgentTest : public ztest::UnitAgentTest {
 protected:
  std::string FixtureText() override { return ztest::MeasurementFixture(); }
  // A fatal assertion in the base SetUp only returns from that function, so its failure is checked
  // here before the project's units are used. The cast gives null both when there is no unit 12
  // and when it is of another class, and the assertion then keeps the test body from running with
  // a null Meter.
  void SetUp() override {
    UnitAgentTest::SetUp();
    if (HasFatalFailure()) return;
    Meter = dynamic_cast<TMeasurementInputUnit*>(Unit(12));
    ASSERT_NE(Meter, nullptr);
  }
  // The parameters a full write sends, by name.
  std::map<std::string, std::string> Written() {
    // Splits each line at its first blank only, because a value may hold blanks itself:
    // "Port0_DeltaT $01 $2C" becomes the name "Port0_DeltaT" and the value "$01 $2C". A line
    // without a blank is a name with an empty value. If a name were sent twice the later value
    // would stay, which is why the full write test also compares the number of entries.
    std::map<std::string, std::string> values;
    for (const std::string& line : Sets(Meter, {"ProgrammingParameters"})) {
      const size_t blank = line.find(' ');
      values[line.substr(0, blank)] =
          blank == std::string::npos ? std::string() : line.substr(blank + 1);
    }
    return values;
  }
  // The readings in port order, so one comparison covers the four ports and shows which of them
  // took a value.
  std::vector<int32_t> Signals() {
    std::vector<int32_t> signals;
    for (int p = 0; p < TMeasurementInputUnit::PortCount; ++p)
      signals.push_back(Meter->Port(p)->GetAmbientInputSignal());
    return signals;
  }
  // Joins the copies with single blanks and puts none at the end, as the array parameters are
  // written; a count of 0 gives an empty text.
  static std::string Repeated(const std::string& item, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + item;
    return text;
  }

  TMeasurementInputUnit* Meter = nullptr;
};

TEST_F(MeasurementAgentTest, TheUnitsOwnParametersFollowTheBaseOnesPortByPort) {
  // Made from the project's units on the server, the unit has its ports whole.
  ASSERT_EQ(Meter->MevraPorts->GetCount(), TMeasurementInputUnit::PortCount);
  // The names below are counted over all ports and elements, so an incomplete model would shift
  // every index after the gap.
  for (int p = 0; p < TMeasurementInputUnit::PortCount; ++p)
    EXPECT_EQ(Meter->Port(p)->MevraPortElements->GetCount(), TMeasurementInputPort::ElementCount)
        << p;
  // Nine base names come first. The unit's own 275 are four ports of 67 and seven for the unit as
  // a whole. A port's 67 are 17 settings, eight elements of six parameters each and two library
  // arrays: 17 + 48 + 2.
  const Lines names = ParameterNames(Meter);
  ASSERT_EQ(names.size(), 9u + 275u);
  const Lines own(names.begin() + 9, names.end());
  // A set drops duplicates, so equal sizes prove that no two ports or elements share a parameter
  // name.
  EXPECT_EQ(std::set<std::string>(own.begin(), own.end()).size(), own.size());
  // Spots at the edges of each group, counted from the first own name. Element 1 starts at 17 + 6
  // = 23, port 1 at 67, port 3 at 3 * 67 = 201, and the unit's own seven follow port 3's last
  // array, at 268.
  const std::map<size_t, std::string> spots = {{0, "Port0_ScaleFactorA"},
                                               {2, "Port0_DeltaT"},
                                               {9, "Port0_Network"},
                                               {16, "Port0_ChannelDescription"},
                                               {17, "Port0_Element0_Threshold"},
                                               {22, "Port0_Element0_Application"},
                                               {23, "Port0_Element1_Threshold"},
                                               {64, "Port0_Element7_Application"},
                                               {65, "Port0_LibraryArray1"},
                                               {66, "Port0_LibraryArray2"},
                                               {67, "Port1_ScaleFactorA"},
                                               {201, "Port3_ScaleFactorA"},
                                               {267, "Port3_LibraryArray2"},
                                               {268, "MeasurementApplicationID"},
                                               {269, "ClockGenEnable"},
                                               {270, "Burden"},
                                               {271, "BroadcastReloadHighByte"},
                                               {272, "BroadcastReloadLowByte"},
                                               {273, "DirectTimerReload"},
                                               {274, "TriggerGroupAddress"}};
  for (const auto& [index, name] : spots) EXPECT_EQ(own[index], name) << index;
}

// Loads once and compares the model with the fixture's raw texts. The ports hold different
// encodings of the same setting, so that one load covers ordinary, extreme and empty values.
TEST_F(MeasurementAgentTest, EveryEncodingIsReadIntoTheModel) {
  Meter->LoadWith({"ProgrammingParameters"});
  TMeasurementInputPort* port0 = Meter->Port(0);
  // Each reader returns a double, so that numbers, flags and enumerations fit one table. The
  // comparison is exact: 3.14159 and 50.2 pass only because the agent rounds what it decodes.
  // DeltaT is a high and a low byte in tenths, so $01 $2C is 300 and reads as 30, while 255 255
  // reads as 30 too. Hysteresis scales 0 to 255 onto percent, so 102 is 40. The multiplier is a
  // signed byte, so 253 is -3.
  struct {
    const char* what;
    std::function<double()> read;
    double expected;
  } cases[] = {
      {"scale factor $3F $80 $00 $00", [&] { return port0->GetScaleFactorA(); }, 1.0},
      {"scale factor of pi, to six digits", [&] { return port0->GetScaleFactorB(); }, 3.14159},
      {"scale factor of one byte", [&] { return Meter->Port(3)->GetScaleFactorA(); }, 0},
      {"DeltaT 255 255", [&] { return port0->GetDeltaT(); }, 30},
      {"DeltaT $01 $2C", [&] { return Meter->Port(1)->GetDeltaT(); }, 30},
      {"DeltaT 0 10", [&] { return Meter->Port(2)->GetDeltaT(); }, 1},
      {"DeltaT empty", [&] { return Meter->Port(3)->GetDeltaT(); }, 0},
      {"input type", [&] { return port0->GetInputType(); }, itr0to10V},
      {"hysteresis 255", [&] { return port0->GetHysteresis(); }, 100},
      {"hysteresis 102", [&] { return Meter->Port(1)->GetHysteresis(); }, 40},
      {"DeltaV 128", [&] { return port0->GetDeltaV(); }, 50.2},
      {"library index", [&] { return port0->GetLibraryIndex(); }, 2},
      {"units 100", [&] { return port0->GetUnits(); }, utgNONE},
      {"units 255", [&] { return Meter->Port(1)->GetUnits(); }, utgCUSTOM},
      {"units 3", [&] { return Meter->Port(2)->GetUnits(); }, utgCoulombs},
      {"multiplier 253", [&] { return port0->GetUnitsMultiplier(); }, -3},
      {"multiplier 5", [&] { return Meter->Port(1)->GetUnitsMultiplier(); }, 5},
      {"filter", [&] { return port0->EnableFilter->GetValue(); }, 1},
      {"broadcasting", [&] { return port0->Broadcasting->GetValue(); }, 0},
      {"event messaging", [&] { return port0->EventMessaging->GetValue(); }, 1},
      {"measurement application", [&] { return Meter->GetMeasurementApplicationID(); }, 228},
      {"clock", [&] { return Meter->GetClockEnabled(); }, 1},
      {"burden", [&] { return Meter->GetBurdenEnabled(); }, 0},
      {"broadcast interval 1 44", [&] { return Meter->GetBroadcastMinimumInterval(); }, 30},
      {"direct level sample rate", [&] { return Meter->GetDirectLevelSampleRate(); }, 9},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(), c.expected) << c.what;
  // Objects are compared by pointer: the agent must find the project's own network, not make an
  // equal one.
  EXPECT_EQ(port0->GetNetwork(), Main);
  EXPECT_EQ(port0->GetChannelDescription(), "Boiler");
  EXPECT_EQ(port0->GetLibraryArray(), "1 2 3 4");
  ASSERT_NE(Meter->GetTriggerGroup(), nullptr);
  EXPECT_EQ(Meter->GetTriggerGroup()->GetAddress(), 7);
  // The parameter holds only an address, 7 here; the group is looked up in the unit's own
  // application.
  EXPECT_EQ(Meter->GetTriggerGroup()->GetApplication(), Meter->GetApplication());

  // An element in an ordinary application keeps its level as a number and has no action selector.
  TMeasurementInputPortElement* lighting = port0->Element(0);
  EXPECT_EQ(lighting->GetThreshold(), 500);
  EXPECT_EQ(lighting->GetApplication(), Main->Applications->Find(56));
  EXPECT_EQ(lighting->GetGroup(), Kitchen);
  EXPECT_EQ(lighting->GetAction(), 1);
  EXPECT_EQ(lighting->GetLevel(), 100);
  EXPECT_EQ(lighting->GetRate(), 5);
  EXPECT_EQ(lighting->GetActionSelector(), nullptr);
  // Trigger control: the level of the group whose value is the element's level.
  TMeasurementInputPortElement* trigger = port0->Element(1);
  ASSERT_NE(trigger->GetGroup(), nullptr);
  EXPECT_EQ(trigger->GetGroup()->GetAddress(), 9);
  // The selector must belong to the very group the element points to, since the value 7 alone
  // could also be found in another group.
  ASSERT_NE(trigger->GetActionSelector(), nullptr);
  EXPECT_EQ(trigger->GetActionSelector()->GetValue(), 7);
  EXPECT_EQ(trigger->GetActionSelector()->GetGroup(), trigger->GetGroup());
  // An unused element does not read as null: it points to the application numbered 255, and that
  // number is written back for it.
  TMeasurementInputPortElement* unused = port0->Element(2);
  ASSERT_NE(unused->GetApplication(), nullptr);
  EXPECT_EQ(unused->GetApplication()->GetNumber(), 255);
  Meter->LoadWith({"ProgrammingUnlock"});
}

// Changes the model where a value has a special rule, checks the texts of a full write, then
// spoils the model and loads again, to show that the unit really stored them.
TEST_F(MeasurementAgentTest, EveryEncodingIsWrittenBackAndReadsAgain) {
  Meter->LoadWith({"ProgrammingParameters"});
  TMeasurementInputPort* port0 = Meter->Port(0);
  Meter->Port(1)->SetDeltaT(1);
  // Element 2 is unused, so its action is not kept: it is written as 0 and reads back as 0.
  port0->Element(2)->SetAction(5);
  // Element 1 is in trigger control, where the level parameter carries the selector's value. The
  // 200 set here is therefore not sent; 7 is.
  port0->Element(1)->SetLevel(200);
  // A level that would stand for the action selector in trigger control only.
  TMeasurementInputPortElement* lighting = port0->Element(3);
  lighting->SetApplication(Main->Applications->Find(56));
  lighting->SetLevel(200);
  lighting->SetActionSelector(port0->Element(1)->GetActionSelector());
  // A hundred numbers from 10 to 109, with blanks and commas by turns and a comma at the end, to
  // show that both separators are taken and that the trailing one adds no entry.
  std::string library;
  for (int i = 0; i < 100; ++i) library += std::to_string(i + 10) + (i % 2 ? "," : " ");
  Meter->Port(2)->SetLibraryArray(library);
  // Without a group the address is written as 255.
  Meter->SetTriggerGroup(nullptr);
  const std::map<std::string, std::string> written = Written();
  std::string first100;
  for (int i = 0; i < 100; ++i) first100 += (i ? " " : "") + std::to_string(i + 10);
  // Not every text equals what was loaded. Port 0's DeltaT came as 255 255 and leaves as $01 $2C,
  // and its units came as 100, read as no units, and leave as 254. Each library array is filled
  // with $FF to 128 entries: port 2's hundred numbers need 28 more, and its second array is filler
  // throughout. The blank at the end of the scale factor belongs to the value.
  const std::map<std::string, std::string> expected = {
      {"Port0_DeltaT", "$01 $2C"},
      {"Port1_DeltaT", "$00 $0A"},
      {"Port0_Hysteresis", "255"},
      {"Port1_Hysteresis", "102"},
      {"Port0_DeltaV", "128"},
      {"Port0_Units", "254"},
      {"Port1_Units", "255"},
      {"Port0_UnitsMultiplier", "253"},
      {"Port0_ScaleFactorA", "$3F $80 $00 $00 "},
      {"Port0_InputType", "3"},
      {"Port0_BankSwitch", "1"},
      {"Port0_ChannelDescription", "Boiler"},
      {"Port0_LibraryArray1", "1 2 3 4 " + Repeated("$FF", 124)},
      {"Port2_LibraryArray1", first100 + " " + Repeated("$FF", 28)},
      {"Port2_LibraryArray2", Repeated("$FF", 128)},
      {"Port0_Element0_GroupAddress", "7"},
      {"Port0_Element0_Application", "56"},
      {"Port0_Element1_Level", "7"},
      {"Port0_Element2_Action", "0"},
      {"Port0_Element3_Level", "200"},
      {"Port0_Element4_Application", "255"},
      {"TriggerGroupAddress", "255"},
      {"BroadcastReloadHighByte", "1"},
      {"BroadcastReloadLowByte", "44"},
      {"ClockGenEnable", "1"},
  };
  // A name that was not sent ends the test here, before the end iterator could be dereferenced.
  for (const auto& [name, value] : expected) {
    auto found = written.find(name);
    ASSERT_NE(found, written.end()) << name;
    EXPECT_EQ(found->second, value) << name;
  }
  // The unit keeps its networks.
  for (int p = 0; p < TMeasurementInputUnit::PortCount; ++p)
    EXPECT_EQ(written.count("Port" + std::to_string(p) + "_Network"), 0u) << p;
  // The base parameters the base writes, each port but its network, the unit.
  EXPECT_EQ(written.size(), 4u + 4u * 66u + 7u);
  Meter->LoadWith({"ProgrammingUnlock"});

  // Values that differ from those just written, so the checks below can pass only if the load
  // replaces them.
  Meter->Port(1)->SetDeltaT(99);
  Meter->SetBroadcastMinimumInterval(0);
  Meter->LoadWith({"ProgrammingParameters"});
  EXPECT_EQ(Meter->Port(1)->GetDeltaT(), 1);
  EXPECT_EQ(Meter->Port(0)->GetDeltaT(), 30);
  EXPECT_EQ(Meter->GetBroadcastMinimumInterval(), 30);
  EXPECT_EQ(Meter->Port(1)->GetHysteresis(), 40);
  EXPECT_EQ(port0->Element(2)->GetAction(), 0);
  Meter->LoadWith({"ProgrammingUnlock"});
}

// Port 0's units are 100 in the unit and would be encoded as 254, yet no line is sent for them: a
// setting that nobody changed is not rewritten because its encoding differs.
TEST_F(MeasurementAgentTest, AChangesOnlyWriteSendsTheChangedPortSettingAlone) {
  Meter->LoadWith({"ProgrammingParameters"});
  Meter->Port(3)->SetHysteresis(40);
  Lines own;
  // Keeps the lines that start with "Port", which is what rfind at position 0 tests, and the
  // broadcast ones. Other base or unit lines may be sent without failing the test.
  for (const std::string& line : Sets(Meter, {"ProgrammingParameters", "ChangesOnly"}))
    if (line.rfind("Port", 0) == 0 || line.find("Broadcast") != std::string::npos)
      own.push_back(line);
  EXPECT_EQ(own, Lines{"Port3_Hysteresis 102"});
  Meter->LoadWith({"ProgrammingUnlock"});
}

TEST_F(MeasurementAgentTest, TheRawInputsAreReadPortByPort) {
  // Takes away the commands logged so far, so the next call returns only those of the load under
  // test.
  Sent();
  Meter->LoadWith({TMeasurementInputQaldoAgent::GetInputSignalsVerb});
  // One command makes the unit read its inputs, then each value is fetched. The server counts the
  // ports from 1, the model from 0.
  EXPECT_EQ(Sent(), (Lines{"do 254/p/12 readrawvalues", "get 254/p/12/1 RawValue",
                           "get 254/p/12/2 RawValue", "get 254/p/12/3 RawValue",
                           "get 254/p/12/4 RawValue"}));
  // Not a number, and no reading at all, give -1; the ports after them are still read.
  EXPECT_EQ(Signals(), (std::vector<int32_t>{512, -1, -1, 7}));

  // The message is the part after the colon, "bus busy" for the second reply. A reply without a
  // colon gives its whole text after the code.
  struct {
    const char* reply;
    const char* message;
  } failures[] = {{"401 Bad object or device ID: Unit not found", "Unit not found"},
                  {"408 Operation failed: bus busy", "bus busy"},
                  {"402 Operation not supported", "Operation not supported"}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.reply);
    // A different value for each port, so that a port which was reset or overwritten after the
    // failure would show.
    for (int p = 0; p < TMeasurementInputUnit::PortCount; ++p)
      Meter->Port(p)->SetAmbientInputSignal(p + 100);
    Server->Fault(qtest::Answer("do", f.reply));
    Sent();
    try {
      Meter->LoadWith({TMeasurementInputQaldoAgent::GetInputSignalsVerb});
      ADD_FAILURE() << "no failure";
    } catch (const EQaldoCommandError& e) {
      EXPECT_EQ(std::string(e.what()), f.message);
    }
    // The readings are not fetched once the first command has failed, as they would be old ones.
    EXPECT_EQ(Sent(), Lines{"do 254/p/12 readrawvalues"});
    EXPECT_EQ(Signals(), (std::vector<int32_t>{100, 101, 102, 103}));
  }
}

TEST_F(MeasurementAgentTest, AReadWaitsFifteenSecondsAndAFailureAsksWhetherTheUnitIsPowered) {
  // The clock is declared before the object that installs it, so it is destroyed after it and
  // stays valid for as long as it is in use.
  ztest::TReplyClock clock(Server->Sim());
  plat::TScopedClock scoped(clock);
  // One reply comes after 14 seconds, just inside the longer wait, and the load must still succeed
  // with its values read.
  Server->Fault("delay 14000 for \"pp get\" times 1");
  Meter->LoadWith({"ProgrammingParameters"});
  EXPECT_EQ(clock.NowMs(), 14000);
  EXPECT_EQ(Meter->Port(0)->GetDeltaT(), 30);
  Meter->LoadWith({"ProgrammingUnlock"});

  Server->Fault(qtest::Answer("pp load", "408 Operation failed: Read failed"));
  try {
    Meter->LoadWith({"ProgrammingParameters"});
    ADD_FAILURE() << "no failure";
  } catch (const EQaldoUnitParameterLoadFailed& e) {
    // The hint replaces the server's own text; each of its questions ends with a bar.
    EXPECT_EQ(std::string(e.what()), "Is unit connected to Zarn?|Is unit powered?|");
  }
  // A failed load is followed by an unlock too, as after a successful one.
  Meter->LoadWith({"ProgrammingUnlock"});
}

// A read and a write whose commands meet a fault leave no session, no lock and the event port
// as it was, and the unit is read again afterwards.
TEST_F(MeasurementAgentTest, NoFaultAtAnyStepLeavesTheUnitLockedOut) {
  // The load is run with faults on the commands that open, read and close the session; the save
  // below gets those on the two commands that store values.
  ExpectGivenBackAfterEveryFault(Meter,
                                 ztest::FaultsAt({"pp start", "pp load", "pp get", "pp end"}), [&] {
                                   Meter->LoadWith({"ProgrammingParameters", "ReadOnly"});
                                 });
  ExpectGivenBackAfterEveryFault(Meter, ztest::FaultsAt({"pp set", "pp save"}),
                                 [&] { Meter->SaveWith({"ProgrammingParameters"}); });
}

TEST_F(MeasurementAgentTest, TheEventPortIsDownWhileTheUnitIsReadOrWrittenButNotForTheDatabase) {
  // Each row has a name, an action and the states the event port goes through: down, then up
  // again, or an empty list when it is not touched. The rows run in order on the same unit.
  ExpectEventPortStates(
      Meter, {{"load", [&] { Meter->LoadWith({"ProgrammingParameters"}); }, {false, true}},
              {"save", [&] { Meter->SaveWith({"ProgrammingParameters"}); }, {false, true}},
              {"unlock", [&] { Meter->LoadWith({"ProgrammingUnlock"}); }, {false, true}},
              {"database load",
               [&] {
                 // With Database added, the same unlock leaves the port alone.
                 Meter->LoadWith({"ProgrammingUnlock", "Database"});
               },
               {}},
              {"failed load",
               [&] {
                 // The failure comes when the port is already down, so the expected final true
                 // shows that it is raised on the way out of an exception as well.
                 Server->Fault(qtest::Answer("pp load", "408 Operation failed: Read failed"));
                 EXPECT_THROW(Meter->LoadWith({"ProgrammingParameters"}),
                              EQaldoUnitParameterLoadFailed);
               },
               {false, true}},
              {"raw inputs",
               [&] { Meter->LoadWith({TMeasurementInputQaldoAgent::GetInputSignalsVerb}); },
               {}}});
  Meter->LoadWith({"ProgrammingUnlock"});
}

}  // namespace
