// The audio amplifier models: the remote recognised from its key codes and the built-in
// tables copied when a remote is chosen, the alternate applications offered, the live zone's
// limit and group block, and the exact type match.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UnitModelTest.h"
#include "installation/units/interface/TAudioAmplifierUnit.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// Gives each test a new amplifier with its code tables built, so that a test can enter codes,
// choose a remote or add applications and read the model's answer. The remote type, the sixteen
// key codes and the manufacturer code depend on each other, and several checks follow a change of
// one into the others.
class AudioAmplifierUnitTest : public ztest::UnitModelTest {
 protected:
  void SetUp() override {
    UnitModelTest::SetUp();
    Amplifier = dynamic_cast<TAudioAmplifierUnit*>(Make(UnitCodes::AudioAmplifier));
    // A fatal failure in SetUp keeps the test body from running, so the tests use the pointer
    // unchecked.
    ASSERT_NE(Amplifier, nullptr);
    Amplifier->BuildIRCodeTables();
  }
  // The application joins the network's own manager, which is where the tests look it up again by
  // number.
  TZarnApplication* AddApplication(int32_t number) {
    TZarnApplication* application = Network->Applications->CreateApplication();
    application->SetAddress(number);
    application->TagName->SetAsString("App " + std::to_string(number));
    return application;
  }
  void Enter(const audio::TKeyTable& codes) {
    for (int i = 0; i < audio::KeyCount; ++i)
      Amplifier->IRKeyCodes->CodeAt(i)->SetKeyCode(codes[i]);
  }

  TAudioAmplifierUnit* Amplifier = nullptr;
};

TEST_F(AudioAmplifierUnitTest, TheRemoteIsRecognisedOnceAllSixteenCodesAreItsOwn) {
  Amplifier->SetIRRemoteType(rtOther);
  Amplifier->IRManufacturerCode->SetValue(42);
  // After fifteen codes, at i = 14, the remote is still rtOther and the manufacturer code 42; the
  // sixteenth changes both at once, the manufacturer code going to 0.
  for (int i = 0; i < audio::KeyCount; ++i) {
    Amplifier->IRKeyCodes->CodeAt(i)->SetKeyCode(audio::AmplifierKeyCodes[i]);
    ASSERT_EQ(Amplifier->GetIRRemoteType(), i < 15 ? rtOther : rtAmpIRRemote) << i;
    ASSERT_EQ(Amplifier->IRManufacturerCode->GetValue(), i < 15 ? 42 : 0) << i;
  }
  Amplifier->IRManufacturerCode->SetValue(42);
  // One code that differs is enough to lose the remote; the manufacturer code set just before
  // stays.
  Amplifier->IRKeyCodes->CodeAt(3)->SetKeyCode(7);
  EXPECT_EQ(Amplifier->GetIRRemoteType(), rtOther);
  EXPECT_EQ(Amplifier->IRManufacturerCode->GetValue(), 42);
  EXPECT_EQ(Amplifier->IRKeyCodes->CodeAt(3)->KeyCodeStr->GetAsString(), "7");
}

TEST_F(AudioAmplifierUnitTest, ChoosingARemoteCopiesItsTableAndChoosingOtherKeepsTheCodes) {
  Amplifier->SetIRRemoteType(rtOther);
  Amplifier->IRManufacturerCode->SetValue(42);
  Amplifier->SetIRRemoteType(rtMarnit);
  for (int i = 0; i < audio::KeyCount; ++i) {
    TIRKeyCode* code = Amplifier->IRKeyCodes->CodeAt(i);
    ASSERT_EQ(code->GetKeyCode(), audio::MarnitKeyCodes[i]) << i;
    // A 255 in the table is shown as text, not as a number.
    ASSERT_EQ(code->KeyCodeStr->GetAsString(), audio::MarnitKeyCodes[i] == 255
                                                   ? "<Unused>"
                                                   : std::to_string(audio::MarnitKeyCodes[i]));
    ASSERT_EQ(code->KeyFunction->GetValue(), i);
  }
  EXPECT_EQ(Amplifier->GetIRRemoteType(), rtMarnit);
  EXPECT_EQ(Amplifier->IRManufacturerCode->GetValue(), 0);
  EXPECT_EQ(Amplifier->IRKeyCodes->CodeAt(rkfBalanceRight)->KeyCodeStr->GetAsString(), "<Unused>");

  Amplifier->SetIRRemoteType(rtOther);
  // 161 is the first code of the table copied before: rtOther brings no table of its own.
  EXPECT_EQ(Amplifier->IRKeyCodes->CodeAt(0)->GetKeyCode(), 161);
  EXPECT_EQ(Amplifier->IRRemoteType->GetAsString(), "<Other>");
}

TEST_F(AudioAmplifierUnitTest, OnlyApplicationsThatCanCarryTheAmplifierAreOffered) {
  for (int32_t number : {56, 100, 136, 255}) AddApplication(number);
  // Starts with the application the rebuild leaves out, so that the choice has to move, here to
  // 255.
  Amplifier->AlternateApplication->SetObject(Network->Applications->Find(100));
  Amplifier->RebuildAlternateApplications();
  std::vector<int32_t> offered;
  for (int i = 0; i < Amplifier->Applications->GetCount(); ++i)
    offered.push_back(Amplifier->Applications->ApplicationAt(i)->GetNumber());
  // Listed by name.
  std::sort(offered.begin(), offered.end());
  // By name "App 136" comes before "App 56", so the numbers are sorted before they are compared.
  EXPECT_EQ(offered, (std::vector<int32_t>{56, 136, 255}));
  EXPECT_EQ(Amplifier->GetAlternateApplication(), Network->Applications->Find(255));
  // An alternate application still offered stays.
  Amplifier->AlternateApplication->SetObject(Network->Applications->Find(136));
  Amplifier->RebuildAlternateApplications();
  EXPECT_EQ(Amplifier->GetAlternateApplication(), Network->Applications->Find(136));
}

TEST_F(AudioAmplifierUnitTest, TheLiveZoneIsAtMost23AndPicksItsBlockOfGroups) {
  Amplifier->SetActiveZoneNumber(30);
  EXPECT_EQ(Amplifier->ActiveZoneNumber->GetValue(), 23);
  Amplifier->SetActiveZoneNumber(-3);
  EXPECT_EQ(Amplifier->GetActiveZoneNumber(), 0);
  // The base is eight times the zone, so the highest zone, 23, starts at 184.
  for (auto [zone, base] : {std::pair{0, 0}, {7, 56}, {8, 64}, {15, 120}, {17, 136}, {23, 184}}) {
    Amplifier->SetActiveZoneNumber(zone);
    EXPECT_EQ(Amplifier->ZoneGroupBase(), base) << zone;
  }
}

TEST_F(AudioAmplifierUnitTest, EachModelIsTheSameTypeOnlyAsItsOwnCode) {
  auto* second = dynamic_cast<TAudioAmplifierUnitModel2*>(Make(UnitCodes::AudioAmplifierPlus));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Amplifier->VariantFlag());
  EXPECT_FALSE(second->VariantFlag());
  EXPECT_TRUE(Amplifier->IsSameUnitType(Make(UnitCodes::AudioAmplifier)));
  EXPECT_FALSE(Amplifier->IsSameUnitType(second));
  // Asked both ways, so that neither model passes for the other.
  EXPECT_FALSE(second->IsSameUnitType(Amplifier));
  EXPECT_EQ(Amplifier->GetVersion2Caption(), "Vesk Firmware Version");
}

}  // namespace
