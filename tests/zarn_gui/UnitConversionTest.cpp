// Unit conversion: a database unit replaced by one of the network unit's type that carries
// its identity, the requests in their order, what a failure before and after the old unit
// left the database keeps, and the form that converts the checked units of a network.
#include <QTreeWidget>
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "UnitRunSupport.h"
#include "installation/gui/TZarnUnitConvertion.h"
#include "installation/gui/TfrmConvertUnits.h"

using namespace runtest;

namespace {

// Runs the conversion directly, without the form. Failures come back in the conversion's Failed
// and ErrorText, so each test inspects the returned object beside the recorded requests.
class UnitConversionTest : public RecordingUnitsTest {
 protected:
  TZarnUnitConvertion* Convert(TZarnUnit* source, const std::string& type = "AB2") {
    TZarnUnitConvertion* convertion = ZarnUnitConvertion();
    convertion->Source = source;
    // Cleared just before the run, so the recorded list holds the conversion's own requests and
    // none from setting up the units.
    Requests.clear();
    convertion->ConvertUnit(type, "2.0");
    return convertion;
  }
};

TEST_F(UnitConversionTest, TheNewUnitTakesTheIdentityAfterItsRequestsInOrder) {
  // Takes address 2, which pushes the new unit's temporary place to 3. Without this unit the new
  // one would wait at 2, as the failure test below shows.
  AddUnit(Network->Units, 2, "AB1", "FIRST");
  TZarnUnit* source = AddUnit(Network->Units, 12, "AB1", "");
  source->SetUnitName("");
  source->SerialNumber->SetAsString("5.6");
  TZarnUnitConvertion* convertion = Convert(source);
  ASSERT_FALSE(convertion->Failed) << convertion->ErrorText;
  EXPECT_TRUE(convertion->SourceDeleted);
  TZarnUnit* made = convertion->Result;
  ASSERT_NE(made, nullptr);
  // The new unit waits at the first free address until the source is gone.
  EXPECT_EQ(Requests, (std::vector<std::string>{
                          "@12 load UnitAttributes Database LiveAgentMode",
                          "@12 load ProgrammingParameters Database",
                          "NEWUNIT@3 save UnitCreate Database",
                          "NEWUNIT@3 load UnitAttributes Database",
                          "NEWUNIT@3 save AlignUnit",
                          "@12 load ProgrammingUnlock Database",
                          "@12 delete",
                          "NEWUNIT@12 save DBReaddress",
                          "TProject save ProjectSave",
                      }));
  EXPECT_EQ(made->GetUnitType(), "AB2");
  EXPECT_EQ(made->GetFirmwareVersion(), "2.0");
  EXPECT_EQ(made->GetSerialNumber(), "5.6");
  EXPECT_EQ(made->GetUnitName(), "NEWUNIT");
  EXPECT_EQ(made->State->GetAsString(), "New");
  // The source is freed just below; a link kept after the alignment would then point at a freed
  // unit.
  EXPECT_EQ(made->AlignmentSource, nullptr);
  // The conversion leaves the source object to its caller. Free also takes it out of the network's
  // list, which leaves the unit at 2 and the new one at 12.
  source->Free();
  EXPECT_EQ(Network->Units->GetCount(), 2);
}

// The alignment's save fails: with the gateway's words, or with none (a session the gateway
// no longer knows), told then as the unit dialog tells a failed save of the database copy.
TEST_F(UnitConversionTest, AFailureBeforeTheSourceLeavesRemovesTheNewUnit) {
  for (const auto& [said, told] : std::vector<std::pair<std::string, std::string>>{
           {"Unit failed to save", "Unit failed to save"},
           {"", "Unit Failed to Save to the Database"}}) {
    SCOPED_TRACE(said);
    TZarnUnit* source = AddUnit(Network->Units, 12, "AB1", "HALL");
    FailOn = "AlignUnit";
    FailText = said;
    TZarnUnitConvertion* convertion = Convert(source);
    EXPECT_TRUE(convertion->Failed);
    EXPECT_EQ(convertion->ErrorText, told);
    EXPECT_EQ(convertion->Result, nullptr);
    EXPECT_FALSE(convertion->SourceDeleted);
    // The clean-up runs in this order: the source's session is unlocked, the new unit is deleted
    // at its temporary address 2, and the project is saved so that the removal is kept.
    EXPECT_EQ(std::vector<std::string>(Requests.end() - 3, Requests.end()),
              (std::vector<std::string>{"HALL@12 load ProgrammingUnlock Database", "HALL@2 delete",
                                        "TProject save ProjectSave"}));
    EXPECT_FALSE(source->HasDatabaseSession());
    ASSERT_EQ(Network->Units->GetCount(), 1);
    EXPECT_EQ(Network->Units->UnitAt(0), source);
    // Empties the network for the second round, whose new unit must again land on address 2 and
    // whose count must again be 1.
    source->Free();
  }
}

// Once the source is deleted on the gateway, the new unit is the only one left with its identity,
// so a later failure must not remove it as an earlier one does.
TEST_F(UnitConversionTest, AFailureAfterTheSourceLeftKeepsTheNewUnit) {
  TZarnUnit* source = AddUnit(Network->Units, 12, "AB1", "HALL");
  FailOn = "DBReaddress";
  TZarnUnitConvertion* convertion = Convert(source);
  EXPECT_TRUE(convertion->Failed);
  EXPECT_TRUE(convertion->SourceDeleted);
  ASSERT_NE(convertion->Result, nullptr);
  // The new unit already bears address 12 when the request is refused, and nothing follows it:
  // neither a delete of the new unit nor a project save.
  EXPECT_EQ(Requests.back(), "HALL@12 save DBReaddress");
  source->Free();
  ASSERT_EQ(Network->Units->GetCount(), 1);
  EXPECT_EQ(Network->Units->UnitAt(0), convertion->Result);
}

TEST_F(UnitConversionTest, WithoutAFreeAddressNothingIsMadeOrSent) {
  // Fills 2 to 255, which makes 254 units and leaves no temporary address for a new one.
  for (int32_t address = 2; address <= 255; ++address) AddUnit(Network->Units, address, "AB1", "U");
  TZarnUnitConvertion* convertion = Convert(Network->Units->UnitAt(0));
  EXPECT_TRUE(convertion->Failed);
  EXPECT_FALSE(convertion->ErrorText.empty());
  EXPECT_EQ(convertion->Result, nullptr);
  EXPECT_TRUE(Requests.empty());
  EXPECT_EQ(Network->Units->GetCount(), 254);
}

// The tests above convert AB1 to AB2 all the same, so a missing rule does not fail a conversion.
TEST_F(UnitConversionTest, NoRuleIsRegisteredSoNoneIsFound) {
  EXPECT_EQ(ZarnUnitConvertion()->FindRule("AB1", "AB2"), nullptr);
}

// Pairs database units with units on the bus by address. AB1 and AB2 share a catalogue file and
// count as compatible, while CD1 has its own and does not.
class ConvertUnitsFormTest : public RecordingUnitsTest {
 protected:
  void SetUp() override {
    RecordingUnitsTest::SetUp();
    Catalogue("AB1", "ab.xml");
    Catalogue("AB2", "ab.xml");
    Catalogue("CD1", "cd.xml");
    // 12 converts; 13 is the same type; 14 is another unit altogether; 15 has no twin.
    for (auto [address, database, network] : std::vector<std::tuple<int, const char*, const char*>>{
             {12, "AB1", "AB2"}, {13, "AB1", "AB1"}, {14, "AB1", "CD1"}})
      AddUnit(Network->Units, address, database, "U" + std::to_string(address)),
          AddUnit(Network->PhysicalUnits, address, network, "");
    AddUnit(Network->Units, 15, "AB1", "U15");
    Form.SetNetwork(Network);
    Form.FillList();
    // Drops whatever filling the list may have shown, so the tests see only the messages of their
    // own steps.
    Shown.clear();
  }
  TfrmConvertUnits Form;
};

TEST_F(ConvertUnitsFormTest, OnlyUnitsOfAnotherCompatibleTypeAreListed) {
  ASSERT_EQ(Form.RowCount(), 1);
  QTreeWidgetItem* row = Form.Row(0);
  // Column 1 holds the address, column 3 the type in the database and column 4 the type found on
  // the network.
  EXPECT_EQ(row->text(1).toStdString(), "12");
  EXPECT_EQ(row->text(3).toStdString(), "AB1");
  EXPECT_EQ(row->text(4).toStdString(), "AB2");
  EXPECT_EQ(Form.RowStatus(row), "Ready to Convert Units");
  EXPECT_TRUE(Form.IsChecked(row));
  EXPECT_TRUE(Form.actConvertUnits->isEnabled());
  Form.actUncheckAll->trigger();
  EXPECT_FALSE(Form.actConvertUnits->isEnabled());
  Form.actCheckAll->trigger();
  EXPECT_TRUE(Form.IsChecked(row));
}

TEST_F(ConvertUnitsFormTest, AConvertedRowCarriesTheNewUnitAndCannotBeCheckedAgain) {
  // Kept only to compare with the row's unit after the run; it is not dereferenced again.
  TZarnUnit* old = Form.RowUnit(Form.Row(0));
  Form.actConvertUnits->trigger();
  EXPECT_EQ(Shown, std::vector<int>{12604});
  QTreeWidgetItem* row = Form.Row(0);
  EXPECT_EQ(Form.RowStatus(row), "Unit Conversion completed");
  TZarnUnit* made = Form.RowUnit(row);
  ASSERT_NE(made, old);
  EXPECT_EQ(made->GetUnitType(), "AB2");
  EXPECT_EQ(made->GetAddress(), 12);
  EXPECT_EQ(Network->Units->FindByAddress(12), made);
  // One project save for the run.
  EXPECT_EQ(std::count(Requests.begin(), Requests.end(), "TProject save ProjectSave"), 1);
  Form.SetCheckedByHand(row, true);
  EXPECT_FALSE(Form.IsChecked(row));
  Form.actCheckAll->trigger();
  EXPECT_FALSE(Form.IsChecked(row));
  Shown.clear();
  // Called directly because the action is disabled while no row is checked, and a disabled action
  // ignores trigger. The run then answers 12605, nothing having been converted.
  Form.actConvertUnitsExecute();
  EXPECT_EQ(Shown, std::vector<int>{12605});
}

TEST_F(ConvertUnitsFormTest, FailuresAreShownInTheRowAndSummed) {
  // FailText is left at the fixture's default, "Unit failed to save", which the row shows after
  // its red heading.
  FailOn = "AlignUnit";
  Form.actConvertUnits->trigger();
  EXPECT_EQ(Shown, std::vector<int>{12603});
  EXPECT_EQ(Form.RowStatus(Form.Row(0)),
            "<FONT color =\"clRed\">Unit Conversion failed</FONT>Unit failed to save");
  EXPECT_EQ(Network->Units->FindByAddress(12)->GetUnitType(), "AB1");

  // The message is shown as it reads, never as markup of the cell.
  FailText = "Unit <12> & <FONT color=\"clBlue\">";
  Shown.clear();
  Form.SetCheckedByHand(Form.Row(0), true);
  Form.actConvertUnits->trigger();
  EXPECT_EQ(Form.RowStatus(Form.Row(0)),
            "<FONT color =\"clRed\">Unit Conversion failed</FONT>Unit &lt;12&gt; &amp; &lt;FONT "
            "color=&quot;clBlue&quot;&gt;");

  // A unit open in its dialog is not touched.
  FailOn.clear();
  Shown.clear();
  Requests.clear();
  // A session name is what marks the unit as open elsewhere. The run must stop at it before
  // sending any request, yet still end with the failure summary 12603.
  Form.RowUnit(Form.Row(0))->DatabaseSessionName = "S9";
  Form.SetCheckedByHand(Form.Row(0), true);
  Form.actConvertUnits->trigger();
  EXPECT_EQ(Shown, std::vector<int>{12603});
  EXPECT_EQ(Form.RowStatus(Form.Row(0)),
            "<FONT color =\"clRed\">Cannot convert units: Unit is being edited</FONT>");
  EXPECT_TRUE(Requests.empty());
}

// A value of the unit the model cannot hold stops its conversion before anything is made or
// written, and is told by its name as the read error, once, after the form's run and before
// its summary.
TEST_F(ConvertUnitsFormTest, AValueTheModelCannotHoldStopsTheConversionAndIsToldByName) {
  FailOn = "ProgrammingParameters";
  // Makes the failure a refused value instead of a failed request, which is why 20042 comes before
  // the summary.
  FailRefusing = true;
  FailText = "RampRate read as \"300\": the unit holds a number from 0 to 255";
  Form.actConvertUnits->trigger();
  EXPECT_EQ(Shown, (std::vector<int>{20042, 12603}));
  EXPECT_EQ(Details[20042], std::vector<std::string>{FailText});
  EXPECT_EQ(Network->Units->FindByAddress(12)->GetUnitType(), "AB1");
  std::vector<std::string> writes;
  std::copy_if(Requests.begin(), Requests.end(), std::back_inserter(writes),
               [](const std::string& request) {
                 // Keeps "NEWUNIT@3 save AlignUnit" or "HALL@2 delete" and drops loads. A project
                 // save would match too, so the empty result also rules that out.
                 return request.find(" save ") != std::string::npos || request.ends_with(" delete");
               });
  EXPECT_EQ(writes, std::vector<std::string>());
}

// The row was listed while its unit was convertible. Each case then changes the unit behind the
// form's back, and checking the row must test it afresh.
TEST_F(ConvertUnitsFormTest, ARowCheckedByHandIsRefusedWithTheReason) {
  struct TCase {
    std::function<void(TZarnUnit* unit)> Change;
    int Message;
  };
  TZarnUnit* unit = Form.RowUnit(Form.Row(0));
  // XX9 is not in the catalogue (12602), address 40 has no unit on the bus (12600), and CD1 is
  // incompatible with the AB2 found at 12 (12601).
  for (const TCase& c : std::vector<TCase>{
           {[](TZarnUnit* u) { u->SetUnitType("XX9"); }, 12602},
           {[](TZarnUnit* u) { u->SetAddress(40); }, 12600},
           {[](TZarnUnit* u) { u->SetUnitType("CD1"); }, 12601},
       }) {
    // Undoes the case before. Left at address 40, the CD1 case would meet the missing twin instead
    // of the incompatible type.
    unit->SetUnitType("AB1");
    unit->SetAddress(12);
    // The row starts out checked, so it is unchecked first to make the later check a real change.
    // This comes before the clearing of Shown, so that no message from it is counted.
    Form.SetCheckedByHand(Form.Row(0), false);
    Shown.clear();
    c.Change(unit);
    Form.SetCheckedByHand(Form.Row(0), true);
    EXPECT_EQ(Shown, std::vector<int>{c.Message});
    EXPECT_FALSE(Form.IsChecked(Form.Row(0)));
  }
}

}  // namespace
