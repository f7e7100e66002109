// Group label languages: alignment with the network's languages, flavours filled from the
// group's label tags with their defaults, and flavours written back into the tags through
// the tags' agent.
#include <algorithm>
#include <string>
#include <vector>

#include "support/QaldoTestSupport.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TGroupLanguage.h"
#include "qaldo/TQaldoWorkSpace.h"

using namespace qtest;

namespace {

// The agents are made by the factory from their registered class, so a test has no instance to
// ask; they report through this shared log, which SetUp empties for each test.
std::vector<std::string> AgentLog;
std::string RefusedSave;  // the gateway refuses the save of this tag once

// Stands in for the label tag's agent of the bus model: records what it is asked to do.
class TRecordingTagAgent : public TKeshAgent {
  KEL_CLASS(TRecordingTagAgent, TKeshAgent)
 public:
  using inherited::inherited;
  // The save is logged before it is refused, so a refused attempt appears in AgentLog as well. The
  // refusal is cleared before the throw, which lets a repeated save of the same tag through.
  void SaveWith(const TRequestList&) override {
    AgentLog.push_back("save " + Describe());
    if (!RefusedSave.empty() && Describe() == RefusedSave) {
      RefusedSave.clear();
      throw EQaldoCommandError("Busy");
    }
  }
  // Only the request is recorded; taking the tag out of its collection is left to the code that
  // asked for the delete.
  void Delete() override { AgentLog.push_back("delete " + Describe()); }

 private:
  // The text is "language/flavour type value", for example "1/2 TEXT Pantry", and RefusedSave must
  // be written the same way to match. Target has to be a label tag, the one class this fixture
  // registers the agent for.
  std::string Describe() {
    auto* tag = dynamic_cast<TGroupTagLbx*>(Target);
    return tag->LanguageID->GetAsString() + "/" + tag->FlavourID->GetAsString() + " " +
           tag->GetTagType() + " " + tag->GetTagValue();
  }
};

// A group as the bus model has it: label tags, label languages, and (for the tests) the
// network's languages; shown by its tag name.
class TTestGroup : public TQaldoObject {
  KEL_CLASS(TTestGroup, TQaldoObject)
 public:
  using inherited::inherited;
  // The three collections are made in Initialise and are null until it has run.
  TGroupTagLbxCollection* TagsLbx = nullptr;
  TGroupLanguageCollection* Languages = nullptr;
  TLanguageTypeReferenceCollection* NetworkLanguages = nullptr;
  // The display texts of the group's languages and flavours begin with this text, so the tests can
  // expect the tag name there.
  std::string DoGetDisplayText() override { return GetTagName(); }

  // Fills a tag directly in the collection without saving it, so it stands for one the gateway
  // already holds and leaves no line in AgentLog.
  TGroupTagLbx* AddTag(int32_t language, int32_t flavour, const std::string& type,
                       const std::string& value) {
    TGroupTagLbx* tag = TagsLbx->AddTag();
    tag->SetLanguageID(language);
    tag->SetFlavourID(flavour);
    tag->SetTagType(type);
    tag->SetTagValue(value);
    return tag;
  }

 protected:
  void Initialise() override {
    inherited::Initialise();
    TagsLbx = New<TGroupTagLbxCollection>(Collections());
    Languages = New<TGroupLanguageCollection>(Collections(), "Languages");
    NetworkLanguages = New<TLanguageTypeReferenceCollection>(Collections(), "Network");
  }
};

class GroupLanguageTest : public QaldoTest {
 protected:
  void SetUp() override {
    QaldoTest::SetUp();
    AgentLog.clear();
    RefusedSave.clear();
    // The label font is needed to measure text: without it every width reads 0.
    InitialiseLbxLabels();
    InitialiseQaldoAgentFactory();
    // Binds label tags to the recording agent, so that what a store saves or deletes ends in
    // AgentLog and needs no gateway.
    QaldoAgentFactory()->RegisterAgent(TGroupTagLbx::StaticClass(),
                                       TRecordingTagAgent::StaticClass());
    Ws = MakeOwned<TQaldoWorkSpace>();
    English = Language(1, "English");
    French = Language(74, "French");
    Chinese = Language(202, "Chinese");
    Group = MakeOwned<TTestGroup>(Ws.get());
    Group->TagName->SetAsString("Kitchen Lights Downstairs");
  }
  void TearDown() override {
    // The group goes first because its collections refer to the language types that Types owns,
    // and the workspace goes after both since they were made in it.
    Group.reset();
    Types.clear();
    Ws.reset();
    FinaliseQaldoAgentFactory();
    // One test has already finalised the labels when it gets here, so this call must bear being
    // repeated.
    FinaliseLbxLabels();
    QaldoTest::TearDown();
  }
  TLanguageType* Language(int32_t id, const std::string& description) {
    Types.push_back(MakeOwned<TLanguageType>(Ws.get()));
    Types.back()->SetIdentifier(id);
    Types.back()->SetDescription(description);
    return Types.back().get();
  }
  // The collection only refers to the types: clearing it leaves them alive, which lets a test drop
  // French and add English again.
  void UseLanguages(std::initializer_list<TLanguageType*> languages) {
    Group->NetworkLanguages->Clear();
    for (TLanguageType* language : languages) Group->NetworkLanguages->Add(language);
  }
  void Load(bool keepExtraFlavours = false) {
    Group->Languages->LoadFromGroupTags(Group->NetworkLanguages, Group->TagsLbx, keepExtraFlavours);
  }
  // "<flavour> <type> <value>" of every flavour of the language.
  std::vector<std::string> Flavours(TLanguageType* type) {
    std::vector<std::string> lines;
    // A language the group does not have gives an empty list, the same as a language without
    // flavours.
    TGroupLanguage* language = Group->Languages->FindByLanguageType(type);
    if (!language) return lines;
    for (int i = 0; i < language->Flavours->GetCount(); ++i) {
      TGroupLanguageFlavour* flavour = language->Flavours->GetItem(i);
      TLanguageTag* tag = flavour->GetLanguageTag();
      lines.push_back(std::to_string(flavour->GetFlavour()) + " " + tag->GetTagTypeText() + " " +
                      tag->GetTagValue());
    }
    return lines;
  }
  TOwned<TQaldoWorkSpace> Ws;
  std::vector<TOwned<TLanguageType>> Types;
  TLanguageType* English = nullptr;
  TLanguageType* French = nullptr;
  TLanguageType* Chinese = nullptr;
  TOwned<TTestGroup> Group;
};

using Lines = std::vector<std::string>;

TEST_F(GroupLanguageTest, AGroupWithoutTagsGetsItsDefaultLabels) {
  UseLanguages({English, Chinese});
  Load();
  ASSERT_EQ(Group->Languages->GetCount(), 2);
  // The default text is the group's tag name cut to the 14 characters a label holds: "Kitchen
  // Lights Downstairs" has 25 and leaves "Kitchen Lights". Chinese gets an icon label with no
  // value instead of a text.
  EXPECT_EQ(Flavours(English), Lines{"1 TEXT Kitchen Lights"});
  EXPECT_EQ(Flavours(Chinese), Lines{"1 ICON "});
  TGroupLanguage* english = Group->Languages->GetItem(0);
  EXPECT_EQ(english->GetLanguageType(), English);
  EXPECT_EQ(english->GetOwnerGroupOrLevel(), Group.get());
  EXPECT_EQ(english->GetDisplayText(), "Kitchen Lights Downstairs, English");
  EXPECT_EQ(english->Flavours->GetItem(0)->GetDisplayText(),
            "Kitchen Lights Downstairs, English, Variant 1");
  EXPECT_TRUE(english->UsesTextDefaultLabel());
  EXPECT_FALSE(english->IsChinese());
  EXPECT_TRUE(Group->Languages->GetItem(1)->IsChinese());
  EXPECT_EQ(Group->Languages->GetName(), "GroupLanguages");
}

TEST_F(GroupLanguageTest, TagsFillTheFlavoursAndFlavourZeroServesAsFlavourOne) {
  UseLanguages({English});
  Group->AddTag(1, 0, "icon", "12");
  // The value has 15 characters and loses its last one on loading. The French tag below it is
  // passed over, since only English is in use.
  Group->AddTag(1, 3, "DYNAMIC", "Fifteen chars!!");
  Group->AddTag(74, 2, "TEXT", "Cuisine");
  Load();
  EXPECT_EQ(Flavours(English), (Lines{"1 ICON 12", "3 DYNAMIC Fifteen chars!"}));
  // A tag of flavour 1 wins over one of flavour 0.
  Group->AddTag(1, 1, "TEXT", "Kitchen");
  // The flavour 1 tag was added after the flavour 0 one and still wins, so the choice does not
  // rest on the order of the tags. The second load also overwrites the "ICON 12" that the first
  // put into flavour 1.
  Load();
  EXPECT_EQ(Flavours(English), (Lines{"1 TEXT Kitchen", "3 DYNAMIC Fifteen chars!"}));
}

TEST_F(GroupLanguageTest, LoadingAlignsTheLanguagesAndDropsFlavoursWithoutTags) {
  UseLanguages({English, French});
  Group->AddTag(1, 2, "TEXT", "Two");
  TGroupTagLbx* four = Group->AddTag(1, 4, "TEXT", "Four");
  Load();
  // No tag has flavour 1, yet it is there with the default label: each language keeps a flavour 1,
  // whatever other flavours its tags bring.
  EXPECT_EQ(Flavours(English), (Lines{"1 TEXT Kitchen Lights", "2 TEXT Two", "4 TEXT Four"}));
  EXPECT_EQ(Flavours(French), Lines{"1 TEXT Kitchen Lights"});

  // Remove only takes the tag out of the collection and does not free it, so it is freed
  // separately, and afterwards, so that the collection never holds a dead pointer.
  Group->TagsLbx->Remove(four);
  FreeObject(four);
  // Flavour 4 has lost its tag. Keeping extra flavours leaves it in place, three in all; the next
  // load drops it, while flavour 1 stays although it has no tag either.
  Load(true);
  EXPECT_EQ(Flavours(English).size(), 3u);
  Load(false);
  EXPECT_EQ(Flavours(English), (Lines{"1 TEXT Kitchen Lights", "2 TEXT Two"}));

  // French left the network: its group language goes.
  UseLanguages({English});
  Load();
  EXPECT_EQ(Group->Languages->GetCount(), 1);
  EXPECT_EQ(Group->Languages->FindByLanguageType(French), nullptr);
}

TEST_F(GroupLanguageTest, StoringSavesChangedTagsAddsNewOnesAndDeletesEmptiedOnes) {
  UseLanguages({English});
  Group->AddTag(1, 1, "TEXT", "Kitchen");
  Group->AddTag(1, 3, "ICON", "7");
  Load();
  TGroupLanguage* english = Group->Languages->GetItem(0);
  Group->Languages->StoreToGroupTags(English, nullptr, Group->TagsLbx);
  EXPECT_TRUE(AgentLog.empty());  // nothing changed, nothing sent

  // Three changes go into one store: a new flavour 2, another type for flavour 1, and an empty
  // value for flavour 3, which asks for its tag to be deleted.
  TGroupLanguageFlavour* second = english->Flavours->AddFlavour();
  second->SetFlavour(2);
  second->GetLanguageTag()->SetTagValue("Cooking");
  english->Flavours->FindByFlavour(1)->GetLanguageTag()->SetTagTypeText("ICON");
  english->Flavours->FindByFlavour(3)->GetLanguageTag()->SetTagValue("");
  Group->Languages->StoreToGroupTags(English, english, Group->TagsLbx);
  // Flavour 1 keeps its value under the new type. The delete still shows "7", so the tag is not
  // emptied before its agent is called. The lines follow the flavour numbers, although flavour 2
  // was added after 3.
  EXPECT_EQ(AgentLog,
            (Lines{"save 1/1 ICON Kitchen", "save 1/2 TEXT Cooking", "delete 1/3 ICON 7"}));
  EXPECT_EQ(Group->TagsLbx->GetCount(), 2);
  EXPECT_EQ(Group->TagsLbx->FindByLanguageAndFlavour(1, 3), nullptr);

  // A language the group does not have stores nothing.
  AgentLog.clear();
  Group->Languages->StoreToGroupTags(French, nullptr, Group->TagsLbx);
  EXPECT_TRUE(AgentLog.empty());
}

// A label whose save did not stand is written again by the next store, a changed one and a
// new one alike: the tags never take for saved what the gateway did not take.
TEST_F(GroupLanguageTest, ALabelWhoseSaveFailedIsWrittenAgainByTheNextStore) {
  // The first text refuses a changed label that already has a tag, the second a label whose tag is
  // new. Each pass builds a fresh group, as the pass before has left its labels stored.
  for (const std::string refused : {"1/1 TEXT Cooking", "1/2 TEXT Pantry"}) {
    SCOPED_TRACE(refused);
    Group = MakeOwned<TTestGroup>(Ws.get());
    Group->NetworkLanguages->Add(English);
    Group->AddTag(1, 1, "TEXT", "Kitchen");
    Load();
    TGroupLanguage* english = Group->Languages->GetItem(0);
    english->Flavours->FindByFlavour(1)->GetLanguageTag()->SetTagValue("Cooking");
    TGroupLanguageFlavour* second = english->Flavours->AddFlavour();
    second->SetFlavour(2);
    second->GetLanguageTag()->SetTagValue("Pantry");
    // The refusal matches the new value, so the tag already carries "Cooking" or "Pantry" when its
    // save fails. The next store therefore cannot tell from equal values alone that nothing is
    // left to send.
    RefusedSave = refused;
    EXPECT_THROW(Group->Languages->StoreToGroupTags(English, english, Group->TagsLbx),
                 EQaldoCommandError);
    // The refused attempt was logged too; without this the search below would find that old line
    // and pass even if the second store sent nothing.
    AgentLog.clear();
    Group->Languages->StoreToGroupTags(English, english, Group->TagsLbx);
    // Only the refused label has to be sent again; the check leaves open what else the second
    // store sends.
    EXPECT_TRUE(std::find(AgentLog.begin(), AgentLog.end(), "save " + refused) != AgentLog.end())
        << ::testing::PrintToString(AgentLog);
    EXPECT_EQ(Group->TagsLbx->FindByLanguageAndFlavour(1, 1)->GetTagValue(), "Cooking");
    EXPECT_EQ(Group->TagsLbx->FindByLanguageAndFlavour(1, 2)->GetTagValue(), "Pantry");
  }
}

TEST_F(GroupLanguageTest, TextLabelsAreMeasuredInTheFontFirst) {
  UseLanguages({English});
  Load();
  TGroupLanguageFlavour* flavour = Group->Languages->GetItem(0)->Flavours->GetItem(0);
  TLanguageTag* tag = flavour->GetLanguageTag();
  struct {
    const char* text;
    int width;
  } cases[] = {{"", 2}, {"Hi", 11}, {"'", 3}, {"\xE2\x82\xAC", 9}, {"\xE4\xB8\xAD", 8}};
  for (auto& c : cases) {
    tag->SetTagValue(c.text);
    EXPECT_EQ(flavour->GetLabelWidth(), c.width) << c.text;
  }
  // An icon label has no text width, even though the tag still holds the last text of the table.
  tag->SetTagType(ttPredefined);
  EXPECT_EQ(flavour->GetLabelWidth(), 0);
  // The type goes back to text first, so that the 0 below can only come from the missing font: the
  // same text measured 8 before.
  tag->SetTagType(ttText);
  FinaliseLbxLabels();
  EXPECT_EQ(flavour->GetLabelWidth(), 0);
}

TEST_F(GroupLanguageTest, LabelTypesHaveAServerFormAndADisplayText) {
  auto tag = MakeOwned<TLanguageTag>(Ws.get());
  EXPECT_EQ(tag->GetTagTypeText(), "TEXT");
  // The server form is read in any case and written in capitals. The attribute itself shows
  // another text, "Predefined Icon", so the two must not be mixed up.
  tag->SetTagTypeText("icon");
  EXPECT_EQ(tag->GetTagType(), ttPredefined);
  EXPECT_EQ(tag->TagType->GetAsString(), "Predefined Icon");
  tag->SetTagTypeText("Dynamic");
  EXPECT_EQ(tag->GetTagTypeText(), "DYNAMIC");
  // An unknown type does not leave the tag as it was: it was dynamic before this call and becomes
  // text.
  tag->SetTagTypeText("SOUND");
  EXPECT_EQ(tag->GetTagType(), ttText);
}

}  // namespace
