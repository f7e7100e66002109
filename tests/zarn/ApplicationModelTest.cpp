// Applications, groups and levels: numbering with group and level 255 reserved, the names and
// saves of numbered objects made on demand, the standard application table, the target level's
// delayed save, and the merge of another network's applications.
#include <memory>
#include <string>
#include <vector>

#include "ZarnTestSupport.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnTimer.h"
#include "kel_common/Kel_BusValues.h"
#include "platform/Clock.h"
#include "qaldo/QaldoExceptions.h"
#include "support/ExpectFailure.h"

using namespace ztest;

namespace {

// Adds nothing to ModelTest. A test calls BuildTree first, then works on the network, the Lighting
// application, its Kitchen group and the Dim level, and reads in RequestLog what was asked of the
// gateway.
class ApplicationModelTest : public ModelTest {};

TEST_F(ApplicationModelTest, GroupsAndLevelsAreNumberedBelowTheReserved255) {
  BuildTree();
  TZarnGroupManager* groups = Lighting->Groups;
  Kitchen->SetAddress(0);
  groups->CreateGroup()->SetAddress(1);
  groups->CreateGroup()->SetAddress(255);
  // With 0, 1 and 255 taken, 2 is the lowest free number, and the count leaves out 255: two of
  // three groups.
  EXPECT_EQ(groups->FirstFreeNumber(), 2);
  EXPECT_EQ(groups->CountWithoutUnused(), 2);
  for (int32_t number = 2; number <= 254; ++number) groups->CreateGroup()->SetAddress(number);
  EXPECT_EQ(groups->FirstFreeNumber(), -1);

  // The only level sits at 3, so 0 is free until Dim moves there.
  EXPECT_EQ(Kitchen->Levels->FirstFreeValue(), 0);
  Dim->SetAddress(0);
  EXPECT_EQ(Kitchen->Levels->FirstFreeValue(), 1);
  for (int32_t value = 1; value <= 254; ++value) Kitchen->Levels->CreateLevel()->SetAddress(value);
  // No level 255 was made, yet none is offered: the search ends at 254 and answers -1.
  EXPECT_EQ(Kitchen->Levels->FirstFreeValue(), -1);
}

TEST_F(ApplicationModelTest, NumberedObjectsMadeOnDemandAreNamedAndSaved) {
  BuildTree();
  // The second argument asks for the group to be made when it is missing; number 255 gets the
  // reserved name instead of "Group 255".
  TZarnGroup* unused = Lighting->Groups->GetGroup(255, true);
  EXPECT_EQ(unused->GetTagName(), "<Unused>");
  TZarnGroup* eight = Lighting->Groups->GetGroup(8, true);
  EXPECT_EQ(eight->GetTagName(), "Group 8");
  EXPECT_EQ(Lighting->Groups->GetGroup(8, true), eight);
  EXPECT_EQ(Lighting->Groups->GetGroup(9, false), nullptr);
  // Two groups were made, so there are two saves. The repeated request for 8 and the lookup of 9
  // without making it add none.
  EXPECT_EQ(RequestLog, (std::vector<std::string>{"TZarnGroup save GroupSave UseServerObject",
                                                  "TZarnGroup save GroupSave UseServerObject"}));

  RequestLog.clear();
  // The third argument chooses the wording of the name: "Action Selector 4" here, "Level 5" in the
  // next call.
  EXPECT_EQ(Kitchen->Levels->GetLevel(4, true, true)->GetTagName(), "Action Selector 4");
  TLevel* five = Kitchen->Levels->GetLevel(5, true, false);
  EXPECT_EQ(five->GetTagName(), "Level 5");
  EXPECT_EQ(five->GetValue(), 5);
  // A new level is saved together with a save of the whole project, whereas a new group above was
  // saved alone.
  EXPECT_EQ(RequestLog, (std::vector<std::string>{"TLevel save", "TProject save ProjectSave",
                                                  "TLevel save", "TProject save ProjectSave"}));

  RequestLog.clear();
  EXPECT_EQ(Network->GetApplication(202)->GetTagName(), "Trigger Control");
  // An application number without a standard name is named by the number itself.
  EXPECT_EQ(Network->GetApplication(57)->GetTagName(), "57");
  EXPECT_EQ(Network->GetUnusedApplication()->GetTagName(), "<Unused>");
  EXPECT_EQ(Network->GetLightingApplication(), Lighting);
  // Three applications were made and requested a save each; Lighting already existed and adds
  // nothing.
  EXPECT_EQ(RequestLog.size(), 3u);
  // Numbers from 256 up are refused even when nothing would be made.
  try {
    Network->Applications->GetApplication(300, false);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message.find("Attempt to create an Application at address 300. Addresses greater "
                             "than 255 are invalid"),
              std::string::npos);
  }
}

// A number the gateway's database gives an object reaches a reader only once it passed its
// check: a level's value or a network's number that is no number, or none the bus can carry,
// raises its refusal by name wherever it is read (the level row, a network's path), whichever
// of a network's number and address the gateway sent first; a save writes it back as written.
TEST_F(ApplicationModelTest, ANumberTheDatabaseGivesIsReadOnlyOnceItPassedItsCheck) {
  BuildTree();
  const std::string byte = "the unit holds a number from 0 to 255";
  const struct {
    std::string Value, Refusal;
  } levels[] = {{"5x", "Level Value read as \"5x\": no number the unit can hold"},
                {"300", "Level Value read as \"300\": " + byte},
                {"-1", "Level Value read as \"-1\": " + byte},
                {"12", ""}};
  // Each pass loads the group afresh, and the single level found afterwards shows that the load
  // replaces the earlier levels. The last row, "12", is the one that is accepted.
  for (const auto& c : levels) {
    SCOPED_TRACE(c.Value);
    Kitchen->SetAsXML(ConvertNetworkItemXML("<Group><Address>7</Address><Level Value=\"" + c.Value +
                                            "\"><Address>3</Address></Level></Group>"));
    ASSERT_EQ(Kitchen->Levels->GetCount(), 1);
    TLevel* level = Kitchen->Levels->LevelAt(0);
    // The text stays readable as it was written, even when reading it as a number is refused.
    EXPECT_EQ(level->Value->GetAsString(), c.Value);
    if (c.Refusal.empty()) {
      EXPECT_EQ(level->GetValue(), 12);
      continue;
    }
    // The typed getter and the variant form must refuse alike, so that neither way lets an
    // unchecked number through.
    ExpectFailure<EQaldoUnitParameterFormatError>([&] { level->GetValue(); }, c.Refusal);
    ExpectFailure<EQaldoUnitParameterFormatError>([&] { level->Value->GetAsVariant(); }, c.Refusal);
  }

  const std::string noNumber = "Network Number read as \"abc\": no network number";
  const std::string beyond = "Network Number read as \"300\": a network is numbered from 0 to 255";
  // Each bad number comes once after and once before a valid address, since reading one element
  // must not hide the fault in the other.
  const struct {
    std::string Xml, Refusal;
  } networks[] = {
      {"<Network><NetworkNumber>abc</NetworkNumber><Address>254</Address></Network>", noNumber},
      {"<Network><Address>254</Address><NetworkNumber>abc</NetworkNumber></Network>", noNumber},
      {"<Network><NetworkNumber>300</NetworkNumber><Address>254</Address></Network>", beyond},
      {"<Network><Address>254</Address><NetworkNumber>300</NetworkNumber></Network>", beyond}};
  for (const auto& c : networks) {
    SCOPED_TRACE(c.Xml);
    // A valid number is set first, so a load that quietly kept the old value would show.
    Network->SetNetworkNumber(254);
    Network->SetAsXML(ConvertNetworkXML(c.Xml));
    ExpectFailure<EQaldoUnitParameterFormatError>([&] { Network->GetNetworkNumber(); }, c.Refusal);
    ExpectFailure<EQaldoUnitParameterFormatError>([&] { Network->GetQualifiedAddress(); },
                                                  c.Refusal);
    // 254 is both the earlier number and the address in the XML; neither may take the place of the
    // refused text.
    EXPECT_NE(Network->NetworkNumber->GetAsString(), "254");
  }
}

TEST_F(ApplicationModelTest, StandardApplicationsGiveNamesNounsAndFlags) {
  TStandardZarnApplications* table = StandardZarnApplications();
  EXPECT_EQ(table->ApplicationName(255), "<Unused>");
  EXPECT_EQ(table->ApplicationName(56), "Lighting");
  EXPECT_EQ(table->ApplicationName(57), "57");
  EXPECT_EQ(table->GroupsNoun(202), "Trigger Groups");
  // Number 100 has no entry of its own and gets the general noun; further down it also counts as
  // having levels.
  EXPECT_EQ(table->GroupsNoun(100), "Groups");
  EXPECT_EQ(table->LevelNoun(203), "Value");
  EXPECT_EQ(table->LevelsNoun(202), "Action Selectors");
  EXPECT_FALSE(table->HasLevels(224));
  EXPECT_TRUE(table->HasLevels(100));

  BuildTree();
  // Being a group application does not depend on being standard: 57 is one as well, although it
  // has no entry in the table.
  for (int32_t number : {56, 202, 203, 136, 57})
    EXPECT_TRUE(Network->GetApplication(number)->IsGroupApplication()) << number;
  for (int32_t number : {255, 224, 223, 208})
    EXPECT_FALSE(Network->GetApplication(number)->IsGroupApplication()) << number;
  EXPECT_FALSE(Lighting->IsNonStandard());
  EXPECT_TRUE(Network->GetApplication(57)->IsNonStandard());
  // An application made by asking for it starts without groups, unlike those from
  // CreateStandardApplications, which also get group 255.
  EXPECT_EQ(Network->GetTriggerControlApplication()->Groups->GetCount(), 0);
  EXPECT_EQ(Kitchen->Levels->GetLevelNoun(), "Level");

  // Bus value texts of the lists.
  EXPECT_EQ(FormatBusValue(127, true), "127 (50%)");
  EXPECT_EQ(FormatBusValue(128, true), "128");
  EXPECT_EQ(FormatBusValue(5, false), "005");
  EXPECT_EQ(Dim->GetAddressAndTag(), "003 Dim");

  // The application log: pending entries past the end are none.
  EXPECT_EQ(Lighting->Log->Limit, 2000);
  // The index equals the count, one past the last entry, and the answer is null instead of an
  // error.
  EXPECT_EQ(Lighting->Log->GetPendingEntry(Lighting->Log->PendingEntryCount()), nullptr);
}

TEST_F(ApplicationModelTest, NumbersTextsAndKindsFollowTheirRules) {
  BuildTree();
  // Only the part after the slash is the group's number, so "56/7" gives 7. An empty address reads
  // as the reserved 255.
  Kitchen->Address->SetAsString("56/7");
  EXPECT_EQ(Kitchen->GetNumberText(), "7");
  Kitchen->Address->SetAsString("");
  EXPECT_EQ(Kitchen->GetNumberText(), "255");
  Kitchen->Address->SetAsString("42");
  EXPECT_EQ(Kitchen->GetNumberText(), "42");

  // 0 and 255 have kinds of their own and 2 to 254 share kind 3. 1 falls into kind 0, together
  // with 300, which lies beyond the range.
  for (auto [value, kind] :
       std::vector<std::pair<int, int>>{{0, 2}, {1, 0}, {2, 3}, {254, 3}, {255, 1}, {300, 0}}) {
    Dim->SetValue(value);
    EXPECT_EQ(Dim->GetValueKind(), kind) << value;
  }
  // The rows probe the edges: 15 and 16 differ, 48 and 95 agree, and 100 and 202 fall back to the
  // category of 16.
  for (auto [number, category] : std::vector<std::pair<int, int>>{{1, 0},
                                                                  {15, 0},
                                                                  {16, 1},
                                                                  {48, 2},
                                                                  {95, 2},
                                                                  {112, 3},
                                                                  {136, 3},
                                                                  {56, 2},
                                                                  {100, 1},
                                                                  {202, 1}})
    EXPECT_EQ(ClassifyApplicationNumber(number), category) << number;
}

TEST_F(ApplicationModelTest, StandardApplicationsAreMadeOnceWithTheirUnusedGroups) {
  BuildTree();
  // This name gives way to the standard one when the standard applications are made.
  Lighting->TagName->SetAsString("net_a56");
  Network->CreateStandardApplications();
  std::vector<int32_t> numbers;
  for (int i = 0; i < Network->Applications->GetCount(); ++i) {
    TZarnApplication* application = Network->Applications->ApplicationAt(i);
    numbers.push_back(application->GetNumber());
    // The lookup passes false, so that the check cannot itself make the group it looks for.
    EXPECT_NE(application->Groups->GetGroup(255, false), nullptr) << application->GetNumber();
  }
  // The existing application keeps its place and the new ones follow in the order they are made,
  // not by number.
  EXPECT_EQ(numbers, (std::vector<int32_t>{56, 224, 202, 203, 136, 255}));
  EXPECT_EQ(Lighting->GetTagName(), "Lighting");
  EXPECT_EQ(Network->Applications->CountWithoutUnused(), 5);
  EXPECT_EQ(RequestLog.back(), "TProject save ProjectSave");
  // Done again, nothing is made, renamed or saved.
  RequestLog.clear();
  Network->CreateStandardApplications();
  EXPECT_EQ(RequestLog, std::vector<std::string>());
}

// Objects are matched by number: their application 56 meets Lighting, their group 7 meets Kitchen
// and their level 3 meets Dim, while group 9 has no counterpart.
TEST_F(ApplicationModelTest, ImportedApplicationsMergeTheirGroupsAndLevels) {
  BuildTree();
  TZarnNetwork* other = Project->Networks->CreateNetwork(253);
  TZarnApplication* theirs = other->Applications->CreateApplication();
  theirs->SetAddress(56);
  TZarnGroup* same = theirs->Groups->CreateGroup();
  same->SetAddress(7);
  same->TagName->SetAsString("Kitchen");
  TLevel* bright = same->Levels->CreateLevel();
  bright->SetAddress(3);
  bright->TagName->SetAsString("Bright");
  TZarnGroup* hall = theirs->Groups->CreateGroup();
  hall->SetAddress(9);
  hall->TagName->SetAsString("Hall");
  // Drops whatever building the other network logged, so that the comparison below sees the import
  // alone.
  RequestLog.clear();
  Network->ImportApplications(other);
  // The existing level object is renamed in place, so the Dim pointer stays valid.
  EXPECT_EQ(Dim->GetTagName(), "Bright");
  EXPECT_EQ(Lighting->Groups->GetGroup(9, false)->GetTagName(), "Hall");
  // The kitchen keeps its name and is not saved; the level and the new hall are.
  EXPECT_EQ(RequestLog, (std::vector<std::string>{"TLevel save EmptyVerb",
                                                  "TZarnGroup save GroupSave UseServerObject",
                                                  "TZarnGroup save EmptyVerb"}));
}

// The interval is 100 and runs from the first change. Set at 1000, the save is due at 1100, and
// the second change at 1050 does not move it.
TEST_F(ApplicationModelTest, TheTargetLevelIsSavedOnceAShortWhileAfterTheFirstChange) {
  BuildTree();
  plat::TFakeClock clock(1000);
  plat::TScopedClock scope(clock);
  TTargetLevel* target = Kitchen->GetTargetLevel();
  target->SetValue(100);
  clock.Advance(50);
  EXPECT_EQ(CheckZarnTimers(), 0);
  target->SetValue(120);  // within the interval: no restart
  EXPECT_EQ(ZarnTimerWait(), 50u);
  // Clock time is now 1099, one unit short of the due time, so no timer ticks yet.
  clock.Advance(49);
  EXPECT_EQ(CheckZarnTimers(), 0);
  EXPECT_TRUE(RequestLog.empty());
  clock.Advance(1);
  EXPECT_EQ(CheckZarnTimers(), 1);
  // One save, and nothing more asked of the gateway.
  EXPECT_EQ(RequestLog, (std::vector<std::string>{"TZarnGroup save GroupTargetLevelSave"}));
  // The one save happens after both changes, when the level already holds the later value, 120.
  EXPECT_EQ(target->GetValue(), 120);
  clock.Advance(500);
  EXPECT_EQ(CheckZarnTimers(), 0);  // stopped by its tick
  EXPECT_EQ(ZarnTimerWait(), NoZarnTimerDue);

  // The same value again counts as a change; group 255 never saves its target level.
  target->SetValue(120);
  clock.Advance(100);
  EXPECT_EQ(CheckZarnTimers(), 1);
  TZarnGroup* unused = Lighting->Groups->GetGroup(255, true);
  // Making group 255 on demand is itself logged as a save, so the log is cleared before the check
  // that its target level causes none.
  RequestLog.clear();
  unused->GetTargetLevel()->SetValue(10);
  clock.Advance(1000);
  EXPECT_EQ(CheckZarnTimers(), 0);
  EXPECT_TRUE(RequestLog.empty());
}

// A group's display and levels are made when first used: they belong to the group as they did,
// the display is written with the group, and a level reached through an expression is the one
// the group answers.
TEST_F(ApplicationModelTest, AGroupsDisplayAndLevelsMadeOnFirstUseBelongToIt) {
  BuildTree();
  // Nothing has used the display yet; writing the group is enough to make it, and its empty form
  // is part of the text.
  EXPECT_NE(Kitchen->GetXML().find("<Display>\r\n<ZarnGroupDisplay>\r\n<Property></Property>\r\n"
                                   "</ZarnGroupDisplay>\r\n</Display>"),
            std::string::npos);
  // The path goes through the level to its value attribute. Writing 77 there must show in the
  // getter's level, or the expression would have reached a second object.
  auto* value = dynamic_cast<TIntegerAttribute*>(Kitchen->FindElement("CurrentLevel->Value"));
  ASSERT_NE(value, nullptr);
  value->SetValue(77);
  EXPECT_EQ(Kitchen->GetCurrentLevel()->GetValue(), 77);
  // Current and cached level are separate objects, so the cached one still holds 0.
  EXPECT_EQ(Kitchen->GetCachedLevel()->GetValue(), 0);
  // Called by name, in any case, a level is the one its getter answers.
  auto* target = dynamic_cast<TObjectAttribute*>(Kitchen->PropertyCall("targetLEVEL"));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetObject(), Kitchen->GetTargetLevel());
  for (TLevel* level : std::vector<TLevel*>{Kitchen->GetCachedLevel(), Kitchen->GetCurrentLevel(),
                                            Kitchen->GetTargetLevel()}) {
    EXPECT_EQ(level->GetGroup(), Kitchen);
    EXPECT_EQ(level->TCustomKeshObject::GetWorkSpace(), Kitchen->TCustomKeshObject::GetWorkSpace());
  }
  // Neither making these levels nor writing the current level's value asks the gateway for
  // anything.
  EXPECT_TRUE(RequestLog.empty());
}

// Timers tick in the order they were last enabled; a freed one leaves the others in place.
TEST(ZarnTimer, TicksInTheOrderTimersWereLastEnabled) {
  plat::TFakeClock clock(0);
  plat::TScopedClock scope(clock);
  std::vector<std::string> ticks;
  // Timers are made disabled with an interval of 10. The handler keeps a reference to the tick
  // list and a pointer to the name, which is a literal and outlives it.
  auto timer = [&](const char* name) {
    auto made = std::make_unique<TZarnTimer>(10);
    made->OnTimer = [&ticks, name](TZarnTimer*) { ticks.push_back(name); };
    return made;
  };
  auto a = timer("a"), b = timer("b"), c = timer("c"), d = timer("d");
  c->SetEnabled(true);
  a->SetEnabled(true);
  b->SetEnabled(true);
  d->SetEnabled(true);
  // Switching a off and on again moves it to the end: c, a, b, d becomes c, b, d, a. With b freed,
  // c, d, a remain.
  a->SetEnabled(false);
  a->SetEnabled(true);
  b.reset();
  clock.Advance(10);
  // The check returns how many timers ticked, here the three that are left.
  EXPECT_EQ(CheckZarnTimers(), 3);
  EXPECT_EQ(ticks, (std::vector<std::string>{"c", "d", "a"}));
}

TEST_F(ApplicationModelTest, ATargetLevelFreedWhileItsTimerRunsNeverTicks) {
  BuildTree();
  plat::TFakeClock clock(0);
  plat::TScopedClock scope(clock);
  Kitchen->GetTargetLevel()->SetValue(10);
  // Deleting the group frees its target level and the running timer with it. Kitchen dangles from
  // here on and must not be used again.
  Lighting->Groups->Delete(Lighting->Groups->IndexOf(Kitchen));
  // 200 is well past the interval of 100, so a timer left behind would tick now.
  clock.Advance(200);
  EXPECT_EQ(CheckZarnTimers(), 0);
  EXPECT_TRUE(RequestLog.empty());
}

}  // namespace
