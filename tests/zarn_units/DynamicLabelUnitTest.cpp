// The labelling key units: the three models and their answers, blocks on the secondary
// application from firmware 2.0.00 on, the scene of 40 commands, and the sachets the label
// tools gather: one per flavour shown, its source the key's group, its scene's trigger level
// or the control group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputBusFixture.h"
#include "installation/units/input/TZarnDynamicLabelInputUnit.h"
#include "qaldo/QaldoUnitCodes.h"

using namespace ztest;

namespace {

// Works on units in memory, without a server. A test adds units, sets up their keys with SetKey,
// calls CollectLabelFlavours and compares SachetLines with the labels expected. SetUp has to put
// English into the network's languages first, because a key gives no sachet for a language the
// network does not have.
class DynamicLabelUnitTest : public InputBusTest {
 protected:
  void SetUp() override {
    InputBusTest::SetUp();
    // A failed ASSERT in the base's SetUp only returns from that function, so without this check
    // the code below would go on with an unfinished network.
    if (HasFatalFailure()) return;
    English = LanguageTypeFactory()->FindByIdentifier(1);
    ASSERT_NE(English, nullptr);
    Network->LanguageTypes->Add(English);
    Sachets = MakeOwned<TGroupLanguageFlavourSachetCollection>(
        nullptr, "GroupLanguageFlavourSachetCollection");
    Sachets->SetOwnerObject(Network);
  }
  // The default firmware 2.0.00 is the first with blocks on the secondary application. Returns
  // null after reporting a wrong model, so callers assert on the result before using it.
  TZarnDynamicLabelInputUnit* AddLabelUnit(const std::string& code = UnitCodes::DynamicLabelKey8A,
                                           const std::string& firmware = "2.0.00") {
    auto* unit = dynamic_cast<TZarnDynamicLabelInputUnit*>(AddUnit(code, firmware));
    EXPECT_NE(unit, nullptr) << code;
    if (!unit) return nullptr;
    unit->SetFirmwareVersion(firmware);
    unit->SetApplication(Lighting);
    return unit;
  }
  TZarnGroup* LightingGroup(int number, const std::string& name) {
    TZarnGroup* group = Lighting->Groups->GetGroupByNumber(number, true);
    group->TagName->SetAsString(name);
    return group;
  }
  // Language 1 is the identifier English was looked up by in SetUp, so
  // CollectLabelFlavours(English, ...) finds the tag.
  static void AddTextTag(TGroupTagLbxCollection* tags, int32_t flavour, const std::string& text) {
    TGroupTagLbx* tag = tags->AddTag();
    tag->SetLanguageID(1);
    tag->SetFlavourID(flavour);
    tag->SetTagType("TEXT");
    tag->SetTagValue(text);
  }
  static void SetKey(TInputKey* key, TKeyMacroFunctionType function, TZarnGroup* group,
                     int flavour) {
    key->SetFunction(function);
    // Scene and scene-modify keys pass no group, because their label comes from the trigger level
    // or the control group. The key's primary group is then left alone.
    if (group) key->SetPrimaryGroup(group);
    key->GetExtension()->SetLabelFlavourNumber(flavour);
  }
  // Per sachet: the label text, the flavour number and the key's position.
  std::vector<std::string> SachetLines() {
    // Positions are counted from 0 and shown from 1, so KeyAt(2) appears as "key 3". The lines
    // keep the collection's order, which lets the tests check that too.
    std::vector<std::string> lines;
    for (int i = 0; i < Sachets->GetCount(); ++i) {
      TGroupLanguageFlavourSachet* sachet = Sachets->GetItem(i);
      TGroupLanguageFlavour* flavour = sachet->GetFlavour();
      lines.push_back(flavour->GetLanguageTag()->GetTagValue() + " " +
                      std::to_string(flavour->GetFlavour()) + " key " +
                      std::to_string(sachet->GetInputKey()->Position() + 1));
    }
    return lines;
  }

  TLanguageType* English = nullptr;
  // Collects over several CollectLabelFlavours calls within a test, which is how the tests see
  // that a repeated flavour is not added again. gtest makes a new fixture object for each test, so
  // nothing carries over between them.
  TOwned<TGroupLanguageFlavourSachetCollection> Sachets;
};

TEST_F(DynamicLabelUnitTest, ThreeEightKeyModelsAnswerAsLabellingUnits) {
  using namespace UnitCodes;
  const std::pair<const char*, const char*> models[] = {
      {DynamicLabelKey8A, "TDynamicLabelKeyUnit8A"},
      {DynamicLabelKey8B, "TDynamicLabelKeyUnit8B"},
      {DynamicLabelKey8C, "TDynamicLabelKeyUnit8C"}};
  std::vector<TZarnDynamicLabelInputUnit*> units;
  for (const auto& [code, name] : models) {
    SCOPED_TRACE(code);
    // Learning does not wait for a firmware version.
    TZarnDynamicLabelInputUnit* unit = AddLabelUnit(code, "0.1");
    // Stops before the unit is stored, so the comparisons after the loop do not work on a null
    // entry.
    ASSERT_NE(unit, nullptr);
    units.push_back(unit);
    EXPECT_EQ(unit->ClassName(), name);
    EXPECT_EQ(unit->GetName(), name);
    EXPECT_EQ(unit->InputKeys->GetCount(), 8);
    EXPECT_EQ(unit->Blocks->GetCount(), 8);
    EXPECT_TRUE(unit->SupportsLearn());
    EXPECT_FALSE(unit->HasInfraredBank());
    EXPECT_FALSE(unit->UsesIndicatorBlockNumber());
    EXPECT_TRUE(unit->UsesKeyBlockNumber());
    EXPECT_EQ(unit->SubsetFamilyKey(), "LBX");
    EXPECT_EQ(unit->SecondSubsetFamilyKey(), "LBX_S");
    EXPECT_FALSE(unit->IsStandard());
    EXPECT_TRUE(unit->IsDynamicLabel());
    EXPECT_EQ(unit->GetVersion2Caption(), "LCDM Version");
    EXPECT_EQ(unit->GetSceneManager()->BucketMaximumSceneCommands->GetValue(), 40);
  }
  // The three codes count as one model, whichever of them is asked. A unit of another range does
  // not match, and null is a permitted argument that gives false.
  EXPECT_TRUE(units[0]->IsSameModelAs(units[2]));
  EXPECT_TRUE(units[2]->IsSameModelAs(units[1]));
  TZarnUnit* switchRange = AddUnit(StandardKey8, "1.5.03");
  EXPECT_FALSE(units[0]->IsSameModelAs(switchRange));
  EXPECT_FALSE(units[0]->IsSameModelAs(nullptr));
}

TEST_F(DynamicLabelUnitTest, BlocksMayUseTheSecondaryApplicationFromFirmwareTwoOn) {
  // The rows sit on both sides of the limit: 1.9.99 is just below it, and "2.0" without its last
  // part counts the same as 2.0.00.
  const std::pair<const char*, bool> rows[] = {
      {"1.9.99", false}, {"2.0.00", true}, {"2.0", true}, {"2.10", true}, {"0.9", false}};
  for (const auto& [firmware, second] : rows) {
    SCOPED_TRACE(firmware);
    TZarnDynamicLabelInputUnit* unit = AddLabelUnit(UnitCodes::DynamicLabelKey8B, firmware);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->SupportsSecondApplicationBlocks(), second);
  }
}

TEST_F(DynamicLabelUnitTest, OneSceneMayHoldEveryCommandOfTheUnitMemory) {
  TZarnDynamicLabelInputUnit* unit = AddLabelUnit();
  ASSERT_NE(unit, nullptr);
  // The standard unit is the yardstick: its limit is 10 commands a scene, where the labelling
  // unit's is 40.
  auto* switchRange = dynamic_cast<TZarnTevInputUnit*>(AddUnit(UnitCodes::StandardKey8, "1.5.03"));
  ASSERT_NE(switchRange, nullptr);
  EXPECT_EQ(switchRange->GetSceneManager()->BucketMaximumSceneCommands->GetValue(), 10);
  TTevScene* scene = unit->Scenes->AddScene();
  // A single scene takes all 40 commands, the most the manager allows for one.
  for (int i = 0; i < 40; ++i) scene->Commands->AddCommand();
  EXPECT_EQ(unit->GetSceneManager()->MaxCommandsPerScene(), 40);
  // The fixed slots hold ten commands whatever one scene may hold: this one is packed.
  EXPECT_FALSE(unit->ScenesFitFixedSlots());
}

TEST_F(DynamicLabelUnitTest, EachFlavourShownGivesOneSachetForItsFirstKey) {
  TZarnDynamicLabelInputUnit* unit = AddLabelUnit();
  ASSERT_NE(unit, nullptr);
  TZarnGroup* hall = LightingGroup(10, "Hall");
  // The tag's text is in capitals and the group's name is not, so the result shows where a label
  // came from: "HALL" from the existing tag, "Hall" from the group's name.
  AddTextTag(hall->TagsLbx, 1, "HALL");
  TZarnGroup* porch = LightingGroup(11, "Porch");
  SetKey(unit->KeyAt(0), TKeyMacroFunctionType::kfOnOff, hall, 1);
  // The same group and flavour as key 0, so it adds no sachet, and the one there stays with key 1
  // as counted from 1.
  SetKey(unit->KeyAt(1), TKeyMacroFunctionType::kfOnOff, hall, 1);
  // Flavour 3 of the hall has no label yet: it is made with the group's name.
  SetKey(unit->KeyAt(2), TKeyMacroFunctionType::kfOnOff, hall, 3);
  SetKey(unit->KeyAt(3), TKeyMacroFunctionType::kfOnOff, porch, 2);

  unit->CollectLabelFlavours(English, Sachets.get());
  // Four keys give three sachets in key order. The porch has no tags at all, so its flavour 2 is
  // made from the group's name just like flavour 3 of the hall.
  EXPECT_EQ(SachetLines(),
            (std::vector<std::string>{"HALL 1 key 1", "Hall 3 key 3", "Porch 2 key 4"}));
  TGroupLanguageFlavour* made = Sachets->GetItem(1)->GetFlavour();
  EXPECT_EQ(made->GetLanguageTag()->GetTagType(), ttText);
  EXPECT_EQ(made->GetGroupLanguage()->GetOwnerGroupOrLevel(), hall);
  EXPECT_EQ(Sachets->GetItem(0)->GetZarnUnit(), unit);
  // The lookup has to return the very sachet that holds this flavour object.
  EXPECT_EQ(Sachets->FindByFlavour(made), Sachets->GetItem(1));

  // A second unit showing the same flavours adds nothing; flavour 3 is not made twice.
  TZarnDynamicLabelInputUnit* other = AddLabelUnit(UnitCodes::DynamicLabelKey8C);
  ASSERT_NE(other, nullptr);
  SetKey(other->KeyAt(5), TKeyMacroFunctionType::kfOnOff, hall, 3);
  other->CollectLabelFlavours(English, Sachets.get());
  // Still three: the hall's flavour 3 is already in the collection through the first unit's third
  // key.
  EXPECT_EQ(Sachets->GetCount(), 3);
  // Two flavours, the tagged 1 and the made 3. A count of 3 would mean the second unit had made
  // flavour 3 again.
  EXPECT_EQ(hall->Languages->FindByLanguageType(English)->Flavours->GetCount(), 2);
}

TEST_F(DynamicLabelUnitTest, SceneKeysShowTheirTriggerLevelAndSceneModifyKeysTheControlGroup) {
  TZarnDynamicLabelInputUnit* unit = AddLabelUnit();
  ASSERT_NE(unit, nullptr);
  TZarnGroup* control = TriggerControl->Groups->GetGroupByNumber(7, true);
  control->TagName->SetAsString("Moods");
  // The level belongs to the control group, and 0x5A is the same trigger level the agent tests
  // read for a scene key.
  TLevel* evening = control->Levels->GetLevel(0x5A, true, true);
  evening->TagName->SetAsString("Evening");
  SetKey(unit->KeyAt(0), TKeyMacroFunctionType::kfScene, nullptr, 2);
  SetKey(unit->KeyAt(1), TKeyMacroFunctionType::kfSceneModify, nullptr, 1);
  unit->KeyAt(0)->GetExtension()->SetSceneTriggerLevel(evening);

  // Without a control group the scene-modify key has nothing to show.
  unit->CollectLabelFlavours(English, Sachets.get());
  // The scene key needs only its trigger level and is labelled even though the unit has no control
  // group yet.
  EXPECT_EQ(SachetLines(), (std::vector<std::string>{"Evening 2 key 1"}));

  unit->SetControlAppGroup(control);
  // Set again after the control group, so the key has its level whatever the change of group did
  // to it.
  unit->KeyAt(0)->GetExtension()->SetSceneTriggerLevel(evening);
  unit->CollectLabelFlavours(English, Sachets.get());
  // The second run adds only the control group's label, and the evening's is not repeated.
  EXPECT_EQ(SachetLines(), (std::vector<std::string>{"Evening 2 key 1", "Moods 1 key 2"}));
  // The label of a scene key belongs to the trigger level itself and not to the group the level is
  // in.
  EXPECT_EQ(Sachets->GetItem(0)->GetFlavour()->GetGroupLanguage()->GetOwnerGroupOrLevel(), evening);
}

TEST_F(DynamicLabelUnitTest, KeysWithoutALabelInTheLanguageAreSkipped) {
  TZarnDynamicLabelInputUnit* unit = AddLabelUnit();
  ASSERT_NE(unit, nullptr);
  // This key has a group and a flavour, so it would give a sachet if the language were one of the
  // network's.
  SetKey(unit->KeyAt(0), TKeyMacroFunctionType::kfOnOff, LightingGroup(10, "Hall"), 1);
  // A language the network does not label in, and a scene key without its trigger level.
  unit->CollectLabelFlavours(LanguageTypeFactory()->FindByIdentifier(202), Sachets.get());
  EXPECT_EQ(Sachets->GetCount(), 0);
  // With the list empty not even English counts as a language of the network, so the first key
  // gives nothing here either.
  Network->LanguageTypes->Clear();
  SetKey(unit->KeyAt(1), TKeyMacroFunctionType::kfScene, nullptr, 1);
  unit->CollectLabelFlavours(English, Sachets.get());
  EXPECT_EQ(Sachets->GetCount(), 0);
}

}  // namespace
