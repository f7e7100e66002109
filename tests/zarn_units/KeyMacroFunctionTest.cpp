// A key's own key function: the function it shows for the four micro functions read back from
// a unit (the kind of key decides between functions of equal micro functions), the micro
// functions a chosen function brings, and one derivation for four stages set under its lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installation/units/input/Kel_TKeyMacroFunction.h"

namespace {

using TTexts = std::vector<std::string>;

// The order must match KindNames, which is indexed with these values.
enum TKeyKind { Plain, Auxiliary, Multisensor, PirSensor };
const char* const KindNames[] = {"plain", "auxiliary", "multisensor", "PIR sensor"};

class KeyMacroFunctionTest : public ::testing::Test {
 protected:
  // Ws must exist first, as Function is built on its raw pointer.
  void SetUp() override {
    Ws = MakeOwned<TKeshMemoryWorkSpace>(false);
    Function = MakeOwned<TKeyMacroFunction>(Ws.get());
  }
  // Sets at most one of the three flags; a plain key has none.
  TOwned<TKeyMacroFunction> MakeKey(TKeyKind kind) {
    TOwned<TKeyMacroFunction> function = MakeOwned<TKeyMacroFunction>(Ws.get());
    function->AuxiliaryKey = kind == Auxiliary;
    function->MultisensorKey = kind == Multisensor;
    function->PirSensorKey = kind == PirSensor;
    return function;
  }
  static TKeyMicroFunction* Micro(TKeyMicroFunctionType type) {
    return KeyMicroFunctionFactory()->FindByFunctionType(type);
  }
  static TKeyMacroFunctionTemplate* Template(TKeyMacroFunctionType type) {
    return KeyMacroFunctionFactory()->FindByFunctionType(type);
  }
  // The four stages as an agent sets them: under the lock, then one derivation.
  static bool SetStages(TKeyMacroFunction* function, const TKeyStageTypes& stages) {
    {
      // The inner braces release the lock before DeriveFunction runs. Setting the stages without
      // it would derive after each one, from a mixture of old and new stages.
      TLockHolder hold(function->Lock);
      for (int stage = 0; stage < KeyPressStageCount; ++stage)
        function->SetMicroFunction(stage, Micro(stages[static_cast<size_t>(stage)]));
    }
    // False when a stage has no micro function.
    return function->DeriveFunction();
  }
  static TTexts StageTexts(TKeyMacroFunction* function) {
    // A stage without micro function gives an empty text, so the list has one entry per stage in
    // any case.
    TTexts texts;
    for (int stage = 0; stage < KeyPressStageCount; ++stage)
      texts.push_back(function->GetMicroFunction(stage)
                          ? function->GetMicroFunction(stage)->GetDescription()
                          : "");
    return texts;
  }

  // Declared ahead of Function and therefore destroyed after it.
  TOwned<TKeshMemoryWorkSpace> Ws;
  TOwned<TKeyMacroFunction> Function;
};

// The same four stages can stand for several functions, and the flags of the key settle which. The
// clock stages are "Clock Timer" on a plain key, "Aux On/Off" on an auxiliary one and "PIR
// Security" on both sensor kinds.
TEST_F(KeyMacroFunctionTest, TheKindOfKeyDecidesBetweenFunctionsOfEqualStages) {
  const TKeyStageTypes clock = {kmfONKEY, kmfOFFKEY, kmfIDLE, kmfOFFKEY};
  // These stages mean something only on the sensor kinds; plain and auxiliary keys show them as
  // "<Custom>". The night move stages, in contrast, are also recognised on a plain key.
  const TKeyStageTypes dayMove = {kmfRETRIG, kmfIDLE, kmfIDLE, kmfIDLE};
  const TKeyStageTypes nightMove = {kmfONKEY, kmfRETRIG, kmfRETRIG, kmfIDLE};
  const TKeyStageTypes idle = {kmfIDLE, kmfIDLE, kmfIDLE, kmfIDLE};
  const TKeyStageTypes noGroup = {kmfSTART, kmfTOGGLE, kmfSTORE1, kmfIDLE};
  struct {
    TKeyStageTypes Stages;
    TKeyKind Kind;
    const char* Description;
    // Needed besides the description, because two types can share one text: "PIR Day Move" is
    // kfPIRManualOn on a multisensor key and kfPIRDayMove on a PIR sensor key.
    TKeyMacroFunctionType Type;
    // Does not always follow the function: "PIR Security" keeps kfgClockTimer, whereas "Aux
    // On/Off" has a group type of its own for the same stages.
    TKeyMicroFunctionGroupType Group;
  } const cases[] = {
      {clock, Plain, "Clock Timer", TKeyMacroFunctionType::kfClockTimer, kfgClockTimer},
      {clock, Auxiliary, "Aux On/Off", TKeyMacroFunctionType::kfAuxOnOff, kfgAuxOnOff},
      {clock, Multisensor, "PIR Security", TKeyMacroFunctionType::kfPIRSecurity, kfgClockTimer},
      {clock, PirSensor, "PIR Security", TKeyMacroFunctionType::kfPIRSecurity, kfgClockTimer},
      {dayMove, Plain, "<Custom>", TKeyMacroFunctionType::kfAdvanced, kfgUnused},
      {dayMove, Auxiliary, "<Custom>", TKeyMacroFunctionType::kfAdvanced, kfgUnused},
      {dayMove, Multisensor, "PIR Day Move", TKeyMacroFunctionType::kfPIRManualOn, kfgPIRDayMove},
      {dayMove, PirSensor, "PIR Day Move", TKeyMacroFunctionType::kfPIRDayMove, kfgPIRDayMove},
      {nightMove, Plain, "PIR Night Move", TKeyMacroFunctionType::kfPIRNightMove, kfgPIRNightMove},
      {nightMove, Multisensor, "PIR Night Move", TKeyMacroFunctionType::kfPIRAutoOn,
       kfgPIRNightMove},
      {nightMove, PirSensor, "PIR Night Move", TKeyMacroFunctionType::kfPIRNightMove,
       kfgPIRNightMove},
      {idle, Plain, "Unused", TKeyMacroFunctionType::kfUnused, kfgUnused},
      {idle, Auxiliary, "Unused", TKeyMacroFunctionType::kfUnused, kfgUnused},
      {idle, Multisensor, "Unused", TKeyMacroFunctionType::kfUnused, kfgUnused},
      {idle, PirSensor, "Unused", TKeyMacroFunctionType::kfUnused, kfgUnused},
      {noGroup, Plain, "<Custom>", TKeyMacroFunctionType::kfAdvanced, kfgUnused},
      {noGroup, PirSensor, "<Custom>", TKeyMacroFunctionType::kfAdvanced, kfgUnused},
      {{kmfIDLE, kmfMEMTOG2, kmfDNCYCLE, kmfENDRAMP},
       Plain,
       "Dimmer",
       TKeyMacroFunctionType::kfDimmer,
       kfgDimmer_Memory},
      {{kmfIDLE, kmfRETRIG, kmfOFFKEY, kmfIDLE},
       Plain,
       "Timer",
       TKeyMacroFunctionType::kfTimer,
       kfgTimer_ScnRetrigger},
      {{kmfONKEY, kmfIDLE, kmfIDLE, kmfIDLE},
       Multisensor,
       "On",
       TKeyMacroFunctionType::kfOn,
       kfgOn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Description) + ", " + KindNames[c.Kind] + " key");
    TOwned<TKeyMacroFunction> key = MakeKey(c.Kind);
    // Whatever the key showed before: a timer in its retrigger form.
    key->AssignTemplate(Template(TKeyMacroFunctionType::kfTimer));
    // The timer row expects kfgTimer_ScnRetrigger, so a group type left over from this line would
    // be caught even though the function is the same.
    key->SetGroupType(kfgTimer_Retrigger);
    ASSERT_TRUE(SetStages(key.get(), c.Stages));
    EXPECT_EQ(key->GetDescription(), c.Description);
    EXPECT_EQ(key->GetFunctionType(), c.Type);
    EXPECT_EQ(key->GetGroupType(), c.Group);
    EXPECT_EQ(key->GetDisplayText(), c.Description);
    // The stages stay as the unit has them.
    for (int stage = 0; stage < KeyPressStageCount; ++stage)
      EXPECT_EQ(key->GetMicroFunction(stage)->GetFunctionType(),
                c.Stages[static_cast<size_t>(stage)]);
  }
}

// Replacing the dimmer's first stage, "Idle", with "Start" gives stages that match no group. Both
// derivations then show "<Custom>" and leave the stages alone; they differ only in the group type.
TEST_F(KeyMacroFunctionTest, StagesOfNoGroupKeepTheGroupTypeOnlyWhenAsked) {
  Function->AssignTemplate(Template(TKeyMacroFunctionType::kfDimmer));
  {
    TLockHolder hold(Function->Lock);
    Function->SetMicroFunction(kpsShortPress, Micro(kmfSTART));
  }
  // Has to run before the plain derivation, which resets the group type to kfgUnused and would
  // leave nothing to keep.
  EXPECT_TRUE(Function->DeriveFunctionKeepGroup());
  EXPECT_EQ(Function->GetDescription(), "<Custom>");
  EXPECT_EQ(Function->GetGroupType(), kfgDimmer_Toggle);
  EXPECT_TRUE(Function->DeriveFunction());
  EXPECT_EQ(Function->GetDescription(), "<Custom>");
  EXPECT_EQ(Function->GetGroupType(), kfgUnused);
  EXPECT_EQ(StageTexts(Function.get()), (TTexts{"Start", "Toggle", "Downcycle", "End Ramp"}));
}

TEST_F(KeyMacroFunctionTest, AStageWithoutMicroFunctionDerivesNothing) {
  // A new key function has no micro functions yet, so both derivations report false and the
  // description stays empty.
  EXPECT_FALSE(Function->DeriveFunction());
  EXPECT_FALSE(Function->DeriveFunctionKeepGroup());
  EXPECT_EQ(Function->GetDescription(), "");
  Function->AssignTemplate(Template(TKeyMacroFunctionType::kfOn));
  // Set without the lock, so a derivation is due at once; with a stage missing it changes nothing,
  // and the key goes on showing "On".
  Function->SetMicroFunction(kpsLongPress, nullptr);
  EXPECT_FALSE(Function->DeriveFunction());
  EXPECT_EQ(Function->GetDescription(), "On");
  EXPECT_EQ(Function->GetLP(), nullptr);
}

// Function, group type and stages are kept in step whichever of them is set. A function brings the
// first group of its template, so the dimmer starts in its toggle form, and a group type brings
// its stages, from which the function shown follows.
TEST_F(KeyMacroFunctionTest, AChosenFunctionBringsItsFirstGroup) {
  Function->AssignTemplate(Template(TKeyMacroFunctionType::kfDimmer));
  EXPECT_EQ(Function->GetDescription(), "Dimmer");
  EXPECT_EQ(Function->GetFunctionType(), TKeyMacroFunctionType::kfDimmer);
  EXPECT_EQ(Function->GetPairFunctionType(), TKeyMacroFunctionType::kfUnused);
  EXPECT_EQ(Function->GetGroupType(), kfgDimmer_Toggle);
  EXPECT_EQ(StageTexts(Function.get()), (TTexts{"Idle", "Toggle", "Downcycle", "End Ramp"}));
  // The other form of the same function keeps the function.
  Function->SetGroupType(kfgDimmer_Memory);
  EXPECT_EQ(Function->GetDescription(), "Dimmer");
  EXPECT_EQ(Function->GetGroupType(), kfgDimmer_Memory);
  // The two dimmer forms differ in this stage: "Toggle" in the first, "Memory Toggle 2" here.
  EXPECT_EQ(Function->GetSR()->GetDescription(), "Memory Toggle 2");
  // A group of another function's stages shows that function, keeping the chosen group type.
  Function->SetGroupType(kfgOff);
  EXPECT_EQ(Function->GetDescription(), "Off");
  EXPECT_EQ(Function->GetPairFunctionType(), TKeyMacroFunctionType::kfOn);

  // A function type set on its own brings its template's first group; none stays as it is.
  Function->SetFunctionType(TKeyMacroFunctionType::kfOnUp);
  EXPECT_EQ(Function->GetGroupType(), kfgOnUp);
  EXPECT_EQ(StageTexts(Function.get()), (TTexts{"Idle", "Memory Toggle 2", "Up Key", "End Ramp"}));
  // Assigning no template does not clear the key; the type set before remains.
  Function->AssignTemplate(nullptr);
  EXPECT_EQ(Function->GetFunctionType(), TKeyMacroFunctionType::kfOnUp);
  // A group type without group stands for the unused group.
  Function->SetGroupType(kfgCustom);
  EXPECT_EQ(Function->GetGroupType(), kfgUnused);
  EXPECT_EQ(Function->GetDescription(), "Unused");
}

// While the lock is held, the stages change but the function shown does not.
TEST_F(KeyMacroFunctionTest, StagesSetUnderTheLockDeriveOnceAtTheEnd) {
  Function->AssignTemplate(Template(TKeyMacroFunctionType::kfOn));
  const TKeyStageTypes dimmer = {kmfIDLE, kmfTOGGLE, kmfDNCYCLE, kmfENDRAMP};
  Function->Lock.Lock();
  for (int stage = 0; stage < KeyPressStageCount; ++stage) {
    Function->SetMicroFunction(stage, Micro(dimmer[static_cast<size_t>(stage)]));
    EXPECT_EQ(Function->GetDescription(), "On") << stage;
  }
  Function->Lock.Unlock();
  EXPECT_FALSE(Function->Lock.IsLocked());
  // Releasing the lock derives nothing by itself. The group type is still that of "On" although
  // all four stages are already the dimmer's, so whoever takes the lock must call DeriveFunction
  // afterwards.
  EXPECT_EQ(Function->GetGroupType(), kfgOn);
  EXPECT_TRUE(Function->DeriveFunction());
  EXPECT_EQ(Function->GetDescription(), "Dimmer");
  EXPECT_EQ(Function->GetGroupType(), kfgDimmer_Toggle);

  // Without the lock every stage derives at once: idle for "On Key" leaves four idle stages.
  Function->AssignTemplate(Template(TKeyMacroFunctionType::kfOn));
  Function->SetMicroFunction(kpsShortPress, Micro(kmfIDLE));
  EXPECT_EQ(Function->GetDescription(), "Unused");

  // The lock counts nested holders.
  TLock lock;
  {
    // Two holders bring the count to 2. The inner one's end leaves 1, so the lock is still held,
    // and only the end of the outer one frees it.
    TLockHolder outer(lock);
    { TLockHolder inner(lock); }
    EXPECT_TRUE(lock.IsLocked());
  }
  EXPECT_FALSE(lock.IsLocked());
}

}  // namespace
