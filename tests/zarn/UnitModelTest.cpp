// The unit base and the unit-type factory: model classes chosen by type and firmware, generic
// units for the rest, units read back from XML as their model classes, serial numbers, list
// matching, duplicates and the unit list text.
#include <string>
#include <vector>

#include "ZarnTestSupport.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "keshxml/Kel_TKeshCachedObject.h"
#include "platform/Clock.h"

using namespace ztest;

namespace {

// Adds nothing to TZarnUnit. It is a class of its own so that ClassType() shows which registration
// made a unit.
class TUnitA : public TZarnUnit {
  KEL_CLASS(TUnitA, TZarnUnit)
 public:
  using inherited::inherited;
};

// The second class to tell apart by ClassType(). Its override also decides the unit list text: a
// group stored in slot 2 or later is written as "Unused".
class TUnitB : public TZarnUnit {
  KEL_CLASS(TUnitB, TZarnUnit)
 public:
  using inherited::inherited;
  // Sixteen group slots of which the first two are used.
  bool IsGroupSlotUsed(int slot) override { return slot < 2; }
};

// ModelTest empties the unit-type factory before each test, so a test that skips RegisterAB12 gets
// generic units from the factory. Units made by a manager's CreateUnit are plain TZarnUnit objects
// either way.
class UnitModelTest : public ModelTest {
 protected:
  // Registers two adjoining firmware ranges for one type, spelled in different case to show that
  // case does not count. Call it before units are read or built, as the class is chosen from what
  // is registered then. Agents are bound by exact class, so the binding of TZarnUnit does not
  // cover these two and requests on them need their own.
  void RegisterAB12() {
    UnitTypeFactory()->RegisterUnitType<TUnitA>("AB12", "1.3.0", "1.5.02");
    UnitTypeFactory()->RegisterUnitType<TUnitB>("ab12", "1.5.03", HighestFirmware);
    Agents->RegisterAgent(TUnitA::StaticClass(), TRecordingAgent::StaticClass());
    Agents->RegisterAgent(TUnitB::StaticClass(), TRecordingAgent::StaticClass());
  }
  // Writes both address fields, which a unit holds separately. The serial goes straight into the
  // attribute because SetSerialNumber rewrites some texts ("51234" becomes "5.1234"), and the
  // tests need the given text stored as it is.
  TZarnUnit* AddUnit(TZarnUnitManager* units, int32_t address, const std::string& type,
                     const std::string& serial) {
    TZarnUnit* unit = units->CreateUnit();
    unit->SetAddress(address);
    unit->SetUnitAddress(address);
    unit->SetUnitType(type);
    unit->SerialNumber->SetAsString(serial);
    return unit;
  }
};

// Versions are compared part by part as numbers: "1.5.02" equals "1.5.2", and "1.3" counts as
// 1.3.0. Both ends of a range belong to it. The row "10.0" guards against comparing text, where it
// would sort between "1.5.03" and "9.0" and wrongly give TUnitB.
TEST_F(UnitModelTest, TheFirstRegistrationWhoseTypeAndFirmwareFitMakesTheUnit) {
  RegisterAB12();
  struct Row {
    std::string Type, Firmware;
    TClass Class;
  };
  for (const Row& row : std::vector<Row>{{"AB12", "1.4.7", TUnitA::StaticClass()},
                                         {"AB12", "1.5.02", TUnitA::StaticClass()},
                                         {"AB12", "1.5.2", TUnitA::StaticClass()},
                                         {"ab12", "1.3", TUnitA::StaticClass()},
                                         {"AB12", "1.5.03", TUnitB::StaticClass()},
                                         {"AB12", "8.99", TUnitB::StaticClass()},
                                         {"AB12", "9.0", TUnitB::StaticClass()},
                                         {"AB12", "9.1", TZarnUnitGeneric::StaticClass()},
                                         {"AB12", "10.0", TZarnUnitGeneric::StaticClass()},
                                         {"AB12", "1.2.9", TZarnUnitGeneric::StaticClass()},
                                         {"AB12", "", TZarnUnitGeneric::StaticClass()},
                                         {"XY9", "1.0", TZarnUnitGeneric::StaticClass()}}) {
    SCOPED_TRACE(row.Type + " " + row.Firmware);
    // The unit stands in no collection, so the test owns it and frees it at the end of each row.
    TOwned<TZarnUnit> unit(UnitTypeFactory()->CreateUnit(row.Type, row.Firmware));
    EXPECT_EQ(unit->ClassType(), row.Class);
    // The qualified call skips any override, so the workspace has to be known to the object
    // itself.
    EXPECT_EQ(unit->TCustomKeshObject::GetWorkSpace(), Ws.get());
    // A generic unit made here takes over the type in upper case but not the firmware: "XY9" with
    // "1.0" gives "XY9" and an empty version.
    if (row.Class == TZarnUnitGeneric::StaticClass()) {
      EXPECT_EQ(unit->GetUnitType(), UpperCase(row.Type));
      EXPECT_EQ(unit->GetFirmwareVersion(), "");
    }
  }
  // Overlapping ranges: the one registered first wins; an empty firmware fits a range from 0.
  UnitTypeFactory()->RegisterUnitType<TUnitB>("CD3", LowestFirmware, HighestFirmware);
  UnitTypeFactory()->RegisterUnitType<TUnitA>("CD3", "1.0", "2.0");
  TOwned<TZarnUnit> first(UnitTypeFactory()->CreateUnit("CD3", "1.5"));
  EXPECT_EQ(first->ClassType(), TUnitB::StaticClass());
  // An empty version counts below 1.3.0, which is why AB12 with no firmware gave a generic unit
  // above, while this range reaches down far enough to take it.
  TOwned<TZarnUnit> empty(UnitTypeFactory()->CreateUnit("cd3", ""));
  EXPECT_EQ(empty->ClassType(), TUnitB::StaticClass());
  // Without a workspace nothing is made.
  UnitTypeFactory()->WorkSpace = nullptr;
  EXPECT_THROW(UnitTypeFactory()->CreateUnit("AB12", "1.4"), EAssertionFailed);
}

// Both units get the same application. The generic one still answers "<Unused>", while the plain
// one from the manager answers with the application's tag name.
TEST_F(UnitModelTest, AGenericUnitHasNoApplicationName) {
  BuildTree();
  TOwned<TZarnUnit> generic(UnitTypeFactory()->CreateUnit("XY9", "1.0"));
  generic->SetApplication(Lighting);
  EXPECT_EQ(generic->GetApplicationName(), "<Unused>");
  TZarnUnit* plain = Network->Units->CreateUnit();
  plain->SetApplication(Lighting);
  EXPECT_EQ(plain->GetApplicationName(), "Lighting");
  // A second application that was never set gives an empty text, and the network's unused
  // application gives "<Unused>". The two states must stay distinct.
  EXPECT_EQ(plain->GetApplication2Name(), "");
  plain->SetApplication2(Network->GetUnusedApplication());
  EXPECT_EQ(plain->GetApplication2Name(), "<Unused>");
}

// Unit 50 falls in the first AB12 range, unit 51 in the second in spite of its lower-case type,
// and unit 52 has no registration. The physical unit shares address and type with unit 50, but its
// firmware 1.5.9 puts it in the other class.
const char* const kUnitListXml = R"(<Network>
<NetworkNumber>254</NetworkNumber>
<Units>
<ZarnUnit><OID>50</OID><Address>12</Address><TagName>HALL</TagName><UnitType>AB12</UnitType><FirmwareVersion>1.4.7</FirmwareVersion></ZarnUnit>
<ZarnUnit><OID>51</OID><Address>13</Address><UnitType>ab12</UnitType><FirmwareVersion>2.0</FirmwareVersion><SerialNumber>12.34</SerialNumber></ZarnUnit>
<ZarnUnit><OID>52</OID><Address>14</Address><UnitType>QQ1</UnitType><FirmwareVersion>1.0</FirmwareVersion></ZarnUnit>
</Units>
<PhysicalUnits>
<ZarnUnit><Address>12</Address><UnitType>AB12</UnitType><FirmwareVersion>1.5.9</FirmwareVersion></ZarnUnit>
</PhysicalUnits>
</Network>)";

// The registrations come before SetAsXML because the class of a unit is settled when it is made
// from its element.
TEST_F(UnitModelTest, AUnitListReadFromXmlComesBackAsItsModelClasses) {
  RegisterAB12();
  BuildTree();
  Network->SetAsXML(kUnitListXml);
  ASSERT_EQ(Network->Units->GetCount(), 3);
  EXPECT_EQ(Network->Units->UnitAt(0)->ClassType(), TUnitA::StaticClass());
  EXPECT_EQ(Network->Units->UnitAt(1)->ClassType(), TUnitB::StaticClass());
  EXPECT_EQ(Network->Units->UnitAt(2)->ClassType(), TZarnUnitGeneric::StaticClass());
  EXPECT_EQ(Network->PhysicalUnits->UnitAt(0)->ClassType(), TUnitB::StaticClass());
  // Their values came along, and the workspace finds each by its OID.
  TZarnUnit* hall = Network->Units->UnitAt(0);
  EXPECT_EQ(hall->GetTagName(), "HALL");
  // The 254 comes from the network and the 12 from the unit, so this also shows that the new
  // object is tied to its network.
  EXPECT_EQ(hall->GetQualifiedAddress(), "254/p/12");
  EXPECT_EQ(Network->Units->UnitAt(1)->GetSerialNumber(), "12.34");
  EXPECT_EQ(Network->Units->UnitAt(2)->GetUnitType(), "QQ1");
  EXPECT_EQ(Ws->FindObjectByOID("50"), hall);
  EXPECT_EQ(Ws->FindObjectByOID("52"), Network->Units->UnitAt(2));
}

// A unit file written while a unit's two address fields stood apart (an older program, or a
// copy read after a readdress in the database) is read as one unit at the address the network
// finds it by, whichever field the file gives first, and written back so.
TEST_F(UnitModelTest, AUnitReadFromAFileWithItsAddressFieldsApartHasOneAddress) {
  RegisterAB12();
  BuildTree();
  const std::string address = "<Address>30</Address>", own = "<UnitAddress>12</UnitAddress>";
  // Both orders are needed. If the field read last simply won, the first order would give 12 and
  // the second 30, and a single order could pass by chance.
  for (const std::string& fields : {address + own, own + address}) {
    SCOPED_TRACE(fields);
    Network->SetAsXML("<Network><NetworkNumber>254</NetworkNumber><Units><ZarnUnit><OID>50</OID>" +
                      fields +
                      "<UnitType>AB12</UnitType><FirmwareVersion>1.4.7</FirmwareVersion>"
                      "</ZarnUnit></Units></Network>");
    // The second pass reads into the same network, so a count of 1 also shows that reading
    // replaces the earlier units instead of adding to them.
    ASSERT_EQ(Network->Units->GetCount(), 1);
    TZarnUnit* unit = Network->Units->UnitAt(0);
    EXPECT_EQ(Network->Units->FindByAddress(30), unit);
    EXPECT_EQ(unit->GetUnitAddress(), 30);
    // The attribute is checked beside the getter, so the stored value itself has to be 30 and not
    // just the answer given for it.
    EXPECT_EQ(unit->UnitAddress->GetValue(), 30);
    const std::string written = unit->GetXML();
    // The brackets make the search match a whole element value, so a 12 inside a longer value does
    // not count.
    EXPECT_EQ(written.find(">12<"), std::string::npos) << written;
  }
}

// A placeholder holds attribute texts only. UnitAt turns it into a real unit on access, choosing
// the class from UNITTYPE and FIRMWAREVERSION: 1.6 lies above 1.5.03, so TUnitB is made, and the
// address text becomes the number 20.
TEST_F(UnitModelTest, TheBuilderMakesTheUnitOfALoadPlaceholder) {
  RegisterAB12();
  BuildTree();
  auto* placeholder =
      New<TKeshCachedObject>(Ws.get(), Network->GetSessionID(), "ZarnUnit", "Units", "60");
  placeholder->AddAttributeText("UNITTYPE", "AB12");
  placeholder->AddAttributeText("FIRMWAREVERSION", "1.6");
  placeholder->AddAttributeText("Address", "20");
  // The list is given the placeholder's session id and not the object.
  Network->Units->AddDeferred(Ws.get(), placeholder->GetSessionID());
  TZarnUnit* unit = Network->Units->UnitAt(0);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->ClassType(), TUnitB::StaticClass());
  EXPECT_EQ(unit->GetAddress(), 20);

  // A placeholder without the type raises its own error; a builder needs a placeholder.
  auto* untyped =
      New<TKeshCachedObject>(Ws.get(), Network->GetSessionID(), "ZarnUnit", "Units", "61");
  Network->Units->AddDeferred(Ws.get(), untyped->GetSessionID());
  // Adding the untyped placeholder raises nothing; the error comes when UnitAt builds it. A try
  // block is used because the message has to name the missing attribute.
  try {
    Network->Units->UnitAt(1);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Attribute \"UNITTYPE\" not found");
  }
  EXPECT_THROW(TKeshUnitBuilder(nullptr), EAssertionFailed);
  // A real unit passes the constructor, which refuses only null here. It is Build that insists on
  // a placeholder.
  TKeshUnitBuilder builder(unit);
  EXPECT_THROW(builder.Build(), EAssertionFailed);
}

// The units are rebuilt twice, first with nothing registered and then with AB12 known, so their
// values have to survive a change to the generic class and another one to TUnitA.
TEST_F(UnitModelTest, RebuildingReplacesUnitsInPlaceKeepingTheirValues) {
  BuildTree();
  TZarnUnit* plain = AddUnit(Network->Units, 12, "AB12", "5.1");
  plain->SetFirmwareVersion("1.4.7");
  plain->TagName->SetAsString("HALL");
  // The same group is added twice on purpose. Groups are slots and not a set, and a copy that
  // dropped repeats would leave a count of 1.
  plain->Groups->Add(Kitchen);
  plain->Groups->Add(Kitchen);
  AddUnit(Network->Units, 13, "ZZ", "");
  // Rebuilding puts new objects in the list, so the pointer in plain is not used after this call
  // and units are fetched again by index.
  Network->RebuildUnitModels();
  // Nothing registered: generic units, still in order.
  EXPECT_EQ(Network->Units->UnitAt(0)->ClassType(), TZarnUnitGeneric::StaticClass());
  RegisterAB12();
  // The call on the project reaches the units of its networks. TUnitA can be chosen only if the
  // generic unit kept the firmware 1.4.7 through the first rebuild.
  Project->RebuildUnitModels();
  TZarnUnit* rebuilt = Network->Units->UnitAt(0);
  EXPECT_EQ(rebuilt->ClassType(), TUnitA::StaticClass());
  EXPECT_EQ(rebuilt->GetTagName(), "HALL");
  EXPECT_EQ(rebuilt->GetSerialNumber(), "5.1");
  EXPECT_EQ(rebuilt->Groups->GetCount(), 2);
  EXPECT_EQ(rebuilt->Groups->GroupAt(1), Kitchen);
  EXPECT_EQ(Network->Units->UnitAt(1)->GetAddress(), 13);
}

// SetSerialNumber splits a text of five digits before its last four and drops leading zeros from
// the second part: "10034" becomes "1" and "0034", stored as "1.34". Four digits, letters, a text
// that already has its point and an empty text stay as they are.
TEST_F(UnitModelTest, SerialNumbersAreStoredSplitAndShownInThreeGroups) {
  BuildTree();
  TZarnUnit* unit = Network->Units->CreateUnit();
  for (auto [given, stored] : std::vector<std::pair<std::string, std::string>>{{"51234", "5.1234"},
                                                                               {"10034", "1.34"},
                                                                               {"12.34", "12.34"},
                                                                               {"AB", "AB"},
                                                                               {"1234", "1234"},
                                                                               {"", ""}}) {
    unit->SetSerialNumber(given);
    EXPECT_EQ(unit->GetSerialNumber(), stored) << given;
  }
  // The part before the point is padded to eight digits and shown as two groups, the part after it
  // to four: 1234567.1 becomes 01234567 and 0001. A text without a point goes into the last group.
  for (auto [serial, shown] :
       std::vector<std::pair<std::string, std::string>>{{"1048575.4095", "No serial #"},
                                                        {"0.0", "N/A"},
                                                        {"", "N/A"},
                                                        {"12.34", "0000 0012 0034"},
                                                        {"1234567.1", "0123 4567 0001"},
                                                        {"AB", "0000 0000 00AB"}}) {
    unit->SerialNumber->SetAsString(serial);
    EXPECT_EQ(FormatUnitSerialNumber(unit), shown) << serial;
  }
  unit->SerialNumber->SetAsString("12.34");
  // The search takes the serial in its shown form, although "12.34" is what the unit stores.
  EXPECT_EQ(Network->Units->FindBySerial("0000 0012 0034"), unit);
  // Units without a serial are never found by what they show in its place.
  TZarnUnit* unserialised = Network->Units->CreateUnit();
  // A search that just compared shown texts would return such a unit for "N/A" or "No serial #",
  // so each stored form is tried against each text.
  for (const std::string& none : {std::string(NoSerialNumber), std::string("0.0"), std::string()}) {
    unserialised->SerialNumber->SetAsString(none);
    for (const std::string& shown : {std::string("No serial #"), std::string("N/A"),
                                     std::string("0000 0000 0000"), std::string()})
      EXPECT_EQ(Network->Units->FindBySerial(shown), nullptr) << '"' << none << "\" \"" << shown;
  }
}

TEST_F(UnitModelTest, UnitsAreMatchedAndDuplicatesFoundBySerialAndType) {
  BuildTree();
  TZarnUnitManager* units = Network->Units;
  AddUnit(units, 12, "DIM4", "1.1");
  AddUnit(units, 13, "DIM4", "1.2");
  AddUnit(units, 14, "DIM4", NoSerialNumber);
  AddUnit(units, 15, "DIM4", "0.0");
  AddUnit(units, 16, "DIM4", "");
  // The probe is made outside the list, so it is never one of the units it is compared with.
  TOwned<TZarnUnit> probe(New<TZarnUnit>(Ws.get()));
  probe->SetUnitType("DIM4");
  struct Row {
    int32_t Address;
    std::string Type, Serial;
    int Match;
  };
  // The results in the table are 0 for the same address, type and serial, 3 for the same address
  // and type with another serial, 2 for the same type and a real serial at another address, and 1
  // for no match. The last row shows that type comes first: address and serial both fit, but REL8
  // is not DIM4.
  for (const Row& row : std::vector<Row>{{12, "DIM4", "1.1", 0},
                                         {12, "DIM4", "9.9", 3},
                                         {20, "DIM4", "1.2", 2},
                                         {20, "DIM4", "", 1},
                                         // At one address equal serial texts match,
                                         // whatever they say; elsewhere a serial that
                                         // means none matches nothing.
                                         {14, "DIM4", NoSerialNumber, 0},
                                         {20, "DIM4", NoSerialNumber, 1},
                                         {20, "DIM4", "0.0", 1},
                                         {15, "DIM4", "0.0", 0},
                                         {16, "DIM4", "", 0},
                                         {16, "DIM4", "9.9", 3},
                                         {14, "DIM4", "", 3},
                                         {12, "REL8", "1.1", 1}}) {
    probe->SetAddress(row.Address);
    probe->SetUnitType(row.Type);
    probe->SerialNumber->SetAsString(row.Serial);
    EXPECT_EQ(MatchUnitInList(units, probe.get()), row.Match)
        << row.Address << row.Type << row.Serial;
  }
  probe->SetUnitType("DIM4");
  probe->SerialNumber->SetAsString("1.2");
  // The probe still has address 12 from the last row, while serial 1.2 belongs to the unit at 13,
  // so a duplicate is found across addresses.
  EXPECT_TRUE(units->IsDuplicate(probe.get(), false));
  // Units without a serial number are never duplicates, even of the same model.
  for (const std::string& none :
       {std::string(NoSerialNumber), std::string("0.0"), std::string("  ")}) {
    // A unit of the same type with the very same serial text is in the list before each check, so
    // only the rule on missing serials can give false. A text of blanks counts as missing too.
    AddUnit(units, 30, "DIM4", none);
    probe->SerialNumber->SetAsString(none);
    EXPECT_FALSE(units->IsDuplicate(probe.get(), true)) << none;
  }
  // Same serial, another type that the catalogue does not tie to it: no duplicate.
  probe->SetUnitType("REL8");
  probe->SerialNumber->SetAsString("1.2");
  EXPECT_FALSE(units->IsDuplicate(probe.get(), false));
  // Address 12 and serial 1.2 are both held by DIM4 units, yet a REL8 is not contained. Changing
  // nothing but the type back turns the answer.
  probe->SetAddress(12);
  EXPECT_FALSE(units->ContainsSameUnit(probe.get()));
  probe->SetUnitType("DIM4");
  EXPECT_TRUE(units->ContainsSameUnit(probe.get()));
}

TEST_F(UnitModelTest, TheUnitListTextHasOneEntryPerGroupSlot) {
  RegisterAB12();
  BuildTree();
  Lighting->TagName->SetAsString("Lighting");
  // Firmware 2.0 gives TUnitB, whose first two slots alone count as used. The later change of the
  // type text to X1 alters what is printed but not the class.
  TZarnUnit* unit = UnitTypeFactory()->CreateUnit("AB12", "2.0");
  Network->Units->Add(unit);
  unit->SetAddress(12);
  unit->SetUnitName("LOUNGE");
  unit->SetUnitType("X1");
  unit->SetApplication(Lighting);
  TZarnGroup* hall = Lighting->Groups->CreateGroup();
  hall->SetAddress(9);
  hall->TagName->SetAsString("Hall");
  // Group 255 is written as "Unused" even in a slot that is in use.
  unit->Groups->Add(Lighting->Groups->GetGroup(255, true));
  unit->Groups->Add(hall);
  // Fills slots 2 to 15 with a real group, so the fourteen "Unused" entries must come from
  // IsGroupSlotUsed and not from empty slots.
  for (int i = 0; i < 14; ++i) unit->Groups->Add(Kitchen);
  std::vector<std::string> lines;
  WriteUnitListCsv(Network->Units, lines);
  ASSERT_EQ(lines.size(), 2u);
  // Compares just the 41 characters up to the first group column.
  EXPECT_EQ(lines[0].substr(0, 41), "Unit, Part Name, Unit Type, Application, ");
  // The text is matched exactly: blanks follow some commas and not others, the field after
  // Lighting is empty, and the line ends with a comma.
  std::string expected = "12, LOUNGE,X1, Lighting,,Unused,Hall,";
  for (int i = 0; i < 14; ++i) expected += "Unused,";
  EXPECT_EQ(lines[1], expected);
  // Names holding the separator, a quote or a line break stay one field each.
  const struct {
    const char* Unit;
    const char* Group;
    const char* Fields;
  } cases[] = {
      {"A,B", "Hall \"East\"", "\"A,B\",X1, Lighting,,Unused,\"Hall \"\"East\"\"\","},
      {"Line\rFeed", "Hall\nEast", "\"Line\rFeed\",X1, Lighting,,Unused,\"Hall\nEast\","},
      {"Two\r\nLines", "Hall", "\"Two\r\nLines\",X1, Lighting,,Unused,Hall,"},
  };
  // A field with a comma, a quote, a carriage return or a line feed is put in quotes, and quotes
  // inside it are doubled. The break stays within the one entry lines[1], so an entry can span
  // several lines of text.
  for (const auto& c : cases) {
    unit->SetUnitName(c.Unit);
    hall->TagName->SetAsString(c.Group);
    lines.clear();
    WriteUnitListCsv(Network->Units, lines);
    expected = std::string("12, ") + c.Fields;
    for (int i = 0; i < 14; ++i) expected += "Unused,";
    EXPECT_EQ(lines[1], expected) << c.Unit;
  }
}

TEST_F(UnitModelTest, UnitStateAndTimingValuesFollowTheirRules) {
  BuildTree();
  // The fake clock replaces the real one while scope lives, so the age of a reading is set exactly
  // and nothing has to wait.
  plat::TFakeClock clock(5000);
  plat::TScopedClock scope(clock);
  TZarnUnit* unit = Network->Units->CreateUnit();
  EXPECT_TRUE(unit->NeedsStateRefresh());
  unit->StateRead = true;
  unit->StateReadTick = plat::GetTickCount();
  // At an age of exactly 5000 ticks the state still counts as fresh. The next step brings the age
  // to 10001, where it is stale.
  clock.Advance(5000);
  EXPECT_FALSE(unit->NeedsStateRefresh());
  clock.Advance(5001);
  EXPECT_TRUE(unit->NeedsStateRefresh());

  // The two conversions treat odd input differently: the ramp rate 255 is answered with
  // rr4Seconds, while the millisecond setting raises at 64, one past the accepted 63.
  EXPECT_EQ(ToZarnRampRate(255), rr4Seconds);
  EXPECT_EQ(ToZarnRampRate(16), rr1020Seconds);
  EXPECT_EQ(ToZarnRampRate(7), rr60Seconds);
  EXPECT_EQ(ToZarnMSecSetting(63), dt1008MSecs);
  try {
    ToZarnMSecSetting(64);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Invalid ZarnMSecSetting value");
  }
  // The attribute lives on the stack without an owner, so the test itself calls AfterConstruction
  // before using it and BeforeDestruction at the end.
  TEnumeratedTypeAttribute ramp(nullptr, "Ramp", &TZarnRampRateInfo);
  ramp.AfterConstruction();
  ramp.SetValue(rr1020Seconds);
  EXPECT_EQ(ramp.GetAsString(), "1020 secs");
  ramp.BeforeDestruction();

  unit->SetUnitType("DIM4");
  EXPECT_TRUE(unit->SupportsIdentify());
  unit->SetUnitType("REL8");
  EXPECT_FALSE(unit->SupportsIdentify());
  unit->SetAddress(12);
  // Conflicts are kept in the network as address texts, so the entry is "12" and not a number.
  Network->AddressConflicts.insert("12");
  EXPECT_TRUE(unit->HasAddressConflict());
  unit->SetAttributeByName("unitname", "PORCH");
  EXPECT_EQ(unit->GetUnitName(), "PORCH");
}

// The found unit is a plain TZarnUnit, as AddUnit makes it. Its type and its firmware 1.4.0 lead
// to TUnitA for the database copy.
TEST_F(UnitModelTest, AFoundUnitBecomesADatabaseUnitOfItsModelClass) {
  RegisterAB12();
  BuildTree();
  TZarnUnit* found = AddUnit(Network->PhysicalUnits, 21, "AB12", "77.1");
  found->SetFirmwareVersion("1.4.0");
  found->SetApplication(Lighting);
  found->CreateDatabaseUnit();
  ASSERT_EQ(Network->Units->GetCount(), 1);
  TZarnUnit* unit = Network->Units->UnitAt(0);
  EXPECT_EQ(unit->ClassType(), TUnitA::StaticClass());
  // The found unit had no tag name, so the new one gets this default.
  EXPECT_EQ(unit->GetTagName(), "NEWUNIT");
  EXPECT_EQ(unit->GetAddress(), 21);
  EXPECT_EQ(unit->GetSerialNumber(), "77.1");
  EXPECT_EQ(unit->GetApplication(), Lighting);
  // One save is logged, under the model class. It appears here because RegisterAB12 bound a
  // recording agent to TUnitA.
  EXPECT_EQ(RequestLog, std::vector<std::string>{"TUnitA save"});
  EXPECT_TRUE(unit->IsPhysicalUnitPresent());
  EXPECT_TRUE(found->IsDatabaseUnitPresent());
}

TEST_F(UnitModelTest, ADatabaseUnitSentToTheNetworkPassesItsAssignmentsToTheFoundUnit) {
  BuildTree();
  TZarnUnit* unit = AddUnit(Network->Units, 12, "DIM4", "1.1");
  unit->SetUnitName("PORCH");
  unit->SetApplication(Lighting);
  unit->Groups->Add(Kitchen);
  unit->Groups->Add(Kitchen);
  TZarnUnit* found = AddUnit(Network->PhysicalUnits, 12, "DIM4", "1.1");
  // Gives the found unit a group of its own first: a transfer that appended would end with three
  // groups, and one that replaces ends with two.
  found->Groups->Add(Lighting->Groups->GetGroup(255, true));
  // GetGroup may have made group 255 on demand, which saves it, so the log is emptied before the
  // transfer.
  RequestLog.clear();
  unit->TransferDatabaseToNetwork();
  // The transfer sends one load request, and its name is compared letter by letter. The agent only
  // records, so the changes checked below are made by the transfer itself.
  EXPECT_EQ(RequestLog, std::vector<std::string>{"TZarnUnit load TransferDatabaseToNEtwork"});
  EXPECT_EQ(found->Groups->GetCount(), 2);
  EXPECT_EQ(found->Groups->GroupAt(1), Kitchen);
  EXPECT_EQ(found->GetApplication(), Lighting);
  EXPECT_EQ(found->GetUnitName(), "PORCH");
  EXPECT_TRUE(found->UsesGroup(Kitchen));
  TZarnApplication* trigger = Network->GetTriggerControlApplication();
  // This group has address 7 like Kitchen but belongs to another application, so the address alone
  // must not decide.
  EXPECT_FALSE(found->UsesGroup(trigger->Groups->GetGroup(7, true)));

  // A clone is made when the unit agent left the copy's OID; the project is saved either way.
  RequestLog.clear();
  EXPECT_FALSE(unit->CloneUnit());
  EXPECT_EQ(RequestLog,
            (std::vector<std::string>{"TZarnUnit load CloneUnit", "TProject save ProjectSave"}));
  // The recording agent never fills in CloneOid, so the test sets it in its place.
  unit->CloneOid = "77";
  EXPECT_TRUE(unit->CloneUnit());
}

}  // namespace
