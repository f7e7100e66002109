/*
 * Checks the firmware unit model through its attributes: the values a new unit holds, the limits
 * it enforces, the XML it saves and reads, and the references it keeps to words, devices and Zarn
 * networks. Each test builds its own TUnitProject, so changes do not carry over from one to the
 * next. Two tables of limits drive the first tests, with OwnerOf finding the object and
 * AttributeOf the attribute by name. Refused values are checked by the text MessageOf hands back.
 * The later tests save a unit, reload it through the project and compare, then follow group
 * references as the unit's network changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "ModelFixtures.h"
#include "keshxml/Kel_ObjectXML.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "olva/model/OlvaPreferences.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"

namespace {

// A missing name is recorded as a failure and null is returned, since ASSERT_NE cannot be used in
// a function that returns a value. The callers use the result at once, so the tables must name
// attributes that exist.
TKelAttribute* AttributeOf(TCustomKeshObject* object, const std::string& name) {
  TKelAttribute* attribute = object->Attributes()->FindAttribute(name);
  EXPECT_NE(attribute, nullptr) << name;
  return attribute;
}

// Every integer and string of the model with its limits, as a new object holds it.
struct TLimit {
  std::string Owner;
  std::string Name;
  int32_t Initial, Min, Max;  // a string: Max is its length limit
};

// The tests cast these attributes to TIntegerAttribute without a check, so no other kind may be
// listed. DTMFTimeout has to stay out: one below its minimum is not refused but turned into 40.
const std::vector<TLimit> Integers = {
    {"Unit", "RingsHome", 2, 2, 3},
    {"Unit", "RingsAway", 2, 2, 3},
    {"Unit", "ShortSilenceLength", 10, 10, 2000},
    {"Unit", "LongSilenceLength", 10, 10, 5000},
    {"Unit", "PromptResponseTimeout", 15, 15, 40},
    {"Unit", "DialNumberTimeout", 1, 1, 20},
    {"Unit", "MultipleRingTimeDelay", 60, 60, 120},
    {"Modem", "VoiceGain", 150, 75, 200},
    {"Modem", "MinimumRingsToAnswer", 2, 2, 9},
    {"Modem", "MaximumRingsToAnswer", 9, 2, 9},
    {"NotificationSettings", "Count", 0, 0, 10},
    {"NotificationSettings", "RetryDelay", 0, 0, 60},
    {"NotificationSettings", "CompleteFailureDelay", 0, 0, 60},
    {"GotoHome", "Level", 0, 0, 255},
    {"Zone", "ZoneNumber", 0, 0, 255},
};

// Initial and Min play no part for strings; the limit test uses Max alone.
const std::vector<TLimit> Strings = {
    {"Unit", "AccessCodeEscapeSequence", 0, 0, 4},
    {"Unit", "DiversionClearCode", 0, 0, 15},
    {"Unit", "DiversionNumber", 0, 0, 20},
    {"Unit", "DiversionSetCodeStart", 0, 0, 9},
    {"Unit", "DiversionSetCodeEnd", 0, 0, 5},
    {"Modem", "PatchCRC", 0, 0, 8},
    {"Modem", "PatchInfo", 0, 0, 64},
    {"Modem", "CountryCode", 0, 0, 2},
    {"NotificationGroup1", "Phone3", 0, 0, 20},
    {"Configuration", "ZarnProjectName", 0, 0, 8},
    {"Configuration", "ConfigurationProjectName", 0, 0, 31},
    {"Configuration", "InstallerReference", 0, 0, 31},
    {"Configuration", "InstallerData", 0, 0, 255},
    {"Configuration", "ConfigurationProjectData", 0, 0, 255},
    {"Installer", "InstallerName", 0, 0, 100},
    {"Installer", "WebSite", 0, 0, 100},
    {"ProjectDetails", "Reference", 0, 0, 31},
    {"ProjectDetails", "Owner", 0, 0, 100},
    {"ProjectDetails", "Notes", 0, 0, 200},
    {"User", "UserName", 0, 0, 255},
    {"User", "ID", 0, 0, 8},
    {"User", "Password", 0, 0, 8},
};

// Maps the owner names of the tables to objects of the unit. Zone and User stand for the first
// item of a collection, which is added on first use and reused after that, so UserName, ID and
// Password are tested on one user. A name without a branch gives null, which AttributeOf cannot
// take, so a new owner in a table needs a branch here.
TCustomKeshObject* OwnerOf(TdornFirmwareUnit* unit, const std::string& owner) {
  if (owner == "Unit") return unit;
  if (owner == "Modem") return unit->GetModemSettings();
  if (owner == "NotificationSettings") return unit->GetNotificationSettings();
  if (owner == "NotificationGroup1") return unit->GetNotificationGroup1();
  if (owner == "GotoHome") return unit->GetGotoHomeModeSettings();
  if (owner == "Configuration") return unit->GetConfigurationSettings();
  if (owner == "Installer") return unit->GetInstaller();
  if (owner == "ProjectDetails") return unit->GetProjectDetails();
  if (owner == "Zone")
    return unit->SecurityZones->GetCount() ? unit->SecurityZones->Item(0)
                                           : unit->SecurityZones->AddItem();
  if (owner == "User")
    return unit->Users->GetCount() ? unit->Users->Item(0) : unit->Users->AddItem();
  return nullptr;
}

}  // namespace

TEST(FirmwareUnit, ANewUnitHoldsItsInitialValuesAndTheThirtyFourEvents) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  for (const TLimit& limit : Integers) {
    auto* attribute =
        static_cast<TIntegerAttribute*>(AttributeOf(OwnerOf(unit, limit.Owner), limit.Name));
    EXPECT_EQ(attribute->GetValue(), limit.Initial) << limit.Name;
  }
  EXPECT_EQ(unit->DTMFTimeout->GetValue(), 5);
  EXPECT_EQ(unit->GetModemSettings()->Threshold->GetValue(), 600);
  EXPECT_EQ(unit->NumericTranslationMode->GetValue(), tmDigits);
  EXPECT_EQ(unit->Mode->GetValue(), umHome);
  EXPECT_EQ(unit->DialMode->GetValue(), dmPulse);
  EXPECT_EQ(unit->RingAnswerType->GetValue(), atOnFirstDialIn);
  EXPECT_EQ(unit->GetNotificationSettings()->Mode->GetValue(), nsWait);
  EXPECT_EQ(unit->GetModemSettings()->GetParent(), unit);
  EXPECT_EQ(unit->GetCurrentNetwork(), nullptr);
  EXPECT_EQ(unit->DoorBellGroup->GetNetworkAddress(), 255);

  ASSERT_EQ(unit->SecurityEvents->GetCount(), 34);
  for (int i = 0; i < 34; ++i) {
    TdornFirmwareSecurityEvent* event = unit->SecurityEvents->Item(i);
    EXPECT_EQ(event->SecurityIndex->GetValue(), i);
    EXPECT_EQ(event->FirmwareUnit->GetObject(), unit);
    EXPECT_EQ(event->EventDescription->GetAsString(), SecurityEventDescription(i));
  }
  // The loop above compares the events with SecurityEventDescription itself, so it would not
  // notice a wrong text there; these literal texts do, with the column of the bracketed names.
  EXPECT_EQ(unit->SecurityEvents->Item(0)->EventDescription->GetAsString(),
            "Security System Fully Armed            [ce_sec_fully_armed]");
  EXPECT_EQ(unit->SecurityEvents->Item(12)->EventDescription->GetAsString(),
            "Security System Battery Charging Start [ce_sec_battery_charging_start]");
  EXPECT_EQ(unit->SecurityEvents->Item(30)->EventDescription->GetAsString(),
            "Security System Password Disabled      [ce_sec_password_dissabled]");
}

TEST(FirmwareUnit, IntegersAndStringsRefuseValuesOutsideTheirLimitsAndKeepTheOldValue) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  for (const TLimit& limit : Integers) {
    auto* attribute =
        static_cast<TIntegerAttribute*>(AttributeOf(OwnerOf(unit, limit.Owner), limit.Name));
    // Both ends of the range are accepted and one step beyond each is refused. For RingsHome that
    // is 3, then 4 refused, 2, then 1 refused. The final check finds Min, the last accepted value.
    attribute->SetValue(limit.Max);
    EXPECT_EQ(MessageOf([&] { attribute->SetValue(limit.Max + 1); }),
              "Value of Integer greater than Max (" + std::to_string(limit.Max) + ")")
        << limit.Name;
    attribute->SetValue(limit.Min);
    EXPECT_EQ(MessageOf([&] { attribute->SetValue(limit.Min - 1); }),
              "Value of Integer less than Min (" + std::to_string(limit.Min) + ")")
        << limit.Name;
    EXPECT_EQ(attribute->GetValue(), limit.Min) << limit.Name;
  }
  for (const TLimit& limit : Strings) {
    TKelAttribute* attribute = AttributeOf(OwnerOf(unit, limit.Owner), limit.Name);
    // The accepted text is made of 1s and the refused one of 2s, so a setter that cut the long
    // text to size, instead of keeping the old value, would be caught.
    attribute->SetAsString(std::string(static_cast<size_t>(limit.Max), '1'));
    EXPECT_EQ(
        MessageOf(
            [&] { attribute->SetAsString(std::string(static_cast<size_t>(limit.Max) + 1, '2')); }),
        "Length of \"" + limit.Name + "\" exceeded MaxLength of " + std::to_string(limit.Max));
    EXPECT_EQ(attribute->GetAsString(), std::string(static_cast<size_t>(limit.Max), '1'));
  }
  // Limits count characters, not bytes.
  std::string accented;
  // Each of these characters takes two bytes in UTF-8: 31 of them are 62 bytes, yet they fit the
  // Reference limit of 31.
  for (int i = 0; i < 31; ++i) accented += "\xC3\xA9";
  unit->GetProjectDetails()->Reference->SetAsString(accented);
  EXPECT_EQ(unit->GetProjectDetails()->Reference->GetAsString(), accented);
  EXPECT_EQ(MessageOf([&] { unit->Mode->SetValue(2); }), "Invalid value");
}

// Values from 5 to 40 are kept, those below 5 become 40 and those above 40 are refused. So 3 reads
// back as 40, 5 stays 5, and 41 fails and leaves the 5. The rule also holds for a value set as
// text, as "0" shows.
TEST(FirmwareUnit, ADTMFTimeoutBelowFiveStandsForForty) {
  TUnitProject project;
  TIntegerAttribute* timeout = project.Unit->DTMFTimeout;
  timeout->SetValue(3);
  EXPECT_EQ(timeout->GetValue(), 40);
  timeout->SetValue(5);
  EXPECT_EQ(timeout->GetValue(), 5);
  EXPECT_EQ(MessageOf([&] { timeout->SetValue(41); }), "Value of Integer greater than Max (40)");
  EXPECT_EQ(timeout->GetValue(), 5);
  timeout->SetAsString("0");
  EXPECT_EQ(timeout->GetValue(), 40);
}

TEST(FirmwareUnit, TheXMLListsOIDFirstTheAttributesInOrderAndTheCollectionsLast) {
  TUnitProject project;
  std::string xml = GetXMLText(project.Unit.get());
  // Searching backwards from position 0 can match nowhere but at the start, so this tests how the
  // text begins.
  ASSERT_EQ(xml.rfind("<FirmwareUnit>\r\n<OID>{", 0), 0u) << xml.substr(0, 80);
  std::vector<std::string> order = {"<ModemSettings>",
                                    "<ConfigurationSettings>",
                                    "<GotoAwayModeSettings>",
                                    "<RingsHome>",
                                    "<LongSilenceLength>",
                                    "<DTMFTimeout>",
                                    "<WordLibrary>",
                                    "<Installer>",
                                    "<ProjectDetails>",
                                    "<CurrentNetwork>",
                                    "<DoorBellGroup>",
                                    "<DoorBellWord>",
                                    "<MultipleRingTimeDelay>",
                                    "<Users>",
                                    "<SecurityZones>",
                                    "<Devices>",
                                    "<SecurityEvents>",
                                    "<MenuItems>",
                                    "<CustomWords>"};
  size_t last = 0;
  for (const std::string& element : order) {
    // The line break in front of the name finds an element that starts its own line. Each has to
    // lie after the one before it, so the list must follow the saved order; a new attribute may
    // stand between two entries without breaking the test.
    size_t at = xml.find("\r\n" + element);
    ASSERT_NE(at, std::string::npos) << element;
    EXPECT_GT(at, last) << element;
    last = at;
  }
  for (const char* hidden :
       {"<ShortSilenceWord>", "<LongSilenceWord>", "<DoorBellLibrary>", "<DoorBellAudioLibrary>",
        "<Words>", "<Number>", "<MinimumRingsToAnswer>"})
    EXPECT_EQ(xml.find(hidden), std::string::npos) << hidden;
  EXPECT_NE(xml.find("<NumericTranslationMode>tmDigits</NumericTranslationMode>"),
            std::string::npos);
}

// Fills the unit with values that differ from the initial ones, saves and reloads it twice, and
// compares. The special cases are markup characters, line breaks, audio bytes, repeated words and
// references to objects that come later in the file.
TEST(FirmwareUnit, AFullyPopulatedUnitReadsBackAsItWasWritten) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  BuildCountryTable();
  TdornFirmwareModem* modem = unit->GetModemSettings();
  modem->CountryCode->SetAsString("b5");
  modem->PatchCRC->SetAsString("A1B2C3D4");
  modem->VoiceGain->SetValue(180);
  modem->Threshold->SetValue(777);
  modem->SupportBlindDialling->SetValue(true);
  unit->GetConfigurationSettings()->ZarnProjectName->SetAsString("HOME");
  unit->GetNotificationSettings()->Count->SetValue(3);
  unit->GetNotificationSettings()->Mode->SetValue(nsHangUp);
  unit->GetNotificationGroup2()->Phone2->SetAsString("0299 1234");
  // A new unit refuses more than 3 rings here, so 6 and 9 depend on the settings made above;
  // moving these two lines to the top of the test would make them fail.
  unit->RingsHome->SetValue(6);
  unit->RingsAway->SetValue(9);
  unit->UseSecuritySystemIntegration->SetValue(true);
  // Four characters, the most this attribute takes, and three of them have to be escaped in XML.
  unit->AccessCodeEscapeSequence->SetAsString("1<&\"");
  unit->LongSilenceLength->SetValue(4000);
  unit->DTMFTimeout->SetValue(12);
  unit->NumericTranslationMode->SetValue(tmValue);
  unit->Mode->SetValue(umAway);
  unit->DialMode->SetValue(dmTone);
  unit->RingAnswerType->SetValue(atOnSecondDialIn);
  unit->MultipleRingTimeDelay->SetValue(90);
  unit->GetInstaller()->Company->SetAsString("Acme & Sons");
  // XML parsers normally turn CR LF in text into a bare LF, so the comparison after the reload
  // shows whether the carriage return survives.
  unit->GetProjectDetails()->Notes->SetAsString("line 1\r\nline 2");
  unit->CurrentNetwork->SetObject(project.Network254);
  unit->DoorBellGroup->SetAddresses(254, 56, 7);

  TdornCustomWord* gate = unit->CustomWords->AddCustomWord();
  gate->Word->SetAsString("gate");
  gate->AudioData->GetStream() = {128, 1, 255, 7};
  TdornCustomWord* open = unit->CustomWords->AddCustomWord();
  open->Word->SetAsString("open");
  // DoorBellWord is saved before CustomWords, so on reading, the reference turns up before the
  // word it names and has to be resolved afterwards.
  unit->DoorBellWord->SetObject(gate);

  TdornFirmwareUser* user = unit->Users->AddItem();
  user->UserName->SetAsString("Anne");
  user->ID->SetAsString("12");
  user->Profile->SetValue(upSuper);
  TdornFirmwareSecurityZone* zone = unit->SecurityZones->AddItem();
  zone->ZoneNumber->SetValue(4);
  zone->FirmwareUnit->SetObject(unit);
  zone->Description->Add(gate);
  for (int i = 0; i < 2; ++i) {
    TdornFirmwareDevice* device = unit->Devices->AddItem();
    device->FirmwareUnit->SetObject(unit);
    device->ReportStatus->SetValue(true);
    device->AllowControl->SetValue(true);
    device->AnnounceMode->SetValue(nmHomeOnly);
    device->LevelReportStyle->SetValue(rsOnOff);
    device->Group->SetAddresses(254, 56, 7);
    device->Description->Add(gate);
    device->Description->Add(open);
    // The same word is added twice, as a phrase must keep both its order and its repeats: "{gate}
    // {open} {gate}".
    device->Description->Add(gate);
  }
  unit->GetGotoHomeModeSettings()->Device->SetObject(unit->Devices->Item(1));
  unit->GetGotoHomeModeSettings()->Level->SetValue(200);
  unit->SecurityEvents->Item(5)->Message->Add(open);
  unit->SecurityEvents->Item(5)->Group2Mode->SetValue(nmHomeAndAway);
  // Added against the order of their IDs, so that the sorting on load is visible.
  for (int id : {MW_GOODBYE, MW_WELCOME}) {
    TdornFirmwareMenuItem* item = unit->MenuItems->AddItem();
    item->ID->SetValue(id);
    item->MenuItemType->SetValue(mitSecurityOn);
    item->Description->Add(open);
  }

  std::string xml = GetXMLText(unit);
  // A reference within the workspace is saved as DORN and the object's OID, followed by an XML
  // comment with its text for a human reader. References into the tag database name addresses
  // instead: network 254, application 56 and group 7 give N254,A56,G7.
  EXPECT_NE(xml.find("<OID>DORN|" + gate->GetOIDText() + "</OID> <!-- CustomWord: {gate} -->"),
            std::string::npos);
  EXPECT_NE(xml.find("<Group>TAGDB|N254,A56,G7</Group>"), std::string::npos);
  EXPECT_NE(xml.find("<CurrentNetwork>TAGDB|N254</CurrentNetwork>"), std::string::npos);
  project.Reload();
  // The unit is fetched again after each reload, and its words, devices and events are reached
  // through it anew. Pointers taken earlier, such as gate and open, are not used past this point;
  // the network and group of the project still are.
  unit = project.Unit.get();
  // The menu items come back sorted by message ID.
  EXPECT_EQ(unit->MenuItems->Item(0)->ID->GetValue(), MW_WELCOME);
  EXPECT_EQ(unit->MenuItems->Item(1)->ID->GetValue(), MW_GOODBYE);
  // Written again, the unit reads back to the same text.
  xml = GetXMLText(unit);
  // The first text cannot serve for this comparison, because loading sorts the menu items and so
  // changes their order. The text written after the first reload is already sorted, and a second
  // round must reproduce it exactly.
  project.Reload();
  unit = project.Unit.get();
  EXPECT_EQ(GetXMLText(unit), xml);

  EXPECT_EQ(unit->GetModemSettings()->MaximumRingsToAnswer->GetValue(), 9);
  EXPECT_EQ(unit->RingsAway->GetValue(), 9);
  EXPECT_EQ(unit->GetProjectDetails()->Notes->GetAsString(), "line 1\r\nline 2");
  EXPECT_EQ(unit->GetCurrentNetwork(), project.Network254);
  EXPECT_EQ(unit->GetDoorBellGroup(), project.Group7);
  ASSERT_EQ(unit->CustomWords->GetCount(), 2);
  auto* gateRead = dynamic_cast<TdornCustomWord*>(unit->CustomWords->Item(0));
  ASSERT_NE(gateRead, nullptr);
  EXPECT_EQ(gateRead->GetAudio(), (TByteArray{128, 1, 255, 7}));
  EXPECT_EQ(unit->GetDoorBellWord(), gateRead);
  ASSERT_EQ(unit->Devices->GetCount(), 2);
  EXPECT_EQ(unit->Devices->Item(1)->Number->GetValue(), 1);
  EXPECT_EQ(unit->Devices->Item(1)->Description->GetPhraseText(), "{gate} {open} {gate}");
  EXPECT_EQ(unit->Devices->Item(0)->Group->GetGroup(), project.Group7);
  EXPECT_EQ(unit->GetGotoHomeModeSettings()->Device->GetObject(), unit->Devices->Item(1));
  // Loading must replace the events a unit starts with; adding the saved ones to them would give
  // 68.
  EXPECT_EQ(unit->SecurityEvents->GetCount(), 34);
  EXPECT_EQ(unit->SecurityZones->Item(0)->DoGetDisplayText(), "{gate}");
  FinaliseOlvaPreferences();
}

// Loading clears the whole unit first, and cleared is not the same as new: VoiceGain falls to its
// minimum of 75, not to the initial 150, and the 34 security events are gone. A caller that wants
// the initial values cannot get them by loading a partial file.
TEST(FirmwareUnit, ElementsMissingFromTheFileLeaveTheClearedValues) {
  TUnitProject project;
  // Gives the load something to remove, so that the count of 0 below proves that a collection is
  // emptied even when its element is missing.
  project.Unit->Devices->AddItem();
  project.Unit->LoadFromXMLText(
      "<FirmwareUnit><ModemSettings><FirmwareModem><Threshold>800</Threshold>"
      "</FirmwareModem></ModemSettings><RingsHome>3</RingsHome></FirmwareUnit>");
  TdornFirmwareUnit* unit = project.Unit.get();
  EXPECT_EQ(unit->GetModemSettings()->VoiceGain->GetValue(), 75);
  EXPECT_EQ(unit->GetModemSettings()->Threshold->GetValue(), 800);
  EXPECT_EQ(unit->DTMFTimeout->GetValue(), 5);
  EXPECT_EQ(unit->RingsHome->GetValue(), 3);
  EXPECT_EQ(unit->Devices->GetCount(), 0);
  EXPECT_EQ(unit->SecurityEvents->GetCount(), 0);
  EXPECT_EQ(unit->NumericTranslationMode->GetValue(), tmUnused);  // enumerations clear to 0

  // A value outside its range fails the load.
  EXPECT_EQ(MessageOf([&] {
              unit->LoadFromXMLText("<FirmwareUnit><DTMFTimeout>41</DTMFTimeout></FirmwareUnit>");
            }),
            "Value of Integer greater than Max (40)");
}

TEST(FirmwareUnit, ANewNetworkMovesEveryDeviceGroupAndTheDoorBellGroup) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  // The arguments are network, application and group, so these devices start at N1,A56,G3 and
  // N1,A56,G7.
  for (int g : {3, 7}) unit->Devices->AddItem()->Group->SetAddresses(1, 56, g);
  unit->DoorBellGroup->SetAddresses(1, 202, 9);

  unit->CurrentNetwork->SetObject(project.Network254);
  // One attribute answers three references, each a shorter part of the same address: the group,
  // its application and its network. All three have to show the new network.
  TZarnGroupReferenceAttribute* first = unit->Devices->Item(0)->Group;
  EXPECT_EQ(first->GetGroupReference()->GetXMLContent(), "TAGDB|N254,A56,G3");
  EXPECT_EQ(first->GetApplicationReference()->GetXMLContent(), "TAGDB|N254,A56");
  EXPECT_EQ(first->GetNetworkReference()->GetXMLContent(), "TAGDB|N254");
  EXPECT_EQ(unit->Devices->Item(1)->Group->GetGroup(), project.Group7);
  EXPECT_EQ(unit->DoorBellGroup->GetGroupReference()->GetXMLContent(), "TAGDB|N254,A202,G9");

  unit->CurrentNetwork->SetObject(nullptr);
  EXPECT_EQ(unit->CurrentNetwork->GetXMLContent(), "");
  // Taking the network away does not undo the move: the groups stay on 254.
  EXPECT_EQ(unit->Devices->Item(0)->Group->GetNetworkAddress(), 254);

  // A network that cannot be found unbinds the reference and moves nothing.
  unit->CurrentNetwork->SetXMLValue("TAGDB|N77");
  EXPECT_EQ(unit->CurrentNetwork->GetXMLContent(), "");
  EXPECT_EQ(unit->Devices->Item(0)->Group->GetNetworkAddress(), 254);
}

// A reference follows the unit's network with what it names and nothing more, whichever way
// the network changes: application and group 255 would be saved as the installer's choice. One
// that names nothing is given the network for its lists and still saves empty, as it was read.
TEST(FirmwareUnit, AReferenceFollowsTheNetworkNamingNoMoreThanItDid) {
  struct Case {
    const char* Before;  // as read from a file
    const char* After;
  };
  // Each row becomes one device, in this order, so the row index is also the device index in the
  // checks below. The first two rows name no application, and the checks on GetNetwork rely on
  // them being devices 0 and 1.
  const Case cases[] = {
      {"", ""},                    // a device the old-format converter found without addresses
      {"TAGDB|N1", "TAGDB|N254"},  // a new device nobody has bound yet
      {"TAGDB|N1,A136", "TAGDB|N254,A136"},
      {"TAGDB|N1,A56,G7", "TAGDB|N254,A56,G7"},
  };
  struct Road {
    const char* Name;
    TTagZarnNetwork* TUnitProject::*Network;  // the unit's network while the devices are made
    std::function<void(TUnitProject&)> Take;
  };
  // On the first road the devices are made under network 1, and setting network 254 moves them. On
  // the second the unit is on 254 from the start, so no change of network reaches the N1
  // references read from the file, and MoveGroupsOntoCurrentNetwork has to be called after the
  // reload.
  const Road roads[] = {
      {"network changed", &TUnitProject::Network1,
       [](TUnitProject& p) { p.Unit->CurrentNetwork->SetObject(p.Network254); }},
      // The devices are read after the unit's network.
      {"file read", &TUnitProject::Network254,
       [](TUnitProject& p) {
         p.Reload();
         p.Unit->MoveGroupsOntoCurrentNetwork();
       }},
  };
  for (const Road& road : roads) {
    TUnitProject project;
    project.Unit->CurrentNetwork->SetObject(project.*road.Network);
    for (const Case& c : cases) project.Unit->Devices->AddItem()->Group->SetXMLValue(c.Before);
    // Makes the door bell group name nothing, so it is held to the same rule as the first device:
    // it must still save empty.
    project.Unit->DoorBellGroup->Clear();
    road.Take(project);
    TdornFirmwareUnit* unit = project.Unit.get();
    ASSERT_EQ(unit->Devices->GetCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(unit->Devices->Item(static_cast<int>(i))->Group->GetXMLContent(), cases[i].After)
          << road.Name << ": " << cases[i].Before;
    EXPECT_EQ(unit->DoorBellGroup->GetXMLContent(), "") << road.Name;
    // A reference that names a network alone, or nothing, offers that network's applications.
    for (TZarnGroupReferenceAttribute* group :
         {unit->Devices->Item(0)->Group, unit->Devices->Item(1)->Group, unit->DoorBellGroup})
      EXPECT_EQ(group->GetNetwork(), project.Network254) << road.Name;
  }
}

TEST(FirmwareWorkSpace, IsTheDORNWorkspaceOfEveryModelObjectAndOwnsItsTagDataBase) {
  TUnitProject project;
  TdornWorkSpace* workSpace = project.WorkSpace.get();
  EXPECT_EQ(workSpace->GetWorkSpaceType(), "DORN");
  EXPECT_EQ(workSpace->Version, "3.0");
  EXPECT_TRUE(workSpace->SaveInStudio);
  EXPECT_TRUE(workSpace->AnnotateReferences);
  ASSERT_NE(workSpace->GetTagDataBase(), nullptr);
  EXPECT_EQ(workSpace->GetTagDataBase()->GetWorkSpaceType(), "TAGDB");
  EXPECT_EQ(workSpace->GetTagDataBase()->Version, "1.0");
  EXPECT_EQ(MessageOf([&] { workSpace->GetTagDataBase()->SetID("HOME"); }),
            "Cannot Set the ID of a TTagDataBaseWorkSpace");

  auto user = MakeOwned<TdornFirmwareUser>();
  EXPECT_EQ(user->WorkSpace(), workSpace);
  // This user was never added to the unit, yet its path finds it: belonging to the workspace is
  // enough.
  EXPECT_EQ(FindObjectByPath("DORN|" + user->GetOIDText()), user.get());
  auto stranger = MakeOwned<TTestTagObject>();
  // The qualified name calls the base class version even if the test class overrides GetWorkSpace,
  // so it is the default answer that must not be the DORN workspace.
  EXPECT_NE(stranger->TCustomKeshObject::GetWorkSpace(), workSpace);

  // The flag is reset first, as the steps before may have set it; then a change in the installer,
  // an object inside the unit, has to reach the workspace.
  workSpace->SetModified(false);
  project.Unit->GetInstaller()->City->SetAsString("Perth");
  EXPECT_TRUE(workSpace->GetModified());
}
