/*
 * Converts project files of the first format and checks the XML that results, then opens such a
 * file as a whole project. FirstFormatText writes the file with numbered OIDs, Convert parses it
 * and lets the convertor change the parsed document in place, and Element finds an object again by
 * its number. The last test goes through Open instead and looks at the loaded unit, so it also
 * covers what is added after the conversion.
 */
#include <gtest/gtest.h>

#include "HomeWordOid.h"
#include "ProjectFixtures.h"
#include "keshxml/Kel_TKeshXMLPersistence.h"
#include "olva/project/TDornConvertor.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"

namespace {

// The retired pair and the built-in words that replace it: RetiredOff turns into StatusOff and
// RetiredOn into StatusOn.
const std::string RetiredOff = "{009848F6-2675-495F-B2BF-1587EC0049B5}";
const std::string RetiredOn = "{792A32C8-24E0-471D-930B-54789A3AD5F5}";
const std::string StatusOff = "{EF380E87-6B1E-48B1-9638-EAB4772F0217}";
const std::string StatusOn = "{069C8AB1-8B17-44D2-AD44-4E44D9024DF8}";

std::string Oid(int n) {
  char text[40];
  // The number is padded to twelve digits, so the text has 38 characters and fits the buffer with
  // its closing zero.
  std::snprintf(text, sizeof text, "{C0FC0000-0000-4000-8000-%012d}", n);
  return text;
}

// An empty application or group leaves its element out altogether, which differs from an empty
// element. ReportStatus is there to show that a conversion keeps the children it has no business
// with.
std::string Device(int n, const std::string& application, const std::string& group) {
  return "<FirmwareDevice><OID>" + Oid(n) + "</OID><Network>" + Oid(2) + "</Network>" +
         (application.empty() ? "" : "<ZarnApplication>" + application + "</ZarnApplication>") +
         (group.empty() ? "" : "<GroupAddress>" + group + "</GroupAddress>") +
         "<ReportStatus>True</ReportStatus></FirmwareDevice>\r\n";
}

// A first-format project: networks and applications inside it, devices that point at an
// application by OID and at a group by number, the threshold in the old unit, and a phrase
// with the retired word OIDs.
std::string FirstFormatText(const std::string& threshold = "60.4") {
  // Numbers serve as names here: 1 is the unit, 2 the network, 3 the modem settings, 11 to 16 the
  // devices and 21 the menu item. Device 13 points at application 77, which is not listed, and
  // application 99 is listed without a number.
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<FirmwareUnit>\r\n<OID>" + Oid(1) +
         "</OID>\r\n"
         "<ModemSettings><FirmwareModem><OID>" +
         Oid(3) + "</OID><Threshold>" + threshold +
         "</Threshold><VoiceGain>120</VoiceGain></FirmwareModem></ModemSettings>\r\n"
         "<SecurityZoneNetwork>" +
         Oid(2) +
         "</SecurityZoneNetwork>\r\n"
         "<Networks><ZarnNetwork><OID>" +
         Oid(2) +
         "</OID><Number>254</Number></ZarnNetwork>"
         "</Networks>\r\n"
         "<ZarnApplications>"
         "<ZarnApplication><OID>" +
         Oid(56) +
         "</OID><Number>56</Number></ZarnApplication>"
         "<ZarnApplication><OID>" +
         Oid(202) +
         "</OID><Number>202</Number></ZarnApplication>"
         "<ZarnApplication><OID>" +
         Oid(99) +
         "</OID></ZarnApplication>"
         "</ZarnApplications>\r\n<Devices>\r\n" +
         Device(11, Oid(56), "3") + Device(12, Oid(56), "7") + Device(13, Oid(77), "5") +
         Device(14, Oid(202), "") + Device(15, Oid(99), "9") + Device(16, "", "4") +
         "</Devices>\r\n<MenuItems>\r\n"
         "<MenuItem><OID>" +
         Oid(21) +
         "</OID><ID>MW_LIGHT_DEVICE_STAT</ID><Description>"
         "<OID>" +
         HomeWordOid + "</OID><OID>" + RetiredOff + "</OID><OID>" + RetiredOn +
         "</OID></Description></MenuItem>\r\n"
         "</MenuItems>\r\n</FirmwareUnit>\r\n";
}

pugi::xml_node ElementWithOid(pugi::xml_document& document, const std::string& oid) {
  // Gives the first element whose first OID child matches, or a null node if there is none. A
  // phrase also has OID children, but they belong to words and so do not collide with the numbered
  // ones.
  return document.find_node(
      [&](pugi::xml_node node) { return std::string(node.child("OID").text().get()) == oid; });
}

}  // namespace

class TConvertorTest : public TProjectTest {
 protected:
  // The document of the file, converted.
  void Convert(const std::string& text) {
    // A new processor for each call, so a test can convert several texts without traces of the one
    // before.
    Processor = MakeOwned<TKeshXMLProcessor>();
    Processor->Parse(Write("Site.FCF", text));
    // The first format is recognised by this status, which the convertor starts from. A failure
    // here returns to the test with the document unconverted.
    ASSERT_EQ(Processor->Status, xpsNotKeshFile);
    MakeOwned<TDorn_V0_Convertor>()->ConvertDocument(Processor.get());
  }
  pugi::xml_node Element(int n) { return ElementWithOid(Processor->Document, Oid(n)); }

  TOwned<TKeshXMLProcessor> Processor;
};

// The path is put together from three places: number 254 from the network, number 56 from the
// application the device points at, and 3 from the device's own group address. If the application
// or the address is missing, no GROUP is written.
TEST_F(TConvertorTest, DevicesReferToTheirGroupsByPathAndTheBusObjectsGo) {
  Convert(FirstFormatText());
  struct TCase {
    int Device;
    const char* Group;  // none when the device gets no reference
  } cases[] = {
      {11, "TAGDB|N254,A56,G3"},
      {12, "TAGDB|N254,A56,G7"},  // the application serves every device that points at it
      {13, nullptr},              // an application the file lacks
      {14, nullptr},              // no group address
      {15, nullptr},              // an application without a number
      {16, nullptr},              // no application
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Device);
    pugi::xml_node device = Element(c.Device);
    ASSERT_TRUE(device);
    if (c.Group)
      EXPECT_STREQ(device.child("GROUP").text().get(), c.Group);
    else
      EXPECT_FALSE(device.child("GROUP"));
    // The old elements go even where they could not be turned into a reference, as with devices 13
    // to 16.
    for (const char* gone : {"Network", "GroupAddress", "ZarnApplication"})
      EXPECT_FALSE(device.child(gone)) << gone;
    EXPECT_STREQ(device.child("ReportStatus").text().get(), "True");
  }
  pugi::xml_node unit = Element(1);
  for (const char* gone : {"SecurityZoneNetwork", "Networks", "ZarnApplications"})
    EXPECT_FALSE(unit.child(gone)) << gone;
  EXPECT_TRUE(unit.child("Devices"));
}

// The phrase has to keep its order and length: the home word stays first, and each retired OID is
// replaced where it stands.
TEST_F(TConvertorTest, RetiredWordOidsGiveWayToTheBuiltInWordsInTheirPlaces) {
  Convert(FirstFormatText());
  std::vector<std::string> phrase;
  for (pugi::xml_node oid : Element(21).child("Description").children("OID"))
    phrase.push_back(oid.text().get());
  EXPECT_EQ(phrase, (std::vector<std::string>{HomeWordOid, StatusOff, StatusOn}));
}

TEST_F(TConvertorTest, TheThresholdIsReadLenientlyRoundedAndMadeTenTimesFiner) {
  // Rounding comes before the factor of ten, otherwise 60.4 would give 604. Halves go to the even
  // number, so 60.5 becomes 60 and 61.5 becomes 62. Blanks and letters are dropped, and of several
  // points the last one counts: "1.2.80" is read as 12.80, rounded to 13 and written as 130.
  const std::pair<std::string, std::string> cases[] = {
      {"60", "600"},
      {"60.4", "600"},
      {"60.5", "600"},
      {"61.5", "620"},
      {"6 0 mV", "600"},
      {"1.2.80", "130"},
      {"-40", "-400"},
      // A thousands comma is no decimal separator.
      {"1,000", "10000"},
      {"1,000.6", "10010"},
  };
  for (const auto& [old, expected] : cases) {
    SCOPED_TRACE(old);
    Convert(FirstFormatText(old));
    EXPECT_EQ(Element(3).child("Threshold").text().get(), expected);
  }
  // An empty threshold is left alone.
  Convert(FirstFormatText(""));
  EXPECT_STREQ(Element(3).child("Threshold").text().get(), "");
}

TEST_F(TConvertorTest, AFirstFormatProjectOpensAsAUnitWithTheMessagesItLacked) {
  EXPECT_EQ(Open(Write("Site.FCF", FirstFormatText())), PathOf("Site"));
  // The default text of 60.4 arrives as 600, a value the threshold attribute accepts.
  EXPECT_EQ(Unit->GetModemSettings()->Threshold->GetValue(), 600);
  EXPECT_EQ(Unit->GetModemSettings()->VoiceGain->GetValue(), 120);
  // Devices whose group could not be converted are kept; they just have no reference.
  ASSERT_EQ(Unit->Devices->GetCount(), 6);
  TZarnGroupReferenceAttribute* group = Unit->Devices->Item(0)->Group;
  EXPECT_EQ(group->GetNetworkAddress(), 254);
  EXPECT_EQ(group->GetApplicationAddress(), 56);
  EXPECT_EQ(group->GetGroupAddress(), 3);
  EXPECT_EQ(Unit->Devices->Item(1)->Group->GetGroupAddress(), 7);

  // The two messages are added in their places, with their phrases and the unit.
  ASSERT_EQ(Unit->MenuItems->GetCount(), 3);
  // The file has the first message only. Its phrase also shows that the replaced OIDs lead to
  // words of the library.
  struct TCase {
    int32_t Id;
    const char* Phrase;
  } cases[] = {
      {MW_LIGHT_DEVICE_STAT, "home off on"},
      {MW_TRANSPARENT_ENTERED, "Zarn connection mode entered"},
      {MW_REPROGRAMMING_ENTERED, "reprogramming mode entered"},
  };
  for (int i = 0; i < 3; ++i) {
    TdornFirmwareMenuItem* item = Unit->MenuItems->Item(i);
    EXPECT_EQ(item->ID->GetValue(), cases[i].Id);
    EXPECT_EQ(item->Description->GetPhraseText(), cases[i].Phrase);
  }
  // The added message has a fixed OID, not one made up at each load.
  EXPECT_EQ(Unit->MenuItems->Item(1)->GetOIDText(), "{298F65F2-3AFA-466F-864F-A9E2D50B9588}");
  EXPECT_EQ(Unit->MenuItems->Item(2)->FirmwareUnit->GetObject(), Unit);
  // The built-in words are there, as after every load.
  EXPECT_EQ(Unit->GetWordLibrary()->Words->GetCount(), 632);
}
