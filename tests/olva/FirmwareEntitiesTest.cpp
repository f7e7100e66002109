/*
 * Tests the rules that the objects of a firmware unit apply to their own attributes: values that
 * reset or limit others, numbering, rounding, defaults and texts. Most tests create a
 * TUnitProject, change attributes as an editor would and read back what the object made of them.
 * MessageOf turns a refused value into its message, so a test can check both the refusal and the
 * value that stayed. Preferences are shared state outside the project, which is why the installer
 * test clears them at its end.
 */
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "olva/model/OlvaPreferences.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"

TEST(FirmwareDevice, WithoutStatusReportsADeviceIsNeitherAnnouncedNotifiedNorControlled) {
  TUnitProject project;
  TdornFirmwareDevice* device = project.Unit->Devices->AddItem();
  EXPECT_EQ(device->LevelReportStyle->GetValue(), rsPercent);
  // Status reports are switched on first, so that the settings below are made on a device that may
  // have them.
  device->ReportStatus->SetValue(true);
  device->AllowControl->SetValue(true);
  device->AnnounceMode->SetValue(nmHomeAndAway);
  device->Group1Mode->SetValue(nmAwayOnly);
  device->Group2Mode->SetValue(nmHomeOnly);
  device->LevelReportStyle->SetValue(rsValue);

  // Switching off resets the three notify modes and the control flag in one step. The level style
  // is not part of this and keeps rsValue.
  device->ReportStatus->SetValue(false);
  EXPECT_EQ(device->AnnounceMode->GetValue(), nmNone);
  EXPECT_EQ(device->Group1Mode->GetValue(), nmNone);
  EXPECT_EQ(device->Group2Mode->GetValue(), nmNone);
  EXPECT_FALSE(device->AllowControl->GetValue());
  EXPECT_EQ(device->LevelReportStyle->GetValue(), rsValue);

  // Control can be set while status reports are off, and switching them on leaves it alone. The
  // reset belongs to the step to off, and the modes it cleared do not come back.
  device->AllowControl->SetValue(true);
  device->ReportStatus->SetValue(true);
  EXPECT_TRUE(device->AllowControl->GetValue());
  EXPECT_EQ(device->AnnounceMode->GetValue(), nmNone);
}

// The number follows from the place in the list, so it changes when another device is deleted or
// moved. Code that needs a lasting identity cannot use it.
TEST(FirmwareDevice, DevicesAreNumberedByTheirPosition) {
  TUnitProject project;
  TdornFirmwareDeviceCollection* devices = project.Unit->Devices;
  for (int i = 0; i < 3; ++i) devices->AddItem();
  TdornFirmwareDevice* last = devices->Item(2);
  EXPECT_EQ(last->Number->GetValue(), 2);
  devices->Delete(0);
  EXPECT_EQ(devices->Item(0)->Number->GetValue(), 0);
  EXPECT_EQ(last->Number->GetValue(), 1);
  // Moves the device in question from position 1 to the front; the one that was there becomes
  // number 1.
  devices->Move(1, 0);
  EXPECT_EQ(last->Number->GetValue(), 0);
  EXPECT_EQ(devices->Item(1)->Number->GetValue(), 1);
}

// The order decides at both ends of the range: 1209 is first cut to 1200 and accepted, while 399
// is cut to 390 and refused.
TEST(FirmwareModem, TheThresholdIsRoundedDownToAMultipleOfTenBeforeItsRangeIsTested) {
  TUnitProject project;
  TIntegerAttribute* threshold = project.Unit->GetModemSettings()->Threshold;
  struct Case {
    int32_t Offered;
    int32_t Stored;
    std::string Message;
  };
  for (const Case& c : std::vector<Case>{{1209, 1200, ""},
                                         {405, 400, ""},
                                         {1234, 400, "Value of Integer greater than Max (1200)"},
                                         {1210, 400, "Value of Integer greater than Max (1200)"},
                                         {399, 400, "Value of Integer less than Min (400)"},
                                         {777, 770, ""}}) {
    // Starts each case from 400, so a refused value is seen by the 400 that stays and does not
    // depend on the case before.
    threshold->SetValue(400);
    EXPECT_EQ(MessageOf([&] { threshold->SetValue(c.Offered); }), c.Message) << c.Offered;
    EXPECT_EQ(threshold->GetValue(), c.Stored) << c.Offered;
  }
}

TEST(FirmwareModem, TheCountryGivesTheRingLimitsOfModemAndUnit) {
  TUnitProject project;
  // The table has to exist before a country code is set, because the code is looked up in it to
  // get the limits.
  BuildCountryTable();
  TdornFirmwareUnit* unit = project.Unit.get();
  TdornFirmwareModem* modem = unit->GetModemSettings();
  // Written in small letters here and in capitals further down; both find the country. Its upper
  // limit of 9 leaves room for the 7 rings set next.
  modem->CountryCode->SetAsString("b5");
  unit->RingsAway->SetValue(7);
  unit->RingsHome->SetValue(2);

  // The limits become 2 to 3. The 7 rings for away are pulled down to 3, and the 2 rings for home
  // are within the range and stay.
  modem->CountryCode->SetAsString("9c");
  EXPECT_EQ(modem->MinimumRingsToAnswer->GetValue(), 2);
  EXPECT_EQ(modem->MaximumRingsToAnswer->GetValue(), 3);
  EXPECT_EQ(unit->RingsAway->GetValue(), 3);
  EXPECT_EQ(unit->RingsHome->GetValue(), 2);
  for (TIntegerAttribute* rings : {unit->RingsAway, unit->RingsHome}) {
    EXPECT_EQ(rings->Min, 2);
    EXPECT_EQ(rings->Max, 3);
  }
  EXPECT_EQ(MessageOf([&] { unit->RingsHome->SetValue(4); }),
            "Value of Integer greater than Max (3)");

  // Wider limits do not bring back the earlier 7: the value was changed, not just hidden.
  modem->CountryCode->SetAsString("B5");
  EXPECT_EQ(unit->RingsAway->GetValue(), 3);
  EXPECT_EQ(unit->RingsAway->Max, 9);
  EXPECT_EQ(modem->MaximumRingsToAnswer->GetValue(), 9);

  // A code the table does not know allows 2 to 9 rings.
  modem->CountryCode->SetAsString("9c");
  modem->CountryCode->SetAsString("zz");
  EXPECT_EQ(unit->RingsHome->Max, 9);
  EXPECT_EQ(modem->MaximumRingsToAnswer->GetValue(), 9);

  // A modem outside a unit keeps its own limits only.
  auto loose = MakeOwned<TdornFirmwareModem>(project.WorkSpace.get());
  loose->CountryCode->SetAsString("9C");
  EXPECT_EQ(loose->MaximumRingsToAnswer->GetValue(), 3);
  FinaliseOlvaPreferences();
}

TEST(FirmwareInstaller, ANewInstallerHoldsTheDefaultsWhichChangeOnlyBySaveAsDefaults) {
  TUnitProject project;
  // Set before the installer is created, because the constructor reads them. The numbers are
  // positions in the list of installer fields, such as 1 for the company and 11 for the web site.
  InstallerDefaultPreference(1)->SetValue("Acme");
  InstallerDefaultPreference(11)->SetValue("acme.example");
  InstallerDefaultPreference(3)->SetValue(std::string(150, 'c'));
  std::string street;
  // Builds 120 characters that take two bytes each in UTF-8, 240 bytes in all, to tell a cut by
  // characters from a cut by bytes.
  for (int i = 0; i < 60; ++i) street += "\u00fc\u00df";
  InstallerDefaultPreference(2)->SetValue(street);
  auto installer = MakeOwned<TdornInstaller>(project.WorkSpace.get());
  EXPECT_EQ(installer->Company->GetAsString(), "Acme");
  EXPECT_EQ(installer->WebSite->GetAsString(), "acme.example");
  // A default longer than the attribute allows is cut, by characters.
  EXPECT_EQ(installer->City->GetAsString(), std::string(100, 'c'));
  // The limit of 100 characters is 200 bytes of this text; a cut by bytes would leave just 50
  // characters.
  EXPECT_EQ(installer->Address->GetAsString(), street.substr(0, 200));
  EXPECT_EQ(installer->InstallerName->GetAsString(), "");

  // The blanks at both ends do not reach the saved default, which is "Other Co".
  installer->Company->SetAsString("  Other Co ");
  installer->Email->SetAsString("info@other.example");
  EXPECT_EQ(InstallerDefaultPreference(1)->Value(), "Acme");
  installer->SaveAsDefaults();
  EXPECT_EQ(InstallerDefaultPreference(1)->Value(), "Other Co");
  EXPECT_EQ(InstallerDefaultPreference(10)->Value(), "info@other.example");

  installer->Company->SetAsString("changed");
  // Loading overwrites what was typed since the last save, so "changed" is lost.
  installer->LoadDefaults();
  EXPECT_EQ(installer->Company->GetAsString(), "Other Co");
  // The preferences outlive this installer and project, and values left here would turn up in
  // installers that later tests create.
  for (int i = 0; i < InstallerDefaultCount; ++i) InstallerDefaultPreference(i)->SetValue("");
}

TEST(FirmwareEnumerations, CaptionsAreShownIdentifiersWrittenAndAllThreeFormsRead) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  TdornFirmwareDevice* device = unit->Devices->AddItem();
  TdornFirmwareUser* user = unit->Users->AddItem();
  // Text is what is offered; the other three columns are the forms the attribute then has to give
  // back, whichever form was offered.
  struct Case {
    TEnumeratedTypeAttribute* Attribute;
    std::string Text;  // offered
    int32_t Ordinal;
    std::string Caption;
    std::string Identifier;
  };
  // The offered texts mix ordinals such as "2", captions such as "Away Mode" and identifiers. The
  // identifier "rsonoff" shows that letter case does not matter.
  for (const Case& c : std::vector<Case>{
           {device->LevelReportStyle, "2", rsValue, "Value", "rsValue"},
           {device->LevelReportStyle, "Percent before", rsPercentBefore, "Percent before",
            "rsPercentBefore"},
           {device->LevelReportStyle, "rsonoff", rsOnOff, "On or Off", "rsOnOff"},
           {device->AnnounceMode, "Home and Away", nmHomeAndAway, "Home and Away", "nmHomeAndAway"},
           {device->Group1Mode, "nmHomeOnly", nmHomeOnly, "Home Only", "nmHomeOnly"},
           {unit->Mode, "Away Mode", umAway, "Away Mode", "umAway"},
           {unit->GetNotificationSettings()->Mode, "2", nsHangUp, "Hangup", "nsHangUp"},
           {unit->NumericTranslationMode, "Value", tmValue, "Value", "tmValue"},
           {unit->DialMode, "Tone", dmTone, "Tone", "dmTone"},
           {user->Profile, "Monitor and Control", upControl, "Monitor and Control", "upControl"},
           {user->Profile, "Super", upSuper, "Super", "upSuper"},
           {unit->RingAnswerType, "On Second Dial Attempt", atOnSecondDialIn,
            "On Second Dial Attempt", "atOnSecondDialIn"},
       }) {
    c.Attribute->SetAsString(c.Text);
    EXPECT_EQ(c.Attribute->GetValue(), c.Ordinal) << c.Text;
    EXPECT_EQ(c.Attribute->GetAsString(), c.Caption) << c.Text;
    EXPECT_EQ(c.Attribute->GetXMLContent(), c.Identifier) << c.Text;
  }
  // rsUnused belongs to the type but is refused as a setting. It can still be the value of a
  // device read from XML, as the next test shows.
  EXPECT_EQ(MessageOf([&] { device->LevelReportStyle->SetValue(rsUnused); }), "Invalid value");
  EXPECT_EQ(MessageOf([&] { unit->NumericTranslationMode->SetAsString("Words"); }),
            "Invalid value");
}

TEST(FirmwareEntities, ItemsReadFromXMLStartFromTheClearedValues) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  // The items have no content except one announce mode, so whatever their attributes hold
  // afterwards comes from the start values of loading.
  unit->LoadFromXMLText(
      "<FirmwareUnit><Users><FirmwareUser/></Users><SecurityZones><SecurityZone/></SecurityZones>"
      "<Devices><FirmwareDevice/></Devices><SecurityEvents><FirmwareSecurityEvent>"
      "<AnnounceMode>nmHomeOnly</AnnounceMode></FirmwareSecurityEvent></SecurityEvents>"
      "<MenuItems><MenuItem/></MenuItems><CustomWords><CustomWord/></CustomWords></FirmwareUnit>");
  // The initial values that differ from the cleared ones.
  EXPECT_EQ(unit->Devices->Item(0)->LevelReportStyle->GetValue(), rsUnused);
  TdornFirmwareSecurityEvent* event = unit->SecurityEvents->Item(0);
  EXPECT_EQ(event->SecurityIndex->GetValue(), 0);
  EXPECT_EQ(event->AnnounceMode->GetValue(), nmHomeOnly);

  struct TCase {
    TKeshObjectReferenceCollection* Collection;
    const char* ClassName;
  };
  for (const TCase& c : std::vector<TCase>{{unit->Users, "TdornFirmwareUser"},
                                           {unit->SecurityZones, "TdornFirmwareSecurityZone"},
                                           {unit->Devices, "TdornFirmwareDevice"},
                                           {unit->SecurityEvents, "TdornFirmwareSecurityEvent"},
                                           {unit->MenuItems, "TdornFirmwareMenuItem"},
                                           {unit->CustomWords, "TdornCustomWord"}}) {
    SCOPED_TRACE(c.ClassName);
    ASSERT_EQ(c.Collection->GetCount(), 1);
    TKeshObject* item = c.Collection->GetItem(0);
    EXPECT_EQ(item->ClassName(), c.ClassName);
    TAttributeManager* attributes = item->Attributes();
    for (int i = 0; i < attributes->GetCount(); ++i) {
      TKelAttribute* attribute = attributes->GetAttribute(i);
      // Attributes that are not streamed play no part in loading, and the announce mode of the
      // event is the one value the XML sets.
      if (!attribute->IsStreamed() || attribute == event->AnnounceMode) continue;
      SCOPED_TRACE(attribute->GetName());
      if (auto* integer = dynamic_cast<TIntegerAttribute*>(attribute)) {
        // A cleared integer holds its lower limit, since 0 may lie outside the range. Attributes
        // of kinds not listed in this chain are passed over without a check.
        EXPECT_EQ(integer->GetValue(), integer->Min);
      } else if (auto* enumeration = dynamic_cast<TEnumeratedTypeAttribute*>(attribute)) {
        EXPECT_EQ(enumeration->GetValue(), 0);
      } else if (auto* boolean = dynamic_cast<TBooleanAttribute*>(attribute)) {
        EXPECT_FALSE(boolean->GetValue());
      } else if (auto* text = dynamic_cast<TStringAttribute*>(attribute)) {
        EXPECT_EQ(text->GetAsString(), "");
      }
    }
  }
}

TEST(FirmwareEntities, DisplayTextsOfTheModelObjects) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  TdornFirmwareUser* user = unit->Users->AddItem();
  TdornFirmwareDevice* device = unit->Devices->AddItem();
  TdornFirmwareSecurityZone* zone = unit->SecurityZones->AddItem();
  TdornFirmwareMenuItem* item = unit->MenuItems->AddItem();
  struct Case {
    TCustomKeshObject* Object;
    std::string Text;
  };
  // The texts shown while nothing has been entered. Users, devices, zones and menu items had to be
  // added above, whereas a new unit already has security events.
  for (const Case& c : std::vector<Case>{
           {unit, "Unit"},
           {unit->GetModemSettings(), "Modem Settings"},
           {unit->GetConfigurationSettings(), "Configuration"},
           {unit->GetNotificationSettings(), "Notification Settings"},
           {unit->GetNotificationGroup1(), "Notification Group"},
           {unit->GetGotoAwayModeSettings(), "Device Level"},
           {unit->GetWordLibrary(), "Library"},
           {user, "User ID: <Unknown User>"},
           {device, "<No Description>"},
           {zone, "<No Description>"},
           {unit->SecurityEvents->Item(0), "<No Message>"},
           {item, " <No Description>"},
       })
    EXPECT_EQ(c.Object->GetDisplayText(), c.Text);
  user->ID->SetAsString("1234");
  EXPECT_EQ(user->GetDisplayText(), "User ID: 1234");
  // The name of an item as its collection gives it. "SecurityEvent" is a single word, unlike
  // "Security Zone".
  EXPECT_EQ(unit->Users->TagText, "User");
  EXPECT_EQ(unit->SecurityZones->TagText, "Security Zone");
  EXPECT_EQ(unit->SecurityEvents->TagText, "SecurityEvent");
}
