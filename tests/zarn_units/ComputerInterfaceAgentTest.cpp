// The computer interface agents against the simulator: the parameters each holds, the burden
// and clock generation read and written back, the fixed clock, the hints of a failed read and
// the class check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GatewayModelTest.h"
#include "InterfaceUnitFixture.h"
#include "UnitAgentFixture.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/interface/TZarnComputerInterfaceQaldoAgent.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "qaldo/QaldoExceptions.h"

using ::testing::HasSubstr;

namespace {

using Lines = std::vector<std::string>;

// The fixture gives its tests the simulated server loaded with the interface units' text, plus
// helpers that end in plain string lists, so that parameter order can be checked with a simple
// comparison of vectors.
class ComputerInterfaceAgentTest : public ztest::GatewayModelTest {
 protected:
  std::string FixtureText() override { return ztest::InterfaceUnitFixture(); }
  TZarnUnit* Unit(int32_t address) { return Main->Units->FindByAddress(address); }
  // The agent the factory makes for the unit.
  TOwned<TZarnUnitQaldoAgent> AgentOf(TZarnUnit* unit) {
    // The factory chooses by the unit's class, not by its address. The cast gives null both when
    // no agent is made and when the agent is of another kind, so tests check the result before
    // using it.
    TOwned<TZarnUnitQaldoAgent> agent(
        dynamic_cast<TZarnUnitQaldoAgent*>(QaldoAgentFactory()->CreateAgentFor(unit->ClassType())));
    if (agent) agent->Target = unit;
    return agent;
  }
  // Read, written back and its session ended: the parameters written.
  Lines WriteBack(TZarnUnit* unit) {
    // The load comes first because the save writes out what the model holds. The result of the
    // first Sent is dropped: that call clears away the lines of the load, so the loop below sees
    // those of the save.
    unit->LoadWith({"ProgrammingParameters"});
    Sent();
    unit->SaveWith({"ProgrammingParameters"});
    Lines sets;
    // Searching backwards from position 0 can match at the start of the line only, which makes
    // this a test for a prefix. Other commands of the save are left out.
    for (const std::string& line : Sent())
      if (line.rfind("pp set ", 0) == 0) sets.push_back(line);
    // The unlock comes after the lines are collected, so its own traffic cannot get into the
    // result, and a test may load the unit again afterwards.
    unit->LoadWith({"ProgrammingUnlock"});
    return sets;
  }
  // Names are kept in attribute order, since the tests compare the sequence and not just the set.
  static std::vector<std::string> ParameterNames(TZarnUnitQaldoAgent* agent) {
    std::vector<std::string> names;
    for (int i = 0; i < agent->Attributes()->GetCount(); ++i)
      names.push_back(agent->Attributes()->GetAttribute(i)->GetName());
    return names;
  }
};

TEST_F(ComputerInterfaceAgentTest, TheSecondGenerationHasTheBaseParametersOnly) {
  TZarnUnit* unit = Unit(2);
  ASSERT_EQ(unit->ClassName(), "TComputerInterfaceUnit2");
  TOwned<TZarnUnitQaldoAgent> agent = AgentOf(unit);
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->ClassName(), "TZarnComputerInterface2QaldoAgent");
  EXPECT_EQ(ParameterNames(agent.get()), ztest::BaseParameterNames);
  const std::string session = "pp set " + Own("TheLockSession_Net254_Unit2") + " ";
  // The whole list is compared, so a Burden or ClockGenEnable line from this model would fail the
  // test just as a missing base parameter would.
  EXPECT_EQ(WriteBack(unit), (Lines{session + "Application 255 255", session + "Project HOME",
                                    session + "UnitAddress 2", session + "UnitName UNIT2"}));
}

TEST_F(ComputerInterfaceAgentTest,
       BurdenAndClockGenerationAreReadAndWrittenAfterTheBaseParameters) {
  TZarnUnit* unit = Unit(3);
  ASSERT_EQ(unit->ClassName(), "TComputerInterfaceUnit3");
  TOwned<TZarnUnitQaldoAgent> agent = AgentOf(unit);
  ASSERT_NE(agent, nullptr);
  std::vector<std::string> names = ztest::BaseParameterNames;
  // Appending at the end fixes the position as well as the presence of the two options.
  names.insert(names.end(), {"Burden", "ClockGenEnable"});
  EXPECT_EQ(ParameterNames(agent.get()), names);

  const std::string session = "pp set " + Own("TheLockSession_Net254_Unit3") + " ";
  EXPECT_EQ(WriteBack(unit), (Lines{session + "Application 255 255", session + "Project HOME",
                                    session + "UnitAddress 3", session + "UnitName UNIT3",
                                    session + "Burden 1", session + "ClockGenEnable 0"}));
  // The flags agree with the lines written: 1 stands for true and 0 for false.
  EXPECT_TRUE(unit->GetBurden());
  EXPECT_FALSE(unit->GetClockGenEnable());

  // A write of the changes only leaves out the option that did not change.
  unit->LoadWith({"ProgrammingParameters"});
  // The read gave 0 for the clock, so true is a real change. The burden stays at the 1 it was read
  // with and should produce no line.
  unit->SetClockGenEnable(true);
  Sent();
  unit->SaveWith({"ProgrammingParameters", "ChangesOnly"});
  Lines sets;
  // The blanks on both sides match a whole parameter name, so a longer name that merely contains
  // Burden is not picked up.
  for (const std::string& line : Sent())
    if (line.find(" Burden ") != std::string::npos ||
        line.find(" ClockGenEnable ") != std::string::npos)
      sets.push_back(line);
  EXPECT_EQ(sets, Lines{session + "ClockGenEnable 1"});
  unit->LoadWith({"ProgrammingUnlock"});
}

TEST_F(ComputerInterfaceAgentTest, AFixedClockUnitAlwaysGeneratesTheClock) {
  TZarnUnit* unit = Unit(4);
  ASSERT_EQ(unit->ClassName(), "TComputerInterfaceUnitFixedClock");
  const Lines sets = WriteBack(unit);
  EXPECT_TRUE(unit->GetClockGenEnable());
  // One line is looked for among the others, so this test does not depend on the rest of the
  // unit's parameters.
  EXPECT_THAT(sets, ::testing::Contains("pp set " + Own("TheLockSession_Net254_Unit4") +
                                        " ClockGenEnable 1"));
}

TEST_F(ComputerInterfaceAgentTest, AFailedReadAsksWhetherTheUnitIsPowered) {
  // The fault is set before the load, so the read gets the 408 answer in place of the parameters.
  Server->Fault(qtest::Answer("pp load", "408 Operation failed: Read failed"));
  qtest::ExpectFailure<EQaldoUnitParameterLoadFailed>(
      [&] { Unit(3)->LoadWith({"ProgrammingParameters"}); },
      "Is unit connected to Zarn?|Is unit powered?|");
  TOwned<TZarnUnitQaldoAgent> agent = AgentOf(Unit(3));
  // The same hints are asked of the agent directly for a time-out, without another exchange. Each
  // hint ends in a bar, the last one too.
  EXPECT_EQ(agent->Hints.HintsFor(EQaldoCommandTimeOut()),
            "Is unit connected to Zarn?|Is unit powered?|");
}

TEST_F(ComputerInterfaceAgentTest, AnAgentGivenAnotherUnitFailsNamingTheClassItServes) {
  // The agent is created directly because the factory picks an agent by the unit's class and so
  // would not make this pairing.
  TOwned<TZarnComputerInterfaceQaldoAgent> agent(New<TZarnComputerInterfaceQaldoAgent>());
  agent->Target = Unit(12);
  ASSERT_EQ(Unit(12)->ClassName(), "TZarnUnitGeneric");
  // Both copy directions go through member pointers, so reading and writing are held to the same
  // class check.
  for (auto copy : {&TZarnComputerInterfaceQaldoAgent::CopyEntityToGatewayAttributes,
                    &TZarnComputerInterfaceQaldoAgent::CopyGatewayAttributesToEntity}) {
    try {
      ((*agent).*copy)();
      // Reached when the copy returns normally. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
      EXPECT_THAT(e.Message, HasSubstr("TComputerInterfaceUnit"));
    }
  }
}

}  // namespace
