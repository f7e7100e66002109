/*
 * Tests the way from objects to XML text and back. TXProject supplies a tag database and a unit
 * workspace; a test fills the unit or a device, takes its text with GetXML or GetXMLText, and
 * often loads that text into a second unit to compare the two. Writer tests compare exact
 * characters, line breaks included, because the layout is part of what is fixed here. Reader tests
 * cover trimming, skipped elements, broken input, nesting depth and encodings, and AssignFrom is
 * held to the same result as writing and reading the text. Objects that a test adds beside the
 * project are destroyed before it, so links from the project to them have to be undone first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "ObjectXMLFixtures.h"
#include "support/ExpectFailure.h"

namespace {

// An object that streams nothing: its OID is not streamed.
class TXEmpty : public TKeshObject {
  KEL_CLASS(TXEmpty, TKeshObject)
 public:
  using inherited::inherited;
  // Initialise reads this member, so it must have its value before Initialise runs.
  std::string ElementName = "Empty";

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName(ElementName);
  }
};

}  // namespace

TEST(ObjectXMLWriter, WritesTheWorkedExampleAloneAndInsideItsWorkspace) {
  TXProject project;
  auto device = MakeExampleDevice(project);
  std::string oid = device->GetOIDText();
  // The identity is generated anew on each run, so its form is checked here and its text is then
  // put into the expected XML.
  EXPECT_TRUE(
      std::regex_match(oid, std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})")));
  const std::string expected = ExampleDeviceText(oid);
  EXPECT_EQ(GetXMLText(device.get()), expected);
  // GetXML ends with a line break that GetXMLText leaves out.
  EXPECT_EQ(device->GetXML(), expected + "\r\n");
  std::string appended = "<Studio> \r\n";
  // Appending keeps what the string already holds and adds no line break of its own.
  AppendXMLText(device.get(), appended);
  EXPECT_EQ(appended, "<Studio> \r\n" + expected);

  // The workspace sets its root object directly between its tags, without line breaks around it.
  project.Dorn->RootObject = device.get();
  EXPECT_EQ(project.Dorn->GetXML(),
            "<workspace type=\"DORN\" version=\"3.0\">" + expected + "</workspace>");
  // The id attribute appears once an ID is set; its quote and ampersand are escaped so that they
  // cannot end or break the attribute value.
  project.Dorn->SetID("a\"b&c");
  EXPECT_EQ(project.Dorn->GetXMLHeader(),
            "<workspace type=\"DORN\" version=\"3.0\" id=\"a&quot;b&amp;c\">");
  // The device is destroyed before the project, so the root has to point back to the unit or it
  // would be left dangling.
  project.Dorn->RootObject = project.Unit.get();
}

TEST(ObjectXMLWriter, EmptyAndNamelessObjects) {
  TXProject project;
  auto empty = MakeOwned<TXEmpty>(project.Dorn.get());
  EXPECT_EQ(empty->GetXML(), "<Empty></Empty>\r\n");
  EXPECT_EQ(GetXMLText(empty.get()), "<Empty></Empty>");

  // The name becomes the tag, so without one no element can be written and the writer refuses.
  empty->SetName("");
  try {
    empty->GetXML();
    FAIL() << "a nameless object was written";
  } catch (const EKeshObjectToXMLError& e) {
    EXPECT_STREQ(e.what(), "Foundation Object has no name, unable to stream to XML");
  }
}

TEST(ObjectXMLWriter, OwnedObjectsAreFollowedByABlankLineAndHeldObjectsAreWrappedInTheirAttribute) {
  TXProject project;
  TXUnit* unit = project.Unit.get();
  unit->Devices->AddNew();
  unit->GetSettings()->Retries->SetValue(3);
  std::string xml = unit->GetXML();
  // This text already ends with a line break; the second one expected below makes the blank line
  // after an owned object.
  std::string device = unit->Device(0)->GetXML();
  EXPECT_NE(xml.find("<Devices>\r\n" + device + "\r\n</Devices>"), std::string::npos) << xml;
  // The outer tag is the attribute's and the inner one the object's; both happen to be called
  // Settings. No blank line follows a held object.
  EXPECT_NE(xml.find("<Settings>\r\n" + unit->GetSettings()->GetXML() + "</Settings>"),
            std::string::npos)
      << xml;
  // A collection that is not streamed leaves no trace, not even an empty element.
  EXPECT_EQ(xml.find("<Hidden>"), std::string::npos);
}

TEST(ObjectXMLWriter, KeepsAReferenceWhoseTargetIsUnknownAndAnnotatesWhereAsked) {
  TXProject project;
  TXUnit* unit = project.Unit.get();
  auto* device = static_cast<TXDevice*>(unit->Devices->AddNew());
  // XML forbids two hyphens in a row inside a comment and a hyphen right before its end. The
  // annotation therefore shows this name as "A- -B-" followed by a blank.
  device->Name->SetAsString("A--B-");
  // The annotation shows the display text, which this makes the Name instead of the OID.
  device->Attributes()->SetDisplayIndex(1);
  // No object in the tag database has this OID. The reference is kept as text and written back
  // unchanged, with no annotation since there is nothing to name.
  unit->Favourites->AddOID("TAGDB|N999");
  unit->Favourites->Add(device);
  project.Dorn->AnnotateReferences = true;

  std::string xml = unit->GetXML();
  EXPECT_NE(xml.find("<Favourites>\r\n<OID>TAGDB|N999</OID>\r\n<OID>DORN|" + device->GetOIDText() +
                     "</OID> <!-- Device: A- -B- -->\r\n</Favourites>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(unit->Favourites->ReferenceCount(), 2);
  // The comment is no content: the document reads back.
  auto copy = MakeOwned<TXUnit>(project.Dorn.get());
  copy->LoadFromXMLText(xml);
  EXPECT_EQ(copy->Favourites->ReferenceCount(), 2);
}

TEST(ObjectXMLReader, TextIsGatheredOverTheWholeElementAndTrimmedOnce) {
  TXProject project;
  auto device = MakeOwned<TXDevice>(project.Dorn.get());
  // The parser hands "A ", "&" and " B" over one by one.
  device->LoadFromXMLText("<Device><Name>  A &amp; B \r\n</Name></Device>");
  // Trimming each piece by itself would give "A&B"; the inner blanks survive because the blanks
  // are cut once from the joined text.
  EXPECT_EQ(device->Name->GetAsString(), "A & B");
  device->LoadFromXMLText("<Device><Name>A&#13;&#10;B</Name></Device>");
  // A plain attribute also drops line breaks from inside its value.
  EXPECT_EQ(device->Name->GetAsString(), "AB");

  TXUnit* unit = project.Unit.get();
  // The carriage return is written as a character reference because an XML parser turns a plain CR
  // LF into a single LF. The multi-line attribute keeps the blanks and breaks at both ends.
  unit->LoadFromXMLText("<Unit><Notes>  line 1&#13;&#10;line 2\n\n</Notes></Unit>");
  EXPECT_EQ(unit->Notes->GetAsString(), "  line 1\r\nline 2\n\n");
  const std::string blob(50000, 'x');
  unit->Audio->GetStream().assign(blob.begin(), blob.end());
  std::string xml = GetXMLText(unit);
  // Emptied first so that the bytes compared below can only come from the text.
  unit->Audio->Clear();
  unit->LoadFromXMLText(xml);
  EXPECT_EQ(std::string(unit->Audio->GetStream().begin(), unit->Audio->GetStream().end()), blob);
}

TEST(ObjectXMLReader, UnknownElementsAreSkippedWithEverythingInThem) {
  TXProject project;
  TXUnit* unit = project.Unit.get();
  // The skipped parts hold names the unit knows: X must not replace the title T, and the inner
  // device must not join Devices. Hidden exists but is not streamed, so it is passed over too, and
  // Title2 shows that a shared beginning is not enough for a match.
  unit->LoadFromXMLText(
      "<Unit><Title>T</Title>"
      "<Bogus><Title>X</Title><Devices><Device><Name>inner</Name></Device></Devices></Bogus>"
      "<Hidden><Title>Y</Title><OID>TAGDB|N254</OID></Hidden>"
      "<Title2>Z</Title2>"
      "<Devices><Device><Name>D</Name><Bogus/></Device></Devices></Unit>");
  EXPECT_EQ(unit->Title->GetAsString(), "T");
  EXPECT_EQ(unit->Hidden->GetCount(), 0);
  ASSERT_EQ(unit->Devices->GetCount(), 1);
  EXPECT_EQ(unit->Device(0)->Name->GetAsString(), "D");
}

TEST(ObjectXMLReader, AfterLoadRunsOncePerObject) {
  TXProject project;
  TXUnit* unit = project.Unit.get();
  // Covers a held object, two owned devices and two parts one level deeper, among them elements
  // with no content, which must get their call as well.
  unit->LoadFromXMLText(
      "<Unit><Settings><Settings><Retries>4</Retries></Settings></Settings>"
      "<Devices><Device><Parts><Device/><Device><Name>P</Name></Device></Parts></Device>"
      "<Device/></Devices></Unit>");
  EXPECT_EQ(unit->AfterLoads, 1);
  EXPECT_EQ(unit->GetSettings()->AfterLoads, 1);
  EXPECT_EQ(unit->GetSettings()->Retries->GetValue(), 4);
  ASSERT_EQ(unit->Devices->GetCount(), 2);
  TXDevice* first = unit->Device(0);
  EXPECT_EQ(first->AfterLoads, 1);
  EXPECT_EQ(unit->Device(1)->AfterLoads, 1);
  ASSERT_EQ(first->Parts->GetCount(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(static_cast<TXDevice*>(first->Parts->GetItem(i))->AfterLoads, 1);
  EXPECT_EQ(static_cast<TXDevice*>(first->Parts->GetItem(1))->Name->GetAsString(), "P");
}

TEST(ObjectXMLReader, TheRootIsTheObjectWhateverItsNameAndOnlyInnerXMLAttributesSetValues) {
  TXProject project;
  TXUnit* unit = project.Unit.get();
  // The root tag is not compared with the object's name, and its Title attribute has no effect. On
  // the inner device, name in small letters still sets Name, and Unknown is ignored.
  unit->LoadFromXMLText(
      "<Other Title=\"root\"><Devices><Device name=\"from attribute\" Enabled=\"True\" "
      "Unknown=\"1\"/></Devices></Other>");
  EXPECT_EQ(unit->Title->GetAsString(), "");
  ASSERT_EQ(unit->Devices->GetCount(), 1);
  EXPECT_EQ(unit->Device(0)->Name->GetAsString(), "from attribute");
  EXPECT_TRUE(unit->Device(0)->Enabled->GetValue());
}

TEST(ObjectXMLReader, ParserErrorsPassOnAndTheObjectKeepsWhatWasRead) {
  TXProject project;
  TXUnit* unit = project.Unit.get();
  unit->Title->SetAsString("old");
  unit->Devices->AddNew();
  // The text breaks off inside Title. Notes was complete and is kept, the unfinished title is not
  // stored, and the device added before is gone because the old content is cleared before reading
  // starts.
  EXPECT_THROW(unit->LoadFromXMLText("<Unit><Notes>n</Notes><Title>t"), EKeshXMLParseError);
  EXPECT_EQ(unit->Notes->GetAsString(), "n");
  EXPECT_EQ(unit->Title->GetAsString(), "");
  EXPECT_EQ(unit->Devices->GetCount(), 0);

  unit->Title->SetAsString("kept");
  try {
    unit->LoadXML("<Unit/>", 2);
    FAIL();
  } catch (const EKeshObjectToXMLError& e) {
    EXPECT_STREQ(e.what(), "Unsupport XML Streaming method");
  }
  // An unsupported method and a file that cannot be opened both fail before anything is cleared,
  // so the title set above survives.
  EXPECT_THROW(unit->LoadXML("/nonexistent/unit.xml", xsmFileName), EInOutError);
  EXPECT_EQ(unit->Title->GetAsString(), "kept");
}

// Objects nested deeper than any file of the program holds are refused, with the place, before
// they are made: a tree thousands deep would exhaust the stack when it is freed or written.
TEST(ObjectXMLReader, ADocumentNestedBeyondTheBoundIsRefusedWithItsPlace) {
  // The unit and its devices are two levels; each device and its parts two more, one line each.
  auto nested = [](int devices) {
    std::string text = "<Unit><Devices>\n";
    // The first line holds the unit and its Devices, so device number n opens at the start of line
    // n + 1.
    for (int i = 0; i < devices; ++i) text += "<Device><Parts>\n";
    for (int i = 0; i < devices; ++i) text += "</Parts></Device>";
    return text + "</Devices></Unit>";
  };
  const struct {
    int Devices;
    std::string Error;
  } cases[] = {
      {127, ""},  // 256 levels
      {128, "Elements are nested more than 256 deep at line 129, column 1"},
      {10000, "Elements are nested more than 256 deep at line 129, column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Devices);
    TXProject project;
    TXUnit* unit = project.Unit.get();
    if (c.Error.empty()) {
      unit->LoadFromXMLText(nested(c.Devices));
      int depth = 0;
      // Walks down one device at a time and ends at the innermost one, whose Parts is empty.
      for (TKelCollection* parts = unit->Devices; parts->GetCount() == 1;
           parts = static_cast<TXDevice*>(parts->GetItem(0))->Parts)
        ++depth;
      EXPECT_EQ(depth, c.Devices);
    } else {
      ExpectFailure<EKeshXMLParseError>([&] { unit->LoadFromXMLText(nested(c.Devices)); }, c.Error);
    }
  }
}

TEST(ObjectXMLReader, AFileIsReadByItsDeclaredEncoding) {
  TXProject project;
  std::string path = ::testing::TempDir() + "unit-latin1.xml";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is loaded.
  std::ofstream(path, std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Unit><Title>caf\xE9 \x80</Title></Unit>";
  project.Unit->LoadXML(path, xsmFileName);
  // Byte E9 becomes the two UTF-8 bytes of é. Byte 80 is expected as the euro sign, so the
  // declared ISO-8859-1 is read as Windows-1252, where that byte has this meaning.
  EXPECT_EQ(project.Unit->Title->GetAsString(), "caf\xC3\xA9 \xE2\x82\xAC");
  // Text in memory is UTF-8, whatever its declaration says.
  project.Unit->LoadFromXMLText(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Unit><Title>caf\xC3\xA9</Title></Unit>");
  EXPECT_EQ(project.Unit->Title->GetAsString(), "caf\xC3\xA9");
}

TEST(ObjectXMLWriter, TextIdentitiesAndReferencesToThemAreEscaped) {
  TXProject project;
  auto devices = MakeOwned<TTestWorkSpace>("DEV");
  auto device = MakeOwned<TXDevice>(devices.get());
  device->GetOIDAttribute()->SetAsString("A&B <1>");
  TXUnit* unit = project.Unit.get();
  unit->Group->SetObject(device.get());
  unit->Favourites->Add(device.get());
  EXPECT_NE(GetXMLText(device.get()).find("<OID>A&amp;B &lt;1&gt;</OID>"), std::string::npos);
  std::string xml = GetXMLText(unit);
  // A reference is the type of the target's workspace, a bar and the OID, escaped like any other
  // text.
  EXPECT_NE(xml.find("<Group>DEV|A&amp;B &lt;1&gt;</Group>"), std::string::npos) << xml;

  auto copy = MakeOwned<TXUnit>(project.Dorn.get());
  copy->LoadFromXMLText(xml);
  // Unescaped again, the text leads back to the very same object, not to an equal one.
  EXPECT_EQ(copy->Group->GetObject(), device.get());
  EXPECT_EQ(copy->Favourites->GetItem(0), device.get());
  copy.reset();
  // The device and its workspace are destroyed before the project, so the unit has to let go of
  // them while they still exist.
  unit->Group->SetObject(nullptr);
  unit->Favourites->Clear();
}

TEST(ObjectXMLReader, AssignFromCopiesEverythingTheSourceStreams) {
  TXProject project;
  TXUnit* unit = project.Unit.get();
  unit->Title->SetAsString("original");
  static_cast<TXDevice*>(unit->Devices->AddNew())->Name->SetAsString("one");
  auto copy = MakeOwned<TXUnit>(project.Dorn.get());
  // This device must be replaced; if AssignFrom merely added to the copy, there would be two.
  static_cast<TXDevice*>(copy->Devices->AddNew())->Name->SetAsString("stale");
  copy->AssignFrom(unit);
  EXPECT_EQ(GetXMLText(copy.get()), GetXMLText(unit));
  // The OID is streamed like the rest, so the copy takes over the identity of its source.
  EXPECT_EQ(copy->GetOIDText(), unit->GetOIDText());
  ASSERT_EQ(copy->Devices->GetCount(), 1);
  EXPECT_EQ(copy->Device(0)->Name->GetAsString(), "one");
  EXPECT_EQ(copy->AfterLoads, 1);
}

// A copy reads what the source writes as that text read back would: values with markup,
// blanks and line breaks, in a plain and in a multi-line attribute.
TEST(ObjectXMLReader, AssignFromReadsAsTheTextWouldBe) {
  TXProject project;
  TXUnit* unit = project.Unit.get();
  // The "ber" stands in a literal of its own because b and e are hex digits and would be read as
  // part of the escape before them.
  for (const std::string value : {"a & b <c> \"d\" 'e'", "   ", " padded ", "one\r\ntwo\nthree",
                                  "\xC3\xBC"
                                  "ber \xE2\x82\xAC",
                                  ""}) {
    unit->Title->SetAsString(value);
    unit->Notes->SetAsString(value);
    auto copied = MakeOwned<TXUnit>(project.Dorn.get());
    copied->AssignFrom(unit);
    auto read = MakeOwned<TXUnit>(project.Dorn.get());
    read->LoadFromXMLText(GetXMLText(unit));
    // The two copies are compared with each other and not with the unit, since reading may change
    // a value: a Title of " padded " comes back without its outer blanks either way.
    EXPECT_EQ(GetXMLText(copied.get()), GetXMLText(read.get())) << value;
    EXPECT_EQ(copied->Notes->GetAsString(), read->Notes->GetAsString()) << value;
  }
}
