// The wireless key unit and its 99 model classes: collections sized for the unit's
// parameters, the application choice lists, the learn flags, the extra-long press, paired
// remotes (also against the simulator), the unit's XML, and the registrations that pick the
// model class by code and firmware.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AssertionMessage.h"
#include "GatewayModelTest.h"
#include "UnitModelTest.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/units/wireless/Kel_TWirelessRemote10.h"
#include "installation/units/wireless/TSorrelModels.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoUnitCatalog.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using ztest::AssertionOf;

namespace {

using TTexts = std::vector<std::string>;
using TNumbers = std::vector<int32_t>;

// The numbers come back sorted, so a comparison tests which applications a list holds and not the
// order it holds them in.
TNumbers ApplicationNumbers(TZarnReferenceApplicationManager* list) {
  TNumbers numbers;
  for (int i = 0; i < list->GetCount(); ++i) numbers.push_back(list->ApplicationAt(i)->GetNumber());
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Every code of the wireless key units with the family it belongs to.
std::vector<std::string> AllSorrelCodes() {
  // A braced list in a range-for has to deduce one pointer type, so the tables are grouped by
  // length: ten codes are used from each table in this loop and two from each in the next.
  // Together they give the 34 codes that the registration test counts.
  std::vector<std::string> codes;
  for (const auto* list : {&UnitCodes::SorrelOctaCodes, &UnitCodes::SorrelHexaCodes,
                           &UnitCodes::SorrelHexaPlusRemoteCodes})
    codes.insert(codes.end(), list->begin(), list->end());
  for (const auto* list : {&UnitCodes::SorrelDuoCodes, &UnitCodes::SorrelDuoPlusRemoteCodes})
    codes.insert(codes.end(), list->begin(), list->end());
  return codes;
}

// The fixture's helpers work on the network and workspace that the base class supplies. They hand
// out plain pointers, which the tests compare for identity.
class WirelessInputUnitTest : public ztest::UnitModelTest {
 protected:
  // The default firmware is the lowest of the newest tier. It has to be at least that, because the
  // codes with a paired plus remote are registered from 1.4.92 on only. The check is an EXPECT,
  // since gtest's ASSERT macros can't be used in a function that returns a value.
  TZarnWirelessInputUnit* MakeInput(const std::string& code,
                                    const std::string& firmware = "1.4.92") {
    auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Make(code, firmware));
    EXPECT_NE(unit, nullptr) << code;
    return unit;
  }
  // Looks the number up before making anything, so repeated calls with one number return the same
  // object. The tests rely on this when they compare an application pointer with a fresh
  // Application(56).
  TZarnApplication* Application(int32_t number) {
    if (TZarnApplication* found = Network->Applications->Find(number)) return found;
    TZarnApplication* made = Network->Applications->CreateApplication();
    made->SetAddress(number);
    return made;
  }
  // Occupies an address with a generic unit. It serves to fill the address range and to stand
  // among the remotes as a unit that must not be collected.
  TZarnUnit* UnitAt(int32_t address) {
    auto* unit = New<TZarnUnitGeneric>(Ws.get());
    Network->Units->Add(unit);
    unit->SetAddress(address);
    return unit;
  }
};

// Keys and blocks are 16 for each model, whatever its own counts say: a two-key model with
// BlockCount() 8 still gets 16 of both. Channels and key sets, in contrast, follow the model's own
// counts.
TEST_F(WirelessInputUnitTest, EveryModelHoldsSixteenKeysAndBlocksAfterResizing) {
  for (const std::string& code : AllSorrelCodes()) {
    SCOPED_TRACE(code);
    TZarnWirelessInputUnit* unit = MakeInput(code);
    unit->ResizeCollections();
    EXPECT_EQ(unit->InputKeys->GetCount(), 16);
    EXPECT_EQ(unit->InputBlocks->GetCount(), 16);
    EXPECT_EQ(unit->Channels->GetCount(), unit->ChannelCount());
    EXPECT_EQ(unit->KeySets->GetCount(), unit->KeySetCount());
  }
}

TEST_F(WirelessInputUnitTest, EachApplicationListLeavesOutTheOtherListsChoice) {
  // 202 and 203 exist in the network only to be absent from both lists below. 255 is the entry
  // that stays in both, whatever the other list has chosen.
  for (int32_t number : {56, 202, 203, 255, 136}) Application(number);
  TZarnWirelessInputUnit* unit = MakeInput(UnitCodes::SorrelOctaCodes[0]);
  unit->SetApplication(Application(56));
  unit->SetApplication2(Application(136));
  unit->RebuildApplicationLists();
  // 136 is missing here because it is the second choice, and 56 is missing from the second list
  // because it is the first choice. Rebuilding leaves both choices as they were set.
  EXPECT_EQ(ApplicationNumbers(unit->Applications1), (TNumbers{56, 255}));
  EXPECT_EQ(ApplicationNumbers(unit->Applications2), (TNumbers{136, 255}));
  EXPECT_EQ(unit->GetApplication(), Application(56));
  EXPECT_EQ(unit->GetApplication2(), Application(136));

  // Without a second choice, 136 becomes available to the first list again. The rebuild also
  // replaces the null with application 255, so after it the second application is not null. 56
  // stays reserved for the first list.
  unit->SetApplication2(nullptr);
  unit->RebuildApplicationLists();
  EXPECT_EQ(ApplicationNumbers(unit->Applications1), (TNumbers{56, 136, 255}));
  EXPECT_EQ(ApplicationNumbers(unit->Applications2), (TNumbers{136, 255}));
  EXPECT_EQ(unit->GetApplication(), Application(56));
  EXPECT_EQ(unit->GetApplication2(), Application(255));
  // The argument true selects the second application, so this must agree with GetApplication2().
  EXPECT_EQ(unit->ApplicationOf(true), Application(255));
}

TEST_F(WirelessInputUnitTest, LearnFlagsStayConsistent) {
  TZarnWirelessInputUnit* unit = MakeInput(UnitCodes::SorrelOctaCodes[0]);
  // Switching on master mode has to switch on learning itself, since neither special mode may be
  // on while learning is not allowed.
  unit->SetLearnMasterMode(true);
  EXPECT_TRUE(unit->GetLearnAllowed());
  unit->SetLearnNetworkAllowed(true);
  // The reverse direction of the same rule: forbidding learning clears both dependent flags, so
  // none of them is left on alone.
  unit->SetLearnAllowed(false);
  EXPECT_FALSE(unit->GetLearnMasterMode());
  EXPECT_FALSE(unit->GetLearnNetworkAllowed());
  // Allowing network learning brings back the general permission but not master mode. The two
  // dependent flags don't pull each other along.
  unit->SetLearnNetworkAllowed(true);
  EXPECT_TRUE(unit->GetLearnAllowed());
  EXPECT_FALSE(unit->GetLearnMasterMode());
  int learned = 0;
  // Counts a call only if it names this very unit and its own LearnedFlag attribute; the
  // comparison adds 1 or 0. The check below accepts more than one call, so the number of
  // notifications per change is not fixed by this test.
  unit->OnLearnedFlagChanged = [&](TZarnWirelessInputUnit* sender, TKeshAttribute* attribute) {
    learned += sender == unit && attribute == unit->LearnedFlag;
  };
  unit->SetLearnedFlag(true);
  EXPECT_GE(learned, 1);
}

TEST_F(WirelessInputUnitTest, ExtraLongPressCountsSixtyOneStepsASecond) {
  TZarnWirelessInputUnit* unit = MakeInput(UnitCodes::SorrelOctaCodes[0]);
  TEnumeratedTypeAttribute* press = unit->KeyExtraLongPressDuration;
  // A parameter is divided by 61 and rounded down, then held between 5 and 10 seconds. 365 is one
  // short of 6 * 61 = 366 and still reads as 5; 609 is one short of 610 and reads as 9. Zero and
  // negative values end at 5 seconds, and 671, which would be 11 seconds, ends at 10.
  const struct {
    int32_t Value;
    TExtraLongPressSecSetting Setting;
  } read[] = {{0, es5Seconds},    {-61, es5Seconds},  {365, es5Seconds},
              {366, es6Seconds},  {426, es6Seconds},  {609, es9Seconds},
              {610, es10Seconds}, {671, es10Seconds}, {100000, es10Seconds}};
  for (const auto& c : read) {
    ExtraLongPressFromParameter(press, c.Value);
    EXPECT_EQ(press->GetValue(), c.Setting) << c.Value;
  }
  // Writing goes the other way by multiplication: 7 * 61 = 427 and 10 * 61 = 610. Both results lie
  // on the lower edge of their step, so reading them back gives the same setting.
  press->SetValue(es7Seconds);
  EXPECT_EQ(ExtraLongPressToParameter(press), 427);
  press->SetValue(es10Seconds);
  EXPECT_EQ(ExtraLongPressToParameter(press), 610);
  EXPECT_EQ(press->GetAsString(), "10 seconds");
}

// The search takes the lowest gap and not the address after the highest used one: with 100, 101
// and 103 occupied the answer is 102. When everything from 100 to 255 is taken it returns 0, which
// callers must treat as "no address".
TEST_F(WirelessInputUnitTest, RemotesTakeTheFirstFreeAddressFromOneHundred) {
  TZarnWirelessInputUnit* unit = MakeInput(UnitCodes::SorrelOctaCodes[0]);
  EXPECT_EQ(unit->FirstFreeRemoteAddress(), 100);
  UnitAt(100);
  UnitAt(101);
  UnitAt(103);
  EXPECT_EQ(unit->FirstFreeRemoteAddress(), 102);
  // Fills the rest of the range up to 255. 103 is passed over because a unit already has it, and a
  // second unit there would be a duplicate address.
  for (int32_t address = 102; address <= 255; ++address)
    if (address != 103) UnitAt(address);
  EXPECT_EQ(unit->FirstFreeRemoteAddress(), 0);
  // No address left: no remote, and nothing added.
  const int before = Network->Units->GetCount();
  // Running out of addresses is reported by a null return, and the network's unit count shows that
  // no half-made remote is left behind.
  EXPECT_EQ(unit->CreatePairedRemote(), nullptr);
  EXPECT_EQ(Network->Units->GetCount(), before);
}

// The variable names run against the creation order: "second" is made before "first", and the
// result must follow the network's list, not the kind of remote. The generic unit at address 30
// lies between them and must not be collected.
TEST_F(WirelessInputUnitTest, RemotesAreCollectedFromTheNetworkInListOrder) {
  TZarnWirelessInputUnit* unit = MakeInput(UnitCodes::SorrelOctaCodes[0]);
  TZarnUnit* second = Make(UnitCodes::RemoteTenKeyPlus);
  UnitAt(30);
  TZarnUnit* first = Make(UnitCodes::RemoteTenKey);
  // One remote is already in the collection before the rebuild. The count of two below shows that
  // the rebuild doesn't enter it a second time.
  unit->Remotes->Add(second);
  unit->RebuildRemotes();
  ASSERT_EQ(unit->Remotes->GetCount(), 2);
  EXPECT_EQ(unit->Remotes->RemoteAt(0), second);
  EXPECT_EQ(unit->Remotes->RemoteAt(1), first);
}

TEST_F(WirelessInputUnitTest, KeySetSelectorChoicesLeaveOutLevelZero) {
  TZarnWirelessInputUnit* unit = MakeInput(UnitCodes::SorrelOctaCodes[0]);
  auto* group = dynamic_cast<TZarnGroup*>(Application(56)->Groups->AddNew());
  // The group gets three levels, one of them zero. The three choices expected below are therefore
  // the "<Unused>" entry plus 10 and 20, not the three levels.
  for (int32_t value : {0, 10, 20}) group->Levels->CreateLevel()->SetValue(value);
  unit->SetKeySetControlGroup(group);
  TKeshObjectReferenceCollection* choices = unit->KeySetControlGroupLevelsNoZero;
  ASSERT_EQ(choices->GetCount(), 3);
  EXPECT_EQ(choices->GetItem(0)->GetDisplayText(), "<Unused>");
  EXPECT_EQ(dynamic_cast<TLevel*>(choices->GetItem(1))->GetValue(), 10);
  EXPECT_EQ(dynamic_cast<TLevel*>(choices->GetItem(2))->GetValue(), 20);
  // Setting the group refreshes the choices at once, in the same collection object, so the pointer
  // taken earlier stays usable. Without a group only the "<Unused>" entry remains.
  unit->SetKeySetControlGroup(nullptr);
  EXPECT_EQ(choices->GetCount(), 1);
}

TEST_F(WirelessInputUnitTest, TheUnitsXmlCarriesItsPartsButNoIndicators) {
  // Code index 3 is the four-key model with two dimmer channels, since the two-key model takes
  // indexes 0 and 1 and the four-key single dimmer index 2. The test needs it for ChannelAt(1) and
  // for the four key sets counted below.
  TZarnWirelessInputUnit* unit = MakeInput(UnitCodes::SorrelHexaCodes[3]);
  // The collections have to be sized before the lines below reach into them by index.
  unit->ResizeCollections();
  unit->Channels->ChannelAt(1)->SetOutputType(wotLatchingRelay);
  unit->InputBlocks->BlockAt(4)->SetMemory1(42);
  TWirelessInputKey* key = unit->InputKeys->KeyAt(2);
  key->SetTemplate(
      SorrelMacroFunctionFactory()->FindByFunctionType(TSorrelMacroFunctionType::kfOn));
  key->SetKeyEnabled(true);
  // The indicator gets a mode other than the one a loaded key reports, imAlwaysOff. Otherwise the
  // test couldn't tell a mode left out of the XML from one that was written and read back.
  key->GetIndicator()->SetIndicatorMode(imLinkedToOutput);
  unit->KeySets->KeySetAt(1)->AssociatedKeys->Add(key);
  unit->GetSceneDirector()->Scenes->AddNew();
  unit->KeyExtraLongPressDuration->SetValue(es8Seconds);
  const std::string xml = unit->GetXML();
  // Enumerated values appear in the XML by identifier and not by number, so renaming an enumerator
  // changes the text that is written.
  EXPECT_THAT(xml, HasSubstr("wotLatchingRelay"));
  EXPECT_THAT(xml, HasSubstr("es8Seconds"));
  EXPECT_THAT(xml, HasSubstr("ketExclusiveRelease"));
  EXPECT_THAT(xml, Not(HasSubstr("IndicatorMode")));
  EXPECT_THAT(xml, Not(HasSubstr("imLinkedToOutput")));

  // The copy has the same code but isn't resized here. The counts are checked with ASSERT before
  // the indexed reads that follow, which would be meaningless on short collections.
  TZarnWirelessInputUnit* copy = MakeInput(UnitCodes::SorrelHexaCodes[3]);
  copy->LoadFromXMLText(xml);
  ASSERT_EQ(copy->InputKeys->GetCount(), 16);
  ASSERT_EQ(copy->InputBlocks->GetCount(), 16);
  ASSERT_EQ(copy->Channels->GetCount(), 2);
  ASSERT_EQ(copy->KeySets->GetCount(), 4);
  EXPECT_EQ(copy->Channels->ChannelAt(1)->GetOutputType(), wotLatchingRelay);
  EXPECT_EQ(copy->InputBlocks->BlockAt(4)->GetMemory1(), 42);
  EXPECT_EQ(copy->InputKeys->KeyAt(2)->GetJPEvent()->GetCommand(), key->GetJPEvent()->GetCommand());
  EXPECT_TRUE(copy->InputKeys->KeyAt(2)->GetKeyEnabled());
  // The mode set on the source key did not travel with the XML, so the copy's indicator has its
  // default.
  EXPECT_EQ(copy->InputKeys->KeyAt(2)->GetIndicator()->GetIndicatorMode(), imAlwaysOff);
  EXPECT_EQ(copy->KeyExtraLongPressDuration->GetValue(), es8Seconds);
  EXPECT_EQ(copy->GetSceneDirector()->Scenes->GetCount(), 1);
  // Writing the copy again must give the same text. Whatever is in the XML but lost or altered on
  // loading shows up here, even if none of the checks above looks at it.
  EXPECT_EQ(copy->GetXML(), xml);
}

// --- models and registrations

TTexts Registrations() {
  // Each row reads "code class min..max". Rows stay in the factory's own order, which the next
  // test compares as well, and registrations for classes outside the wireless input family are
  // filtered out.
  TTexts rows;
  for (TUnitTypeRegistration* registration : *UnitTypeFactory())
    if (registration->UnitClass->InheritsFrom(TZarnWirelessInputUnit::StaticClass()))
      rows.push_back(registration->TypeName + " " + registration->UnitClass->ClassName() + " " +
                     registration->MinFirmware + ".." + registration->MaxFirmware);
  return rows;
}

TEST(WirelessInputRegistrationTest, ModulesRegisterTheirBlocksInOrder) {
  struct TSize {
    std::string Keys;
    bool Dual;
  };
  // Builds the rows one registration block should add. Codes are consumed by size first and by
  // variant second, so for the octa family index 0 is the two-key single dimmer, 1 the two-key
  // single relay, 2 the four-key single dimmer and 3 the four-key dual dimmer.
  auto block = [](TTexts& rows, const std::string& family, const std::vector<TSize>& sizes,
                  const auto& codes, const std::string& tier, const std::string& range) {
    // The index starts again at zero in each call, because the tiers of a family share the same
    // codes and differ only in class and firmware range.
    size_t code = 0;
    for (const TSize& size : sizes) {
      const std::string base = "TSorrel" + family + size.Keys + "Key";
      std::vector<std::string> variants = {"SingleDimmer", "SingleRelay"};
      // The order of the variants decides which code each one gets. Putting both dimmers before
      // both relays here is part of the expected result, not a matter of taste.
      if (size.Dual) variants = {"SingleDimmer", "DualDimmer", "SingleRelay", "DualRelay"};
      for (const std::string& variant : variants)
        rows.push_back(std::string(codes[code++]) + " " + base + variant + tier + " " + range);
    }
  };
  // The three ranges follow each other without a gap or an overlap, so a firmware version from
  // 0.8.0 to 9 belongs to one tier.
  const std::string noKeySets = "0.8.0..1.4.49", noSceneToggle = "1.4.50..1.4.91",
                    full = "1.4.92..9";
  const std::vector<TSize> octa = {{"2", false}, {"4", true}, {"8", true}};
  const std::vector<TSize> hexa = {{"2", false}, {"4", true}, {"6", true}};
  const std::vector<TSize> duo = {{"2", false}};
  TTexts expected;
  // All tuples in the braced list must have the same type, which the octa and hexa entries do. The
  // duo family is expected afterwards in separate calls, and that also matches the order of
  // registration.
  for (const auto& [family, sizes, codes] :
       {std::tuple{"Octa", octa, UnitCodes::SorrelOctaCodes},
        std::tuple{"Hexa", hexa, UnitCodes::SorrelHexaCodes}}) {
    block(expected, family, sizes, codes, "NoKeySets", noKeySets);
    block(expected, family, sizes, codes, "NoSceneToggle", noSceneToggle);
    block(expected, family, sizes, codes, "", full);
  }
  block(expected, "Duo", duo, UnitCodes::SorrelDuoCodes, "NoKeySets", noKeySets);
  block(expected, "Duo", duo, UnitCodes::SorrelDuoCodes, "NoSceneToggle", noSceneToggle);
  block(expected, "Duo", duo, UnitCodes::SorrelDuoCodes, "", full);
  // Models that pair with a plus remote are expected for the newest range only, with codes of
  // their own. They come after the three ordinary families.
  block(expected, "Hexa", hexa, UnitCodes::SorrelHexaPlusRemoteCodes, "PlusRemote", full);
  block(expected, "Duo", duo, UnitCodes::SorrelDuoPlusRemoteCodes, "PlusRemote", full);
  const TTexts rows = Registrations();
  EXPECT_EQ(rows, expected);
  // Octa and hexa give 10 codes in 3 tiers each, which is 60, duo gives 2 in 3 tiers, which is 6,
  // and the plus-remote blocks add 10 and 2.
  EXPECT_EQ(rows.size(), 78u);
  std::set<std::string> codes;
  // A code is the text before the first blank of its row. The set merges the tiers, so 10 + 10 + 2
  // + 10 + 2 codes remain.
  for (const std::string& row : rows) codes.insert(row.substr(0, row.find(' ')));
  EXPECT_EQ(codes.size(), 34u);
}

TEST_F(WirelessInputUnitTest, FirmwarePicksTheTierOfTheCode) {
  const struct {
    std::string Code, Firmware, ClassName;
  } cases[] = {
      {UnitCodes::SorrelOctaCodes[3], "1.4.49", "TSorrelOcta4KeyDualDimmerNoKeySets"},
      {UnitCodes::SorrelOctaCodes[3], "1.4.50", "TSorrelOcta4KeyDualDimmerNoSceneToggle"},
      {UnitCodes::SorrelOctaCodes[3], "1.4.91", "TSorrelOcta4KeyDualDimmerNoSceneToggle"},
      {UnitCodes::SorrelOctaCodes[3], "1.4.92", "TSorrelOcta4KeyDualDimmer"},
      {UnitCodes::SorrelDuoCodes[1], "0.8.0", "TSorrelDuo2KeySingleRelayNoKeySets"},
      {UnitCodes::SorrelDuoCodes[1], "9", "TSorrelDuo2KeySingleRelay"},
      {UnitCodes::SorrelDuoCodes[1], "0.7.9", "TZarnUnitGeneric"},
      {UnitCodes::SorrelHexaPlusRemoteCodes[6], "1.4.92", "TSorrelHexa6KeySingleDimmerPlusRemote"},
      {UnitCodes::SorrelHexaPlusRemoteCodes[6], "1.4.91", "TZarnUnitGeneric"},
  };
  for (const auto& c : cases) {
    // These units are not added to the network, so each pass holds its own in a TOwned.
    TOwned<TZarnUnit> unit(UnitTypeFactory()->CreateUnitIn(Ws.get(), c.Code, c.Firmware));
    EXPECT_EQ(unit->ClassName(), c.ClassName) << c.Code << " " << c.Firmware;
  }
}

// A model class made by name for the table below.
struct TModelClass {
  // Holds the class name as written in the source, against which the unit's ClassName() is
  // compared.
  std::string Name;
  std::function<TZarnWirelessInputUnit*(TKeshWorkSpace*)> Make;
};

// #T turns the type into its name, so the name and the class made in a row can't drift apart. The
// other row macros paste the full class name first and pass the finished token on, which is why #T
// yields the complete name.
#define MODEL(T)                                                                  \
  TModelClass {                                                                   \
#T, [](TKeshWorkSpace * ws) -> TZarnWirelessInputUnit* { return New<T>(ws); } \
  }
// Three rows for one tier: the model's base class, its single dimmer and its single relay. With
// TSorrelDuo2Key and NoKeySets the first is TSorrelDuo2KeyNoKeySets and the second
// TSorrelDuo2KeySingleDimmerNoKeySets.
#define TIER_ROWS(B, Tier) MODEL(B##Tier), MODEL(B##SingleDimmer##Tier), MODEL(B##SingleRelay##Tier)
// The empty second argument is intended: pasting nothing leaves the bare name, which is how the
// newest tier is spelled. This makes nine rows per model.
#define SINGLE_ROWS(B) TIER_ROWS(B, ), TIER_ROWS(B, NoSceneToggle), TIER_ROWS(B, NoKeySets)
// Adds the six dual classes, two for each of the three tiers, to the nine single ones, so a model
// with dual variants has 15 rows.
#define DUAL_ROWS(B)                                                                            \
  SINGLE_ROWS(B), MODEL(B##DualDimmer), MODEL(B##DualRelay), MODEL(B##DualDimmerNoSceneToggle), \
      MODEL(B##DualRelayNoSceneToggle), MODEL(B##DualDimmerNoKeySets),                          \
      MODEL(B##DualRelayNoKeySets)

// Three models with 9 rows, four with 15 and the 12 plus-remote classes make 99. That is 21 more
// than the registrations, because the base classes without an output variant are listed too. The
// vector is built once, on the first call.
const std::vector<TModelClass>& AllModelClasses() {
  static const std::vector<TModelClass> classes = {
      SINGLE_ROWS(TSorrelOcta2Key),
      DUAL_ROWS(TSorrelOcta4Key),
      DUAL_ROWS(TSorrelOcta8Key),
      SINGLE_ROWS(TSorrelHexa2Key),
      DUAL_ROWS(TSorrelHexa4Key),
      DUAL_ROWS(TSorrelHexa6Key),
      SINGLE_ROWS(TSorrelDuo2Key),
      MODEL(TSorrelHexa2KeySingleDimmerPlusRemote),
      MODEL(TSorrelHexa2KeySingleRelayPlusRemote),
      MODEL(TSorrelHexa4KeySingleDimmerPlusRemote),
      MODEL(TSorrelHexa4KeyDualDimmerPlusRemote),
      MODEL(TSorrelHexa4KeySingleRelayPlusRemote),
      MODEL(TSorrelHexa4KeyDualRelayPlusRemote),
      MODEL(TSorrelHexa6KeySingleDimmerPlusRemote),
      MODEL(TSorrelHexa6KeyDualDimmerPlusRemote),
      MODEL(TSorrelHexa6KeySingleRelayPlusRemote),
      MODEL(TSorrelHexa6KeyDualRelayPlusRemote),
      MODEL(TSorrelDuo2KeySingleDimmerPlusRemote),
      MODEL(TSorrelDuo2KeySingleRelayPlusRemote),
  };
  return classes;
}

bool Has(const std::string& name, const std::string& part) {
  return name.find(part) != std::string::npos;
}

// What each class must answer follows from its name alone, by the naming scheme.
TEST_F(WirelessInputUnitTest, EveryModelClassAnswersWhatItsNameSays) {
  const auto& classes = AllModelClasses();
  std::set<std::string> names;
  for (const TModelClass& model : classes) {
    SCOPED_TRACE(model.Name);
    // insert() reports false for a name already present, so a row entered twice fails here and is
    // not just lost from the final count.
    EXPECT_TRUE(names.insert(model.Name).second);
    TOwned<TZarnWirelessInputUnit> unit(model.Make(Ws.get()));
    EXPECT_EQ(unit->ClassName(), model.Name);
    // Cuts the name behind its first "Key": TSorrelOcta4KeyDualDimmerNoKeySets becomes
    // TSorrelOcta4Key. find() stops at the first match, so the later "Key" in NoKeySets does no
    // harm.
    const std::string base = model.Name.substr(0, model.Name.find("Key") + 3);
    // The character before "Key" is the key count, here '4' - '0' = 4. This reads a single digit,
    // so a model with ten or more keys would need another way.
    const int keys = base[base.size() - 4] - '0';
    EXPECT_EQ(unit->GetName(), base);
    EXPECT_EQ(unit->KeyCount(), keys);
    EXPECT_EQ(unit->IndicatorCount(), keys);
    EXPECT_EQ(unit->BlockCount(), 8);
    EXPECT_EQ(unit->ChannelCount(), Has(model.Name, "Dual") ? 2 : 1);
    // Models with up to four keys have four key sets and larger ones have two. That keeps keys
    // times sets within the 16 keys of the unit: 4 * 4 and 8 * 2 both reach 16, while 6 * 2 is 12.
    EXPECT_EQ(unit->KeySetCount(), keys <= 4 ? 4 : 2);
    const bool noKeySets = Has(model.Name, "NoKeySets");
    const bool lowerTier = noKeySets || Has(model.Name, "NoSceneToggle");
    // A feature set switches key sets off even in classes that offer them, so both settings are
    // tried on each class.
    for (bool featureSet : {false, true}) {
      unit->HasFeatureSet = featureSet;
      EXPECT_EQ(unit->KeySetsEnabled(), !noKeySets && !featureSet) << featureSet;
    }
    EXPECT_EQ(unit->MacroSubsetName(), lowerTier ? "KAV_NOSCENETOGGLE" : "KAV");
    EXPECT_EQ(unit->SupportsRepeatTransmission(), !lowerTier);
    EXPECT_EQ(unit->PairsWithPlusRemote(), Has(model.Name, "PlusRemote"));
  }
  EXPECT_EQ(names.size(), 99u);
  // The common base class by itself reports zero for each of the four counts, but it already
  // answers with the full macro subset. The lower tiers are the ones that deviate.
  TOwned<TZarnWirelessInputUnit> plain = MakeOwned<TZarnWirelessInputUnit>(Ws.get());
  EXPECT_EQ(plain->KeyCount() + plain->BlockCount() + plain->ChannelCount() + plain->KeySetCount(),
            0);
  EXPECT_EQ(plain->MacroSubsetName(), "KAV");
  EXPECT_TRUE(plain->IsWirelessInputUnit());
}

TEST_F(WirelessInputUnitTest, KeySetsStartAtMultiplesOfTheKeyCount) {
  // Four keys and four key sets, so the sets start at 0, 4, 8 and 12. Offset 2 lies inside a set
  // and 16 is past the last one; both give null.
  TZarnWirelessInputUnit* four = MakeInput(UnitCodes::SorrelOctaCodes[2]);
  four->ResizeCollections();
  EXPECT_EQ(four->KeySetAtKeyOffset(2), nullptr);
  EXPECT_EQ(four->KeySetAtKeyOffset(12), four->KeySets->KeySetAt(3));
  EXPECT_EQ(four->KeySetAtKeyOffset(16), nullptr);
  TZarnWirelessInputUnit* two = MakeInput(UnitCodes::SorrelDuoCodes[0]);
  two->ResizeCollections();
  TZarnWirelessInputUnit* six = MakeInput(UnitCodes::SorrelHexaCodes[6]);
  six->ResizeCollections();
  EXPECT_EQ(six->KeySetCount(), 2);
  for (TZarnWirelessInputUnit* unit : {two, six}) {
    SCOPED_TRACE(unit->ClassName());
    // Goes from set to offset and back, so the two lookups must be inverse to each other. The
    // two-key unit gives 0, 2, 4, 6 and the six-key unit 0, 6.
    TNumbers offsets;
    for (int i = 0; i < unit->KeySets->GetCount(); ++i) {
      offsets.push_back(unit->KeyOffsetOfKeySet(unit->KeySets->KeySetAt(i)));
      EXPECT_EQ(unit->KeySetAtKeyOffset(offsets.back()), unit->KeySets->KeySetAt(i));
    }
    EXPECT_EQ(offsets, unit == two ? (TNumbers{0, 2, 4, 6}) : (TNumbers{0, 6}));
  }
  // A key set belonging to another unit yields 0 and no assertion. The result is the same as for
  // the unit's own first set, so 0 alone doesn't prove that the set belongs to the unit.
  EXPECT_EQ(four->KeyOffsetOfKeySet(six->KeySets->KeySetAt(1)), 0);
  // Forces a third set onto a six-key model, which supports two. Asking for the offset of index 2
  // must then fail an assertion; only the start of its message is compared.
  six->KeySets->SetCount(3);
  EXPECT_THAT(AssertionOf([&] { six->KeyOffsetOfKeySet(six->KeySets->KeySetAt(2)); }),
              StartsWith("Unsupported key set index 2 "));
}

// --- a paired remote made against the simulator

// The remotes' own agent belongs to the wireless agents; a plain unit agent saves them here.
class PairedRemoteTest : public ztest::GatewayModelTest {
 protected:
  // Address 40 is below the range from 100 on in which remotes get their addresses, so the unit
  // itself doesn't influence the address expected for its remote.
  TZarnWirelessInputUnit* AddInputUnit() {
    auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(
        UnitTypeFactory()->CreateUnitIn(Ws.get(), UnitCodes::SorrelHexaCodes[0], "1.4.92"));
    Main->Units->Add(unit);
    unit->SetAddress(40);
    return unit;
  }
  // Pairing looks for the remote's unit code in the installation's catalogue and takes the
  // catalogue number from the entry it finds, so a test has to enter the type before it creates a
  // remote.
  TUnitType* CatalogueType(const std::string& code, const std::string& number) {
    TQaldoUnitCatalog* catalog = InstallationOf(Main)->GetUnitCatalog();
    auto* type = dynamic_cast<TUnitType*>(catalog->Units->AddNew());
    type->UnitCode->SetAsString(code);
    type->CatalogNumber->SetAsString(number);
    return type;
  }
};

TEST_F(PairedRemoteTest, ThePairedRemoteIsSavedAndThenTheProject) {
  TZarnWirelessInputUnit* unit = AddInputUnit();
  CatalogueType(UnitCodes::RemoteTenKey, "5410RC");
  // The result is dropped on purpose: it takes away what was sent while the test was set up, so
  // the later call shows the commands of the pairing alone.
  Sent();
  TZarnRemoteControl* remote = unit->CreatePairedRemote();
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->ClassName(), "TWirelessRemote10");
  EXPECT_EQ(remote->GetTagName(), "Remote 01");
  EXPECT_EQ(remote->GetUnitName(), "REMOTE");
  EXPECT_EQ(remote->State->GetAsString(), "New");
  EXPECT_EQ(remote->CatalogNumber->GetAsString(), "5410RC");
  EXPECT_EQ(remote->GetSerialNumber(), "");
  EXPECT_EQ(remote->GetAddress(), 100);
  EXPECT_EQ(remote->GetUnitAddress(), 100);
  EXPECT_EQ(Main->Units->FindByAddress(100), remote);
  // The remote is saved into the database first, then the project.
  const TTexts sent = Sent();
  // An ASSERT, because front() and back() must not be called on an empty vector.
  ASSERT_FALSE(sent.empty());
  EXPECT_THAT(sent.front(), StartsWith("DBAdd "));
  EXPECT_THAT(sent, Contains(HasSubstr("/UnitName REMOTE")));
  EXPECT_THAT(sent, Contains(HasSubstr("/Address 100")));
  EXPECT_THAT(sent, Contains(HasSubstr("/TagName Remote 01")));
  EXPECT_EQ(sent.back(), "project save HOME");
}

// The catalogue gets no entry for the remote here. The creation then returns null before it has
// any effect: the unit count stays the same and not one command goes out, not even the saving of
// the project.
TEST_F(PairedRemoteTest, ARemoteMissingFromTheCatalogueIsNotAdded) {
  TZarnWirelessInputUnit* unit = AddInputUnit();
  const int before = Main->Units->GetCount();
  Sent();
  EXPECT_EQ(unit->CreatePairedRemote(), nullptr);
  EXPECT_EQ(Main->Units->GetCount(), before);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace

#undef DUAL_ROWS
#undef SINGLE_ROWS
#undef TIER_ROWS
#undef MODEL
