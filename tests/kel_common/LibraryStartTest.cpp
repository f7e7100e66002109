#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kel_common/Kel_LibraryStart.h"

namespace {

// What the modules below did, in order: "+X" a start, "-X" an end.
std::vector<std::string> Calls;
bool FailB = false;

void StartLow() { Calls.push_back("+Low"); }
void EndLow() { Calls.push_back("-Low"); }
void StartA() { Calls.push_back("+A"); }
void EndA() { Calls.push_back("-A"); }
void StartB() {
  if (FailB) throw std::runtime_error("B refused");
  Calls.push_back("+B");
}
void EndB() { Calls.push_back("-B"); }
void StartC() { Calls.push_back("+C"); }

const TModuleStart LowModules[] = {{StartLow, EndLow}};
TLibraryStart Low(LowModules);
void InitialiseLow() { Low.Initialise(); }
void FinaliseLow() { Low.Finalise(); }

// Two libraries on Low: Left with A, B and C (C leaves nothing to end), Right with A alone.
const TModuleStart LeftModules[] = {
    {InitialiseLow, FinaliseLow}, {StartA, EndA}, {StartB, EndB}, {StartC, nullptr}};
TLibraryStart Left(LeftModules);
void InitialiseLeft() { Left.Initialise(); }
void FinaliseLeft() { Left.Finalise(); }
const TModuleStart RightModules[] = {{InitialiseLow, FinaliseLow}, {StartA, EndA}};
TLibraryStart Right(RightModules);

class LibraryStart : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls.clear();
    FailB = false;
  }
};

TEST_F(LibraryStart, StartsWhatItStandsOnFirstAndEndsInReverse) {
  {
    TLibraryScope<InitialiseLeft, FinaliseLeft> scope;
    EXPECT_TRUE(Left.Started());
    EXPECT_TRUE(Low.Started());
  }
  EXPECT_EQ(Calls, (std::vector<std::string>{"+Low", "+A", "+B", "+C", "-B", "-A", "-Low"}));
  EXPECT_FALSE(Low.Started());
}

TEST_F(LibraryStart, ALibraryTwoOthersStandOnStartsOnceAndEndsWithTheLast) {
  Left.Initialise();
  Right.Initialise();
  Left.Finalise();
  EXPECT_TRUE(Low.Started());
  Right.Finalise();
  EXPECT_EQ(Calls,
            (std::vector<std::string>{"+Low", "+A", "+B", "+C", "+A", "-B", "-A", "-A", "-Low"}));
  EXPECT_FALSE(Low.Started());
  Right.Finalise();  // one end too many changes nothing
  EXPECT_EQ(Calls.size(), 9u);
}

TEST_F(LibraryStart, AModuleThatRaisesEndsThoseStartedAndLeavesTheLibraryUnstarted) {
  FailB = true;
  EXPECT_THROW(Left.Initialise(), std::runtime_error);
  EXPECT_EQ(Calls, (std::vector<std::string>{"+Low", "+A", "-A", "-Low"}));
  EXPECT_FALSE(Left.Started());
  EXPECT_FALSE(Low.Started());
  // It can be started again once the fault is gone.
  FailB = false;
  Calls.clear();
  Left.Initialise();
  Left.Finalise();
  EXPECT_EQ(Calls, (std::vector<std::string>{"+Low", "+A", "+B", "+C", "-B", "-A", "-Low"}));
}

}  // namespace
