// The labelling data against the simulator: a network's language entries and the label tags
// of groups and levels are written into the project database and read back by another
// client; label flavours and label languages go to the network as label commands.
#include <functional>
#include <string>
#include <vector>

#include "GatewayModelTest.h"
#include "installation/entity/TLbxQaldoAgents.h"
#include "installation/entity/ZarnCollections.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TLbxGraphic.h"

using namespace qtest;
using namespace ztest;
using Lines = std::vector<std::string>;

namespace {

// Adds helpers that build label flavours in the model and turn a network's languages into lists
// that can be compared whole. Languages holds the entries as the project database stores them,
// LanguageTypes the languages themselves; SaveLanguageTypes and LoadLanguageTypes carry one into
// the other.
class LabelAgentTest : public GatewayModelTest {
 protected:
  void SetUp() override {
    GatewayModelTest::SetUp();
    // Asking a group for its application's kind makes the trigger and enable applications.
    Main->GetEnableControlApplication();
    Main->GetTriggerControlApplication();
    // Made here, the two applications have their add commands cleared at once; made later, they
    // would turn up among the lines a test compares.
    Sent();
  }
  // The types come from one factory shared by both workspaces, which is why a default language
  // read by the second client can be compared by pointer.
  static TLanguageType* Language(int32_t id) { return LanguageTypeFactory()->FindByIdentifier(id); }
  // "<ID> <TagValue>" of every entry.
  static Lines Entries(TZarnNetwork* network) {
    Lines lines;
    for (int i = 0; i < network->Languages->GetCount(); ++i) {
      TNetworkLanguageType* entry = network->Languages->ItemAt(i);
      lines.push_back(std::to_string(entry->GetID()) + " " + entry->GetTagValue());
    }
    return lines;
  }
  static std::vector<int32_t> LanguageIds(TZarnNetwork* network) {
    std::vector<int32_t> ids;
    for (int i = 0; i < network->LanguageTypes->GetCount(); ++i)
      ids.push_back(network->LanguageTypes->GetItem(i)->GetIdentifier());
    return ids;
  }
  // A label language of the group or level with one flavour of that type and value.
  TGroupLanguageFlavour* Flavour(TGroupLanguageCollection* languages, int32_t language,
                                 int32_t number, TLanguageTagType type, const std::string& value) {
    TGroupLanguage* groupLanguage = languages->FindByLanguageType(Language(language));
    // Flavours of the same language share one group language: a second English flavour of the
    // kitchen joins the one already there. The flavour itself is new at every call, even for a
    // number used before.
    if (!groupLanguage) {
      groupLanguage = languages->AddLanguage();
      groupLanguage->SetLanguageType(Language(language));
    }
    TGroupLanguageFlavour* flavour = groupLanguage->Flavours->AddFlavour();
    flavour->SetFlavour(number);
    flavour->GetLanguageTag()->SetTagType(type);
    flavour->GetLanguageTag()->SetTagValue(value);
    return flavour;
  }
};

// The default language is stored as one more entry, with ID 0 and the language's number as its
// value: French as default gives "0 74". The entries are written one after another, each with its
// own project save, so three entries make three saves.
TEST_F(LabelAgentTest, NetworkLanguagesAreStoredAsEntriesAndReadBackByAnotherClient) {
  Main->LanguageTypes->Add(Language(1));
  Main->LanguageTypes->Add(Language(74));
  Main->SetDefaultLanguageType(Language(74));
  Main->SaveLanguageTypes();
  // Fatal, because the three entries are taken by their place in the list next.
  ASSERT_EQ(Entries(Main), (Lines{"1 English", "74 French", "0 74"}));
  const std::string english = Main->Languages->ItemAt(0)->GetOIDText();
  const std::string french = Main->Languages->ItemAt(1)->GetOIDText();
  const std::string preferred = Main->Languages->ItemAt(2)->GetOIDText();
  // The folder is made once, by the first entry.
  EXPECT_EQ(
      Sent(),
      (Lines{"project use HOME", "dbget !20/Languages", "DBAdd !20 Languages",
             "DBAdd !20/Languages Language", "dbset !" + english + "/ID 1",
             "dbset !" + english + "/TagValue English", "project save HOME", "project use HOME",
             "dbget !20/Languages", "DBAdd !20/Languages Language", "dbset !" + french + "/ID 74",
             "dbset !" + french + "/TagValue French", "project save HOME", "project use HOME",
             "dbget !20/Languages", "DBAdd !20/Languages Language", "dbset !" + preferred + "/ID 0",
             "dbset !" + preferred + "/TagValue 74", "project save HOME"}));

  Other = Connect();
  TZarnNetwork* theirs = LoadHome(Other.get())->Networks->FindByNumber(254);
  // The server's XML gives the folder an OID of its own, which is no entry.
  ASSERT_EQ(Entries(theirs), (Lines{"1 English", "74 French", "0 74"}));
  // The entry with ID 0 becomes the default and is not listed as a language, so three entries give
  // the two identifiers 1 and 74.
  theirs->LoadLanguageTypes();
  EXPECT_EQ(LanguageIds(theirs), (std::vector<int32_t>{1, 74}));
  EXPECT_EQ(theirs->GetDefaultLanguageType(), Language(74));
  // Saved unchanged, nothing is sent.
  Sent();
  theirs->SaveLanguageTypes();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Entries(theirs), (Lines{"1 English", "74 French", "0 74"}));

  // French given up and English the default: its entry goes and the default entry follows,
  // only its value written (its ID stays as the gateway holds it).
  Main->LanguageTypes->Remove(Language(74));
  Main->SetDefaultLanguageType(Language(1));
  Main->SaveLanguageTypes();
  EXPECT_EQ(Sent(), (Lines{"DBDelete !" + french, "project save HOME",
                           "dbset !" + preferred + "/TagValue 1", "project save HOME"}));
  EXPECT_EQ(ServerValue("!" + french + "/TagValue"), "");
  // ServerValue also drops its own read from the log, so the empty list expected below speaks for
  // the save alone.
  EXPECT_EQ(ServerValue("!" + preferred + "/TagValue"), "1");
  // Nothing changed, nothing is sent.
  Main->SaveLanguageTypes();
  EXPECT_TRUE(Sent().empty());
}

// A tag is found by its language and flavour together, and its folder TagsLbx is made under the
// group or level when the first tag needs it. Adding a tag saves the project twice, once after the
// object is added and once after its four values are written.
TEST_F(LabelAgentTest, LabelTagsAreAddedUnderTheirGroupOrLevelAndDeleted) {
  auto addTag = [](TGroupTagLbxCollection* tags, int32_t language, int32_t flavour,
                   const std::string& type, const std::string& value) {
    TGroupTagLbx* tag = tags->AddTag();
    tag->SetLanguageID(language);
    tag->SetFlavourID(flavour);
    tag->SetTagType(type);
    tag->SetTagValue(value);
    tag->Save();
    return tag;
  };
  TGroupTagLbx* cuisine = addTag(Kitchen->TagsLbx, 74, 2, "TEXT", "Cuisine");
  const std::string oid = cuisine->GetOIDText();
  EXPECT_EQ(Sent(), (Lines{"project use HOME", "dbget !40/TagsLbx", "DBAdd !40 TagsLbx",
                           "DBAdd !40/TagsLbx TagLbx", "project save HOME",
                           "dbset !" + oid + "/LanguageID 74", "dbset !" + oid + "/FlavourID 2",
                           "dbset !" + oid + "/TagType TEXT", "dbset !" + oid + "/TagValue Cuisine",
                           "project save HOME"}));
  TGroupTagLbx* icon = addTag(Kitchen->TagsLbx, 202, 1, "ICON", "12");
  Lines sent = Sent();
  // One line fewer than the ten of the first tag: the folder is there already, so its DBAdd falls
  // away and the tag's own add moves up to the third place.
  ASSERT_EQ(sent.size(), 9u);
  EXPECT_EQ(sent[1], "dbget !40/TagsLbx");
  EXPECT_EQ(sent[2], "DBAdd !40/TagsLbx TagLbx");
  TGroupTagLbx* dimmed = addTag(Dim->TagsLbx, 1, 1, "TEXT", "Dim");
  // The level has a folder of its own, apart from its group's, so the third line is again the one
  // that makes the folder.
  EXPECT_EQ(Sent()[2], "DBAdd !41 TagsLbx");

  // Written again, a tag is not added a second time.
  cuisine->SetTagValue("Cuisine 2");
  cuisine->Save();
  EXPECT_EQ(Sent(), (Lines{"dbset !" + oid + "/LanguageID 74", "dbset !" + oid + "/FlavourID 2",
                           "dbset !" + oid + "/TagType TEXT",
                           "dbset !" + oid + "/TagValue Cuisine 2", "project save HOME"}));

  Other = Connect();
  TProject* again = LoadHome(Other.get());
  TZarnGroup* kitchen =
      again->Networks->FindByNumber(254)->Applications->Find(56)->Groups->GetGroup(7, false);
  // Both clients write to the same server log; the second one's reads are cleared before the
  // deletion by the first is compared.
  Sent();
  TGroupTagLbx* found = kitchen->TagsLbx->FindByLanguageAndFlavour(74, 2);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetTagValue(), "Cuisine 2");
  EXPECT_EQ(found->GetOIDText(), oid);
  EXPECT_EQ(kitchen->TagsLbx->FindByLanguageAndFlavour(202, 1)->GetTagType(), "ICON");
  EXPECT_EQ(kitchen->Levels->GetLevel(3, false, false)
                ->TagsLbx->FindByLanguageAndFlavour(1, 1)
                ->GetTagValue(),
            "Dim");

  // The model's object outlives the deletion on the server and still tells its OID, which the next
  // checks use. The level's tag must stay untouched.
  icon->Delete();
  EXPECT_EQ(Sent(), (Lines{"DBDelete !" + icon->GetOIDText(), "project save HOME"}));
  EXPECT_EQ(ServerValue("!" + icon->GetOIDText() + "/TagValue"), "");
  EXPECT_EQ(ServerValue("!" + dimmed->GetOIDText() + "/TagValue"), "Dim");
}

// The command carries the application's path, the language, the group's address, the level or a
// dash, and the flavour counted from zero: flavour 4 of the kitchen in English goes out as "!30 1
// 7 - F3". A dynamic label takes two commands, its bitmap first and then its icon.
TEST_F(LabelAgentTest, EachFlavourIsSentAsALabelCommand) {
  auto bitmap = MakeOwned<TBitmap>(62, 16);
  for (int32_t y = 0; y < 16; ++y) bitmap->SetPixel(0, y, rgbBlack);
  TGroupLanguageFlavour* dynamic = Flavour(Kitchen->Languages, 1, 4, ttDynamic, "5");
  dynamic->LabelPixelWidth = 62;
  dynamic->SetDynamicDataText(BitmapToHexBits(bitmap.get(), dynamic->LabelPixelWidth));
  const std::string bits = dynamic->GetDynamicDataText();
  // 62 by 16 makes 992 pixels, and at four pixels to a hex digit that is 248 digits. Rows padded
  // to whole bytes would give 256.
  ASSERT_EQ(bits.size(), 248u);

  struct TCase {
    std::string Name;
    TGroupLanguageFlavour* Flavour;
    Lines Sent;
  };
  // The whole table is built before the first row runs, so the first comparison also shows that
  // making flavours in the model sends nothing.
  for (const TCase& row : std::vector<TCase>{
           {"a text in quotes, its quotes escaped",
            Flavour(Kitchen->Languages, 1, 1, ttText, "Say \"hi\""),
            {"LIGHTING LABEL !30 1 7 - F0 TEXT \"Say \\\"hi\\\"\""}},
           {"an empty text",
            Flavour(Kitchen->Languages, 1, 2, ttText, ""),
            {"LIGHTING LABEL !30 1 7 - F1 0 10"}},
           {"an icon",
            Flavour(Kitchen->Languages, 1, 3, ttPredefined, "12"),
            {"LIGHTING LABEL !30 1 7 - F2 ICON 12"}},
           {"a dynamic label, then its icon",
            dynamic,
            {"LIGHTING LABEL !30 1 7 - F3 DYNAMIC 5 62 16 10 " + bits,
             "LIGHTING LABEL !30 1 7 - F3 ICON 5"}},
           {"a level's label in French",
            Flavour(Dim->Languages, 74, 1, ttText, "Tamis"),
            {"LIGHTING LABEL !30 74 7 3 F0 TEXT \"Tamis\""}},
       }) {
    SCOPED_TRACE(row.Name);
    row.Flavour->SaveWith({"SaveLbxLabel"});
    EXPECT_EQ(Sent(), row.Sent);
  }

  // Only the label request is acted on, and a flavour beyond 4 sends nothing.
  dynamic->Save();
  // Flavours are numbered from 1 here, so 4 is the last that passes and 5 the first that is
  // refused.
  dynamic->SetFlavour(5);
  try {
    dynamic->SaveWith({"SaveLbxLabel"});
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message.find("Invalid Flavour value"), std::string::npos);
  }
  // Covers both steps at once: the plain Save and the refused flavour have left nothing in the
  // log.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(LabelAgentTest, TheEventPortIsPausedWhileALabelIsSentAndRestoredAfterAFailure) {
  TQaldoCommunicator* communicator = Ws->Communicator;
  std::vector<bool> states;
  communicator->ConnectEventPort();
  // Set after the event port is connected, so that first change is not recorded. A send then adds
  // false for the pause and true for the return.
  communicator->GetConnectedEventPortOnlyAttribute()->OnChange = [&](TKeshAttribute*) {
    states.push_back(communicator->IsEventPortConnected());
  };
  TGroupLanguageFlavour* flavour = Flavour(Kitchen->Languages, 1, 1, ttText, "Hall");
  flavour->SaveWith({"SaveLbxLabel"});
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
  Server->Fault(Answer("LIGHTING LABEL", "400 Syntax Error: LABEL"));
  EXPECT_THROW(flavour->SaveWith({"SaveLbxLabel"}), EQaldoSyntaxError);
  // The refused command adds the same pair as the one that went through: the port comes back
  // although the exception leaves the save.
  EXPECT_EQ(states, (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(communicator->IsEventPortConnected());
  // The handler refers to locals of this test, while the communicator lives on until TearDown, so
  // it must be taken off before they go.
  communicator->GetConnectedEventPortOnlyAttribute()->OnChange = nullptr;

  // Without the event port nothing is paused.
  communicator->DisconnectEventPort();
  states.clear();
  flavour->SaveWith({"SaveLbxLabel"});
  EXPECT_TRUE(states.empty());
}

// Setting the language sends the language's own number, 74 or 1, while clearing and erasing send 0
// in that place. The group's line has a dash where the level's has its 3.
TEST_F(LabelAgentTest, LabelLanguageRequestsSendTheFirstRequestedCommand) {
  TGroupLanguage* kitchen =
      Flavour(Kitchen->Languages, 74, 1, ttText, "Cuisine")->GetGroupLanguage();
  TGroupLanguage* dim = Flavour(Dim->Languages, 1, 1, ttText, "Dim")->GetGroupLanguage();
  struct TCase {
    TGroupLanguage* Language;
    TRequestList Requests;
    Lines Sent;
  };
  for (const TCase& row : std::vector<TCase>{
           {kitchen, {"SaveLbxLanguage"}, {"LIGHTING LABEL !30 74 7 - SET_LANGUAGE "}},
           {dim, {"SaveLbxLanguage"}, {"LIGHTING LABEL !30 1 7 3 SET_LANGUAGE "}},
           {kitchen, {"ClearGroupLanguageLbxTag"}, {"LIGHTING LABEL !30 0 7 - 8 26"}},
           {dim, {"EraseGroupLanguageEEPROM"}, {"LIGHTING LABEL !30 0 7 3 8 27"}},
           {kitchen,
            {"EraseGroupLanguageEEPROM", "ClearGroupLanguageLbxTag"},
            {"LIGHTING LABEL !30 0 7 - 8 26"}},
           {kitchen, {"SaveLbxLabel"}, {}},
       }) {
    // One command goes out for a list of requests: with both the erase and the clear asked for,
    // the clear is sent, although the erase stands first. SaveLbxLabel is a request for flavours
    // and sends nothing here.
    row.Language->SaveWith(row.Requests);
    EXPECT_EQ(Sent(), row.Sent);
  }
  // A label language deletes and loads nothing.
  kitchen->Delete();
  kitchen->LoadWith({"SaveLbxLanguage"});
  EXPECT_TRUE(Sent().empty());
}

// A label command names its group by number on the bus: a group the gateway holds without its
// address, or any group of an application so held, has none. Nothing is sent, and the installer
// is told which object.
TEST_F(LabelAgentTest, NoLabelCommandGoesToAGroupOrApplicationWithoutItsNumber) {
  TZarnApplication* lighting = Kitchen->GetApplication();
  // Made without an address, unlike a group asked for by number, which is how the test gets an
  // object the gateway holds half finished.
  TZarnGroup* half = lighting->Groups->CreateGroup();
  half->TagName->SetAsString("Half");
  TZarnApplication* halfApplication = Main->Applications->CreateApplication();
  halfApplication->TagName->SetAsString("Half App");
  TZarnGroup* halfsGroup = halfApplication->Groups->CreateGroup();
  // This group has its address, so what stops its label is the application, and the message must
  // name that instead of the group.
  halfsGroup->SetAddress(7);
  ASSERT_TRUE(HeldWithoutAddress(half));
  ASSERT_TRUE(HeldWithoutAddress(halfApplication));
  Sent();
  struct TCase {
    std::string Name;
    // A function, so that the flavour is made and saved inside the try block and not while the
    // table is being built.
    std::function<void()> Send;
    std::string Object;
  };
  for (const TCase& row : std::vector<TCase>{
           {"a flavour of the group",
            [&] { Flavour(half->Languages, 1, 1, ttText, "Hall")->SaveWith({"SaveLbxLabel"}); },
            "Group \"Half\""},
           {"the group's label language",
            [&] {
              Flavour(half->Languages, 74, 1, ttText, "Salle")
                  ->GetGroupLanguage()
                  ->SaveWith({"SaveLbxLanguage"});
            },
            "Group \"Half\""},
           {"a flavour of a group of the application",
            [&] {
              Flavour(halfsGroup->Languages, 1, 1, ttText, "Hall")->SaveWith({"SaveLbxLabel"});
            },
            "Application \"Half App\""},
       }) {
    SCOPED_TRACE(row.Name);
    try {
      row.Send();
      ADD_FAILURE() << "sent";
    } catch (const EHeldWithoutNumber& e) {
      EXPECT_NE(e.Message.find(row.Object), std::string::npos) << e.Message;
    }
    // Checked after the exception: the refusal must come before the first command, not after part
    // of the label has gone out.
    EXPECT_EQ(Sent(), Lines());
  }
}

}  // namespace
