/*
 * Checks how project files are opened, upgraded and saved through the data module. The builder
 * functions compose a file as text, the fixture writes it to a temporary folder and opens it into
 * a fresh unit, and the reader functions then turn parts of that unit into plain values to
 * compare. The first tests cover upgrades and refused files, the middle ones names, saving and
 * failed saves, and the last ones the links between data module, unit and current bus project. The
 * fixture's unit is replaced on each open, so pointers taken from it hold just until the next one.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "HomeWordOid.h"
#include "ProjectFixtures.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "keshxml/Kel_TKeshXMLPersistence.h"
#include "olva/project/OlvaExceptions.h"

namespace {

// Built-in words of the default ring-count phrases of older files.
const std::string For = "{0B22FA9F-5745-46A1-A725-4D768AE21DBE}";
const std::string Mode = "{02BEB47E-E53E-4C7B-BA44-220B41386A4A}";
const std::string PressOne = "{98D2264E-7B8F-4D33-A56E-E9D618BDECF5}";
const std::string Away = "{D3EA93DB-99B8-4829-8812-CEC02B2FD44C}";
const std::string PressTwo = "{3B60CD92-FD65-4C2B-858E-213B0455A478}";
const std::string The = "{AA0F7A02-ED24-4174-8D84-C687F5370AB4}";
const std::string Number = "{90FD4244-7A60-439E-8E87-AEE0046AE5D5}";
const std::string Of = "{516EDD59-9F44-43A1-8DFF-634B922ED20F}";
const std::string Rings = "{808C7BF2-5990-4FFD-A264-281948E14CAE}";
const std::string Is = "{B6C1105C-B2E2-4AA2-8792-CB714052E579}";
const std::string RingCount = "{834D62D0-DED0-452A-B7FD-4E7091ECED81}";
const std::string LongSilence = "{1DDB9FB9-20E2-4189-80C9-6C9408C64EAA}";
const std::string Enter = "{B2944580-1C9D-47D4-B1F6-DBBEDE265037}";
const std::string New_ = "{D8D500A7-8E6A-4FBC-BEBF-AF03C1CDD9C4}";
const std::string FollowedByHash = "{6EC1BA2C-3B7B-4898-84B0-CE8BA09A3020}";

// Eight words, with Away at index 5. The replacement test changes that index and also appends a
// ninth word, so the order and length here matter to it.
const std::vector<std::string> OldChangePhrase = {For, HomeWordOid, Mode, PressOne,
                                                  For, Away,        Mode, PressTwo};
// Thirteen words; the last one alone reads "followed by the hash key". The replacement test drops
// it to get a phrase of twelve.
const std::vector<std::string> OldEnterPhrase = {The,           Number, Of,   Rings,  Is, RingCount,
                                                 LongSilence,   Enter,  New_, Number, Of, Rings,
                                                 FollowedByHash};
// The two phrases as GetPhraseText renders them, with recorded values in angle brackets. They must
// be kept in step with the word lists above.
const char* const OldChangeText = "for home mode press one for away mode press two";
const char* const OldEnterText =
    "the number of rings is <Ring Count> <Long Silence> enter new number of rings followed by "
    "the hash key";

// Gives a distinct, predictable OID for each number: 20 becomes
// {5E1F0000-0000-4000-8000-000000000020}. The text takes 38 characters and its terminator, which
// fits the buffer of 40 as long as the number has at most twelve digits.
std::string Guid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "{5E1F0000-0000-4000-8000-%012d}", n);
  return text;
}

// One menu item of type mitAll whose phrase is the given word OIDs in order; without words the
// Description is empty. The number sets the item's OID, while the ID is the message's name. The
// FirmwareUnit element is left empty, so the file itself doesn't tie the item to its unit.
std::string MenuItemXML(int n, const std::string& id, const std::vector<std::string>& words = {}) {
  std::string xml = "<MenuItem><OID>" + Guid(n) + "</OID><ID>" + id +
                    "</ID><FirmwareUnit></FirmwareUnit><MenuItemType>mitAll</MenuItemType>"
                    "<Description>";
  for (const std::string& word : words) xml += "<OID>" + word + "</OID>";
  return xml + "</Description></MenuItem>\r\n";
}

// A unit as files of every older version hold it, with the menu items out of order.
std::string UnitXML(const std::string& menuItems) {
  // The unit takes OIDs 1 to 6, the added zone 7 and the menu items 20 and up, so no two objects
  // in a well-formed test file collide. The settings differ from what the upgrade sets, for
  // example 10 against 40 for DTMFTimeout, so a step that runs or is skipped shows in the value.
  return "<FirmwareUnit>\r\n<OID>" + Guid(1) +
         "</OID>\r\n"
         "<DTMFTimeout>10</DTMFTimeout>\r\n"
         "<WordLibrary><FirmwareLibrary><OID>" +
         Guid(2) +
         "</OID><AudioLibraries>"
         "<AudioLibrary><OID>" +
         Guid(3) +
         "</OID><ID>English Male</ID></AudioLibrary>"
         "<AudioLibrary><OID>" +
         Guid(4) +
         "</OID><ID>Mandarin_Male</ID></AudioLibrary>"
         "<AudioLibrary><OID>" +
         Guid(5) +
         "</OID><ID>Mandarin_Female</ID></AudioLibrary>"
         "</AudioLibraries></FirmwareLibrary></WordLibrary>\r\n"
         "<PromptResponseTimeout>30</PromptResponseTimeout>\r\n"
         "<DialNumberTimeout>9</DialNumberTimeout>\r\n"
         "<CheckForAccessCode>False</CheckForAccessCode>\r\n"
         "<RingAnswerType>atOnSecondDialIn</RingAnswerType>\r\n"
         "<MultipleRingTimeDelay>90</MultipleRingTimeDelay>\r\n"
         "<SecurityEvents><FirmwareSecurityEvent><OID>" +
         Guid(6) +
         "</OID><SecurityIndex>3</SecurityIndex></FirmwareSecurityEvent></SecurityEvents>\r\n"
         "<MenuItems>\r\n" +
         menuItems + "</MenuItems>\r\n</FirmwareUnit>";
}

// Six messages, deliberately not in ID order, so a load has to sort them. They include both
// messages whose types the upgrade changes and both ring-count messages with their old default
// phrases.
std::string DefaultMenuItems() {
  return MenuItemXML(20, "MW_CHANGE_CONF_RING_COUNT_CHANGE", OldChangePhrase) +
         MenuItemXML(21, "MW_ADVANCED_OPTIONS") + MenuItemXML(22, "MW_MAIN_CONTROL") +
         MenuItemXML(23, "MW_CHANGE_CONF_RING_COUNT_ENTER", OldEnterPhrase) +
         MenuItemXML(24, "MW_MAIN_STATUS") + MenuItemXML(25, "MW_WELCOME");
}

// The version given is the unit's; the tag database stays at 1.0 and names ALPHA, which the
// fixture's fake database has. The bus project is therefore found and nobody is asked to choose
// one.
std::string ProjectText(const std::string& unitVersion, const std::string& menuItems) {
  return StudioText(WorkSpaceText("DORN", unitVersion, "", UnitXML(menuItems)) +
                    WorkSpaceText("TAGDB", "1.0", "ALPHA", ""));
}

// The message IDs in the order the unit holds them, so a comparison checks the sorting as well as
// the content.
std::vector<int32_t> MenuIds(TdornFirmwareUnit* unit) {
  std::vector<int32_t> ids;
  for (int i = 0; i < unit->MenuItems->GetCount(); ++i)
    ids.push_back(unit->MenuItems->Item(i)->ID->GetValue());
  return ids;
}

std::vector<std::string> LibraryIds(TdornFirmwareUnit* unit) {
  std::vector<std::string> ids;
  TdornFirmwareAudioLibraryCollection* libraries = unit->GetWordLibrary()->AudioLibraries;
  for (int i = 0; i < libraries->GetCount(); ++i)
    ids.push_back(libraries->Item(i)->ID->GetAsString());
  return ids;
}

// A missing item gives a text no phrase here has, so a lookup that fails shows as a readable
// mismatch instead of a null dereference.
std::string PhraseOf(TdornFirmwareUnit* unit, int32_t id) {
  TdornFirmwareMenuItem* item = unit->FindMenuItemById(id);
  return item ? item->Description->GetPhraseText() : "<no item>";
}

// The number of the dialog exception the call raises; 0 when it raises none.
int32_t ErrorOf(const std::function<void()>& call) {
  // Exceptions of other types pass through to the caller, so they can't be mistaken for 0 or for a
  // numbered error.
  try {
    call();
  } catch (const EKelCustomDialogException& e) {
    return e.GetErrorID();
  }
  return 0;
}

}  // namespace

// Every step of a version runs the steps of the later versions after it; "3.0" runs none.
TEST_F(TProjectTest, OlderUnitsAreUpgradedStepByStepToTheCurrentVersion) {
  const std::vector<std::string> versions = {"1.0", "2.0", "2.4", "3.0"};
  for (size_t v = 0; v < versions.size(); ++v) {
    SCOPED_TRACE(versions[v]);
    // Each flag says whether the steps starting at that version apply to the file. For "2.0", v is
    // 1, so from10 is false while from20 and from24 are true.
    const bool from10 = v == 0, from20 = v <= 1, from24 = v <= 2;
    Open(Write("Site.olv", ProjectText(versions[v], DefaultMenuItems())));

    // The upgrade from 1.0 turns the underscore into a space and adds the extension: Mandarin_Male
    // becomes "Mandarin Male.vlf". The order of the libraries is kept.
    const std::vector<std::string> upgradedIds = {"English Male.vlf", "Mandarin Male.vlf",
                                                  "Mandarin Female.vlf"};
    const std::vector<std::string> oldIds = {"English Male", "Mandarin_Male", "Mandarin_Female"};
    EXPECT_EQ(LibraryIds(Unit), from10 ? upgradedIds : oldIds);
    // The file holds a single security event; the step from 1.0 brings the list to 34. Later
    // versions keep what the file has, even if that is one event.
    EXPECT_EQ(Unit->SecurityEvents->GetCount(), from10 ? 34 : 1);
    EXPECT_EQ(Unit->CheckForAccessCode->GetValue(), from10);
    EXPECT_EQ(Unit->PromptResponseTimeout->GetValue(), from10 ? 15 : 30);
    EXPECT_EQ(Unit->DialNumberTimeout->GetValue(), from10 ? 5 : 9);
    EXPECT_EQ(Unit->DTMFTimeout->GetValue(), from10 ? 40 : 10);
    // The two lists differ by 12 and 14, the messages for an installed security system that the
    // step from 1.0 adds. They must land at their sorted places, not at the end.
    const std::vector<int32_t> upgradedMenu = {0, 11, 12, 13, 14, 15, 59, 86};
    const std::vector<int32_t> oldMenu = {0, 11, 13, 15, 59, 86};
    EXPECT_EQ(MenuIds(Unit), from10 ? upgradedMenu : oldMenu);
    // Looks the item up without a null check, so ask just for messages that DefaultMenuItems
    // contains.
    auto typeOf = [&](int32_t id) { return Unit->FindMenuItemById(id)->MenuItemType->GetValue(); };
    EXPECT_EQ(typeOf(MW_MAIN_STATUS), from10 ? mitSecurityOff : mitAll);
    EXPECT_EQ(typeOf(MW_MAIN_CONTROL), from10 ? mitSecurityOff : mitAll);
    EXPECT_EQ(typeOf(MW_ADVANCED_OPTIONS), mitAll);
    // The existing status and control messages become the mitSecurityOff variants, and each gets a
    // mitSecurityOn counterpart. The new items must be linked to the unit like loaded ones, and
    // they start with an empty phrase.
    if (from10) {
      for (int32_t id : {MW_MAIN_STATUS_SECURITY_INSTALLED, MW_MAIN_CONTROL_SECURITY_INSTALLED}) {
        TdornFirmwareMenuItem* item = Unit->FindMenuItemById(id);
        EXPECT_EQ(item->MenuItemType->GetValue(), mitSecurityOn);
        EXPECT_EQ(item->FirmwareUnit->GetObject(), Unit);
        EXPECT_EQ(item->Description->GetCount(), 0);
      }
    }
    // These two values belong to the step from 2.0, so a 1.0 file gets them too, while a 2.4 file
    // keeps its own.
    EXPECT_EQ(Unit->RingAnswerType->GetValue(), from20 ? atOnFirstDialIn : atOnSecondDialIn);
    EXPECT_EQ(Unit->MultipleRingTimeDelay->GetValue(), from20 ? 60 : 90);
    // The step from 2.4 moves the announcement of the current ring count out of the "enter"
    // message and makes it the whole "change" message. What remains of "enter" starts at the long
    // silence.
    EXPECT_EQ(PhraseOf(Unit, MW_CHANGE_CONF_RING_COUNT_CHANGE),
              from24 ? "the number of rings is <Ring Count>" : OldChangeText);
    EXPECT_EQ(PhraseOf(Unit, MW_CHANGE_CONF_RING_COUNT_ENTER),
              from24 ? "<Long Silence> enter new number of rings followed by the hash key"
                     : OldEnterText);
  }
}

// Only the unchanged default phrases are replaced.
TEST_F(TProjectTest, TheRingCountPhrasesAreReplacedOnlyWhileTheyAreTheOldDefaults) {
  // Same length as the old default, but with one other word: a check that compares lengths alone
  // would wrongly replace it.
  std::vector<std::string> oneDiffers = OldChangePhrase;
  oneDiffers[5] = HomeWordOid;
  // Starts with the complete old default and goes on for one more word, so a comparison that stops
  // after the eighth word would take it for the default.
  std::vector<std::string> nine = OldChangePhrase;
  nine.push_back(The);
  // The opposite case, a phrase that ends one word early. A comparison bounded by the phrase's own
  // length would accept it.
  std::vector<std::string> twelve(OldEnterPhrase.begin(), OldEnterPhrase.end() - 1);
  struct TCase {
    int32_t Id;
    std::string IdName;
    std::vector<std::string> Words;
    std::string Expected;
  } cases[] = {
      {MW_CHANGE_CONF_RING_COUNT_CHANGE, "MW_CHANGE_CONF_RING_COUNT_CHANGE", oneDiffers,
       "for home mode press one for home mode press two"},
      {MW_CHANGE_CONF_RING_COUNT_CHANGE, "MW_CHANGE_CONF_RING_COUNT_CHANGE", nine,
       std::string(OldChangeText) + " the"},
      {MW_CHANGE_CONF_RING_COUNT_ENTER, "MW_CHANGE_CONF_RING_COUNT_ENTER", twelve,
       "the number of rings is <Ring Count> <Long Silence> enter new number of rings"},
      // The old default of one message in the other's place is left alone.
      {MW_CHANGE_CONF_RING_COUNT_ENTER, "MW_CHANGE_CONF_RING_COUNT_ENTER", OldChangePhrase,
       OldChangeText},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    // Version 2.4 runs just the phrase step, so nothing else in the upgrade can affect the result.
    // The file holds the one message under test.
    Open(Write("Site.olv", ProjectText("2.4", MenuItemXML(30, c.IdName, c.Words))));
    EXPECT_EQ(PhraseOf(Unit, c.Id), c.Expected);
  }
}

// Three numbers are told apart: 16001 for a workspace version that isn't accepted, 16002 for
// content that is no usable project, and 16003 for a bus project that can't be found. "3.00" is
// refused although it equals 3.0 as a number, so versions must match as text. In the last case
// GAMMA is unknown to the fake database and no hook is set to choose another project.
TEST_F(TProjectTest, FilesThatCannotBeUsedRaiseTheirNumberedErrorsAndLeaveNoFileName) {
  // A complete unit without menu items, so each refused file that contains it fails for the reason
  // its case names and not because of the unit.
  const std::string unit = UnitXML("");
  struct TCase {
    std::string Name, Text;
    int32_t Error;
  } cases[] = {
      {"other type",
       StudioText(WorkSpaceText("FOO", "1.0", "", "") + WorkSpaceText("DORN", "3.0", "", unit)),
       16002},
      {"tag database of version 2.0",
       StudioText(WorkSpaceText("TAGDB", "2.0", "ALPHA", "") +
                  WorkSpaceText("DORN", "3.0", "", unit)),
       16001},
      {"unit of version 3.00", StudioText(WorkSpaceText("DORN", "3.00", "", unit)), 16001},
      {"unit of version 4.0", StudioText(WorkSpaceText("DORN", "4.0", "", unit)), 16001},
      {"no unit", StudioText(WorkSpaceText("TAGDB", "1.0", "ALPHA", "")), 16002},
      {"not XML", "Olva <project", 16002},
      {"empty", "", 16002},
      {"XML but no project", "<?xml version=\"1.0\"?><html><body>Olva</body></html>", 16002},
      {"bus project missing",
       StudioText(WorkSpaceText("TAGDB", "1.0", "GAMMA", "") +
                  WorkSpaceText("DORN", "3.0", "", unit)),
       16003},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = Write("Site.olv", c.Text);
    EXPECT_EQ(ErrorOf([&] { Open(path); }), c.Error);
    // A failed load must not leave its path behind, or a later save could go to a file that was
    // never opened.
    EXPECT_EQ(DataModule->GetFileName(), "");
  }

  // A file that is not there passes the framework's error on.
  EXPECT_THROW(Open(PathOf("Missing.olv")), EInOutError);
  EXPECT_EQ(DataModule->GetFileName(), "");
}

// The unit holds a zone number in one byte, and typing another is refused; an older file's is
// kept as it stands, so the project opens and the compile names the zone.
TEST_F(TProjectTest, AZoneNumberBeyondAByteInAnOlderFileOpensAndIsKept) {
  std::string unit = UnitXML("");
  // The zones go in as an element of their own directly before the security events. The OID 7 is
  // free, as UnitXML uses 1 to 6.
  unit.insert(unit.find("<SecurityEvents>"), "<SecurityZones><SecurityZone><OID>" + Guid(7) +
                                                 "</OID><ZoneNumber>300</ZoneNumber>"
                                                 "</SecurityZone></SecurityZones>\r\n");
  Open(Write("Site.olv", StudioText(WorkSpaceText("DORN", "3.0", "", unit) +
                                    WorkSpaceText("TAGDB", "1.0", "ALPHA", ""))));
  ASSERT_EQ(Unit->SecurityZones->GetCount(), 1);
  TIntegerAttribute* number = Unit->SecurityZones->Item(0)->ZoneNumber;
  EXPECT_EQ(number->GetValue(), 300);
  // 256 is the first value beyond a byte. Loading 300 bypasses this check, and the refused
  // assignment must leave the loaded 300 in place.
  EXPECT_THROW(number->SetValue(256), EKeshAttributeValidationException);
  EXPECT_EQ(number->GetValue(), 300);
}

// Compares the complete texts, including the path and the line break, for one refused version and
// one file that isn't a project.
TEST_F(TProjectTest, TheErrorsNameTheFile) {
  std::string path = Write("Old.olv", StudioText(WorkSpaceText("DORN", "3.00", "", UnitXML(""))));
  EXPECT_EQ(MessageOf([&] { Open(path); }), "The file \"" + path +
                                                "\" is not the correct version.\r\n"
                                                "Olva is unable to load the file.");
  path = Write("Junk.olv", "junk");
  EXPECT_EQ(MessageOf([&] { Open(path); }), "The file \"" + path +
                                                "\" is not a valid Olva project file.\r\n"
                                                "Olva is unable to load the file.");
}

// Besides the lower-case types, the tag database comes before the unit here, the reverse of
// ProjectText, so either order must load. The lower-case "alpha" also has to find the project
// ALPHA.
TEST_F(TProjectTest, WorkspaceTypesAreReadWithoutRegardToCase) {
  Open(
      Write("Site.olv", StudioText(WorkSpaceText("tagdb", "1.0", "alpha", "") +
                                   WorkSpaceText("dorn", "3.0", "", UnitXML(DefaultMenuItems())))));
  EXPECT_EQ(DataModule->GetCurrentProject(), TagDataBase->Find("ALPHA"));
  // The link and the data module's current project are two views of one choice and must agree
  // after a load.
  EXPECT_EQ(DataModule->CurrentProjectLink->GetKeshObject(), TagDataBase->Find("ALPHA"));
  EXPECT_EQ(Unit->MenuItems->GetCount(), 6);
  EXPECT_EQ(DataModule->GetFileName(), PathOf("Site.olv"));
}

TEST_F(TProjectTest, AMissingBusProjectIsChosenByTheUser) {
  int asked = 0;
  // Stands in for the selection dialog and counts its calls. It captures a local variable, which
  // is why the fixture's TearDown clears the hook again.
  SetSelectZarnProjectHook([&] {
    ++asked;
    return TagDataBase->Find("BETA");
  });
  // GAMMA isn't among the fake's projects, so selecting it by name raises the not-found error. The
  // load has to turn that into one question and go on with the answer.
  Open(Write("Site.olv", StudioText(WorkSpaceText("TAGDB", "1.0", "GAMMA", "") +
                                    WorkSpaceText("DORN", "3.0", "", UnitXML("")))));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(DataModule->GetCurrentProject(), TagDataBase->Find("BETA"));
  EXPECT_EQ(DataModule->CurrentProjectLink->GetKeshObject(), TagDataBase->Find("BETA"));
}

TEST_F(TProjectTest, TemplatesAndFirstFormatFilesLoadUnderTheNameTheyCarryAfterwards) {
  // All the cases share this text, so the resulting name can depend on the file name alone.
  const std::string text = ProjectText("3.0", "");
  // The dot in the folder name makes sure that just the file's own extension is cut:
  // old.v1/Site.FCF must become old.v1/Site, not old.
  std::filesystem::create_directory(PathOf("old.v1"));
  struct TCase {
    std::string File, Expected;
  } cases[] = {
      {"Default.TDF", UntitledProjectName},
      {"English Male.tdf", UntitledProjectName},
      {"Site.olv", PathOf("Site.olv")},
      {"old.v1/Site.FCF", PathOf("old.v1/Site")},
      {"old.v1/Other.fcf", PathOf("old.v1/Other")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    // Open returns the name as LoadProject left it, which has to match the one the data module
    // keeps.
    EXPECT_EQ(Open(Write(c.File, text)), c.Expected);
    EXPECT_EQ(DataModule->GetFileName(), c.Expected);
  }
}

TEST_F(TProjectTest, SavingAndOpeningAgainGivesTheSameBytes) {
  // Answers with ALPHA if a load asks for a bus project, so that such a question can't end the
  // test.
  SetSelectZarnProjectHook([&] { return TagDataBase->Find("ALPHA"); });
  Open(Write("Old.olv", ProjectText("1.0", DefaultMenuItems())));
  // Markup characters, quotes and a letter outside ASCII have to be written so that reading them
  // back gives the same text.
  Unit->GetProjectDetails()->Owner->SetAsString("Ann & \"Bob\" <Café>");
  DataModule->SaveProject(PathOf("First.olv"));
  EXPECT_EQ(DataModule->GetFileName(), PathOf("First.olv"));
  // A successful save marks the workspace as unmodified; the failed saves further down must not.
  EXPECT_FALSE(DataModule->GetUnitWorkSpace()->GetModified());

  // Read back at version 3.0: nothing is upgraded twice.
  Open(PathOf("First.olv"));
  EXPECT_EQ(MenuIds(Unit), (std::vector<int32_t>{0, 11, 12, 13, 14, 15, 59, 86}));
  EXPECT_EQ(Unit->GetProjectDetails()->Owner->GetAsString(), "Ann & \"Bob\" <Café>");
  DataModule->SaveProject(PathOf("Second.olv"));
  // Comparing bytes also catches differences that the unit's values wouldn't show, such as another
  // order of elements.
  EXPECT_EQ(ReadFile(PathOf("Second.olv")), ReadFile(PathOf("First.olv")));
  // The file began as version 1.0, but a save writes the current version. That is what keeps the
  // next load from running the upgrade steps again.
  EXPECT_NE(ReadFile(PathOf("First.olv")).find("<workspace type=\"DORN\" version=\"3.0\">"),
            std::string::npos);
}

// Whatever stops the save, the project keeps its name and its unsaved changes, the file on
// disk stays as it was and no temporary file is left beside it. The suite's main ignores
// SIGXFSZ as the programs do, so the file-size limit fails the write instead of killing.
// Menu items are sorted by their message ID on every load; those of one ID keep the order of
// the file, so that saving again never swaps them.
TEST_F(TProjectTest, MenuItemsOfOneIdKeepTheirFileOrderThroughEverySave) {
  SetSelectZarnProjectHook([&] { return TagDataBase->Find("ALPHA"); });
  // Two IDs alternate through five items, so sorting has to move items past each other while each
  // group keeps its order.
  const std::string items = MenuItemXML(30, "MW_MAIN_CONTROL") + MenuItemXML(31, "MW_WELCOME") +
                            MenuItemXML(32, "MW_MAIN_CONTROL") + MenuItemXML(33, "MW_WELCOME") +
                            MenuItemXML(34, "MW_MAIN_CONTROL");
  // The items can't be told apart by message ID, so their OIDs are listed. The lambda reads Unit
  // at each call and so sees the unit that the latest Open made.
  auto oids = [&] {
    std::vector<std::string> list;
    for (int i = 0; i < Unit->MenuItems->GetCount(); ++i)
      list.push_back(Unit->MenuItems->Item(i)->GetOIDText());
    return list;
  };
  // The welcome message has the lower ID, so its items 31 and 33 come first, followed by 30, 32
  // and 34 in file order. A sort that isn't stable could swap items within a group.
  const std::vector<std::string> sorted = {Guid(31), Guid(33), Guid(30), Guid(32), Guid(34)};
  Open(Write("Site.olv", ProjectText("3.0", items)));
  EXPECT_EQ(oids(), sorted);
  DataModule->SaveProject(PathOf("First.olv"));
  Open(PathOf("First.olv"));
  EXPECT_EQ(oids(), sorted);
  DataModule->SaveProject(PathOf("Second.olv"));
  EXPECT_EQ(ReadFile(PathOf("Second.olv")), ReadFile(PathOf("First.olv")));
}

TEST_F(TProjectTest, AFailedSaveKeepsTheProjectsNameAndItsUnsavedChanges) {
  Open(Write("Site.olv", ProjectText("3.0", "")));
  // Saving once first makes the file on disk the program's own output, whose text and size the
  // cases below rely on.
  DataModule->SaveProject(PathOf("Site.olv"));
  const std::string saved = ReadFile(PathOf("Site.olv"));
  Unit->DiversionNumber->SetAsString("123");
  ASSERT_TRUE(DataModule->GetUnitWorkSpace()->GetModified());

  // Holds the process's original limit, which must be put back after the last case because it
  // applies to every file the test program writes.
  struct rlimit unlimited;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  struct rlimit limited = unlimited;
  // Half the size of a complete file lets the write begin and fail partway. Lowering just the soft
  // limit leaves the hard one alone, so the process may raise it again.
  limited.rlim_cur = saved.size() / 2;
  const std::string site = PathOf("Site.olv");
  // Before sets up the obstacle and After removes it; Reason is the system's error text, which the
  // exception's message must contain.
  struct TCase {
    const char* Name;
    std::string Target;
    std::function<void()> Before, After;
    const char* Reason;
  } cases[] = {
      {"no such folder", PathOf("Missing/Site.olv"), [] {}, [] {}, "No such file or directory"},
      {"read-only file", site, [&] { chmod(site.c_str(), 0444); },
       [&] { chmod(site.c_str(), 0644); }, "Permission denied"},
      {"file-size limit", site, [&] { setrlimit(RLIMIT_FSIZE, &limited); },
       [&] { setrlimit(RLIMIT_FSIZE, &unlimited); }, "File too large"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string message;
    c.Before();
    try {
      DataModule->SaveProject(c.Target);
    } catch (const EInOutError& e) {
      message = e.what();
    }
    // The obstacle is removed before the checks, so they read the folder in its normal state and
    // the next case starts without it.
    c.After();
    // If the save raises no EInOutError, the message stays empty and this check fails, so a save
    // that wrongly succeeds is noticed here.
    EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
    EXPECT_EQ(DataModule->GetFileName(), site);
    EXPECT_TRUE(DataModule->GetUnitWorkSpace()->GetModified());
    EXPECT_EQ(ReadFile(site), saved);
    int files = 0;
    // Counts every entry, folders included, so both a leftover temporary file and a newly created
    // "Missing" folder would raise the count above one.
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(Dir)) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left beside the project";
  }
}

// A folder has no size to read by and a FIFO would block the open for ever.
TEST_F(TProjectTest, OnlyARegularFileIsOpenedAsAProject) {
  std::filesystem::create_directory(PathOf("Folder.olv"));
  // The owner may read and write the pipe, so a refusal comes from the kind of file and not from
  // its permissions.
  ASSERT_EQ(mkfifo(PathOf("Pipe.olv").c_str(), 0600), 0);
  for (const char* name : {"Folder.olv", "Pipe.olv"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(Open(PathOf(name)), EInOutError);
    EXPECT_EQ(DataModule->GetFileName(), "");
  }
}

// Content the reader cannot make sense of is an invalid project file, with what was wrong as
// the detail line under the message, not a bare conversion error or an assertion report.
TEST_F(TProjectTest, ContentTheReaderCannotMakeSenseOfIsAnInvalidFileWithItsReason) {
  std::string badNumber = UnitXML("");
  // The 16 replaced characters are the opening tag (13), the digits and the "<" of the closing
  // tag, which the new text puts back. The document stays well-formed and just the number is
  // unreadable.
  badNumber.replace(badNumber.find("<DTMFTimeout>10<"), 16, "<DTMFTimeout>ten<");
  const std::string tagDataBase = WorkSpaceText("TAGDB", "1.0", "ALPHA", "");
  // Puts a path into the unit's DoorBellGroup. The cases expect that same path back in the reason,
  // so the user can see which value was refused.
  auto withDoorBellGroup = [&](const std::string& path) {
    std::string unit = UnitXML("");
    unit.insert(unit.find("<DTMFTimeout>"), "<DoorBellGroup>" + path + "</DoorBellGroup>\r\n");
    return StudioText(WorkSpaceText("DORN", "3.0", "", unit) + tagDataBase);
  };
  // The cases cover values out of range, a GUID whose last group has 11 digits instead of 12, a
  // word in place of a number, too few and too many root objects, and a document the XML parser
  // itself rejects.
  struct TCase {
    std::string Name, Text, Reason;
  } cases[] = {
      {"network 300", withDoorBellGroup("TAGDB|N300,A56,G1"), "TAGDB|N300,A56,G1"},
      {"group -1", withDoorBellGroup("TAGDB|N254,A56,G-1"), "TAGDB|N254,A56,G-1"},
      {"bad GUID",
       StudioText(
           WorkSpaceText(
               "DORN", "3.0", "",
               UnitXML("<MenuItem><OID>{5E1F0000-0000-4000-8000-00000000002}</OID></MenuItem>")) +
           tagDataBase),
       "is not a valid GUID value"},
      {"bad number", StudioText(WorkSpaceText("DORN", "3.0", "", badNumber) + tagDataBase), "ten"},
      {"no root object", StudioText(WorkSpaceText("DORN", "3.0", "", "") + tagDataBase),
       "exactly one root object this workspace contains 0"},
      {"two root objects",
       StudioText(WorkSpaceText("DORN", "3.0", "", UnitXML("") + UnitXML("")) + tagDataBase),
       "exactly one root object this workspace contains 2"},
      {"old format with a DTD the parser refuses",
       "<?xml version=\"1.0\"?><!DOCTYPE FirmwareUnit [<!BAD>]><FirmwareUnit></FirmwareUnit>",
       "not well-formed"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = Write("Site.olv", c.Text);
    try {
      Open(path);
      ADD_FAILURE() << "opened";
    } catch (const EInvalidOlvaProjectFileException& e) {
      // Stops the test before the indexing below if the exception doesn't carry both the path and
      // the reason.
      ASSERT_EQ(e.Params.size(), 2u);
      EXPECT_EQ(e.Params[0], path);
      EXPECT_NE(e.Params[1].find(c.Reason), std::string::npos) << e.Params[1];
      // The message itself leaves the reason out; that travels in the second parameter and appears
      // as the dialog's detail.
      EXPECT_EQ(e.what(), "The file \"" + path +
                              "\" is not a valid Olva project file.\r\n"
                              "Olva is unable to load the file.");
      std::vector<std::string> details;
      // Records the details and answers at once instead of showing a dialog.
      SetErrorDialogHook([&](const TErrorDialogRequest& request) {
        details = request.Details;
        return TErrorDialogAnswer{1};
      });
      ErrorManager()->HandleException(e);
      // The hook refers to the local details, which ends with this block, and the fixture's
      // TearDown doesn't clear this hook.
      SetErrorDialogHook(nullptr);
      EXPECT_EQ(details, std::vector<std::string>{e.Params[1]});
    }
    EXPECT_EQ(DataModule->GetFileName(), "");
  }
}

TEST_F(TProjectTest, TheLinkedUnitIsTheUnitWorkspacesRoot) {
  // The data module's link and the tag workspace must share one installation object, and the
  // global accessor must give the data module of this test.
  EXPECT_EQ(DataModule->InstallationLink->GetKeshObject(), DataModule->GetInstallation());
  EXPECT_EQ(DataModule->GetTagWorkSpace()->Installation, DataModule->GetInstallation());
  EXPECT_EQ(dmResources(), DataModule.get());

  NewUnit();
  EXPECT_EQ(DataModule->GetUnitWorkSpace()->RootObject, Unit);
  // Frees the unit while it is still linked, unlike CloseUnit, which unlinks it first. The
  // workspace's root and the data module must both drop their pointers by themselves.
  FreeAndNil(Unit);
  EXPECT_EQ(DataModule->GetUnitWorkSpace()->RootObject, nullptr);
  EXPECT_EQ(DataModule->GetFirmwareUnit(), nullptr);
}

TEST_F(TProjectTest, ABusProjectPutIntoTheLinkBecomesCurrentUnderTheWaitCursor) {
  std::vector<bool> cursor;
  // Records each switch of the wait cursor: true when it is put up, false when it is taken down.
  DataModule->OnWaitCursor = [&](bool busy) { cursor.push_back(busy); };
  DataModule->CurrentProjectLink->SetKeshObject(TagDataBase->Find("BETA"));
  EXPECT_EQ(DataModule->GetCurrentProject(), TagDataBase->Find("BETA"));
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));

  // Networks that fail to load leave no project current.
  TagDataBase->FailingLoads.insert("ALPHA");
  cursor.clear();
  // The fake clears its current project when a load fails, and the data module must report that. A
  // position of 0 means the message begins with this text.
  EXPECT_EQ(MessageOf([&] {
              DataModule->CurrentProjectLink->SetKeshObject(TagDataBase->Find("ALPHA"));
            }).find("Current Project must be assigned"),
            0u);
  // The cursor must be taken down again even though the change ended in an exception.
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

TEST_F(TProjectTest, TheUnitsNetworkFollowsTheCurrentBusProject) {
  TKeshObject* alphaNetwork = TagDataBase->GetLocalNetwork(TagDataBase->Find("ALPHA"));
  TKeshObject* betaNetwork = TagDataBase->GetLocalNetwork(TagDataBase->Find("BETA"));

  // Without a current project the network stays unset.
  NewUnit();
  EXPECT_EQ(Unit->GetCurrentNetwork(), nullptr);

  // A unit linked while a project is current takes its local network.
  DataModule->SelectZarnProject(TagDataBase->Find("ALPHA"));
  // The selection comes before this unit exists, so the network has to be set while the unit is
  // being linked.
  NewUnit();
  EXPECT_EQ(Unit->GetCurrentNetwork(), alphaNetwork);

  // A network of another project is replaced; one of the current project stays.
  Unit->CurrentNetwork->SetObject(betaNetwork);
  EXPECT_EQ(Unit->GetCurrentNetwork(), alphaNetwork);
  Unit->CurrentNetwork->SetObject(alphaNetwork);
  EXPECT_EQ(Unit->GetCurrentNetwork(), alphaNetwork);
}
