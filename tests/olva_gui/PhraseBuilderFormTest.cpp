/*
 * Drives the phrase builder dialog over the fixture's firmware unit. The tab and the filter text
 * decide the rows of the selection list; actions, keys and clicks then move words into a working
 * copy, read here through EditListLink, and only OK writes that copy back to the phrase. All tests
 * but one open the form directly; the one about Cancel and OK runs it modally through EditPhrase,
 * with an answerer of its own. Audio goes to a capturing sink, so playing is checked by the
 * buffers it hands over.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "PageFixtures.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "olva/gui/TDeviceEditorForm.h"
#include "olva/gui/TPhraseBuilderForm.h"
#include "kel_common/Kel_Dialogs.h"
#include "support/UnwritableSettings.h"

namespace {

// Keeps the list's own order, so a comparison checks sorting as well as content.
std::vector<std::string> Rows(QListWidget* list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
  return rows;
}

// Owns the form under test and reaches its widgets and actions directly, without a modal loop.
struct PhraseBuilderForm : TPageFixture {
  std::unique_ptr<TPhraseBuilderForm> Builder;
  // The new form is built before the old one is destroyed. Opening again therefore gives an empty
  // phrase, which the limit test needs for its second round.
  void Open() { Builder = std::make_unique<TPhraseBuilderForm>(Unit); }
  // Replaces the whole text at once. Qt signals no change when the text is already the same.
  void Filter(const char* text) { Builder->FilterEdit->setText(text); }
  // Events go straight to the widget, whether or not it has the focus. The release is sent too,
  // because Delete in the phrase list acts on release.
  void Key(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }
  // Puts a blank after each word, the last included, so expected texts end in a blank and an empty
  // phrase gives "".
  std::string Phrase() {
    std::string text;
    for (int i = 0; i < Builder->EditListLink->GetCount(); ++i)
      text += Builder->EditListLink->GetItem(i)->GetDisplayText() + " ";
    return text;
  }
  void TearDown() override {
    // The form goes first, while the modal answerer and the unit link it may still meet are in
    // place.
    Builder.reset();
    TPageFixture::TearDown();
  }
};

TEST_F(PhraseBuilderForm, TabsListTheirWordsAndTheFilterTakesTheTabsPrefix) {
  // Added out of alphabetical order on purpose: "garage" must still be listed before "gate".
  Unit->CustomWords->AddCustomWord()->Word->SetAsString("gate");
  Unit->CustomWords->AddCustomWord()->Word->SetAsString("garage");
  Open();
  EXPECT_EQ(Builder->windowTitle().toStdString(), "Phrase Builder");
  EXPECT_GE(Builder->minimumWidth(), 600);
  // Words: no placeholder ever.
  Filter("");
  for (const std::string& row : Rows(Builder->SelectionListBox)) ASSERT_NE(row[0], '<') << row;
  // On the words tab the bracket is plain filter text and matches nothing.
  Filter("<");
  EXPECT_EQ(Builder->SelectionListBox->count(), 0);
  Filter("alarm a");
  EXPECT_EQ(Rows(Builder->SelectionListBox),
            (std::vector<std::string>{"alarm acknowledged", "alarm active"}));
  // The first match is selected by the filter itself, so Enter or Add can follow without choosing
  // a row.
  EXPECT_EQ(Builder->SelectionListBox->GetSelectedRow(), 0);

  struct Case {
    TPhraseBuilderTab Tab;
    const char* Filter;
    std::vector<std::string> Rows;
  };
  // "ring" and "<RING" find the same row: a missing prefix is supplied, a typed one is not
  // doubled, and letter case does not matter. An empty filter lists the whole custom tab.
  for (const Case& c : std::vector<Case>{{ptVariables, "ring", {"<Ring Count>"}},
                                         {ptVariables, "<RING", {"<Ring Count>"}},
                                         {ptCustom, "ga", {"{garage}", "{gate}"}},
                                         {ptCustom, "", {"{garage}", "{gate}"}},
                                         {ptSounds, "Ding 1", {"(Ding 1)"}}}) {
    Builder->TabControl->setCurrentIndex(c.Tab);
    Filter(c.Filter);
    EXPECT_EQ(Rows(Builder->SelectionListBox), c.Rows) << c.Filter;
  }
  // The typed filter stays when the tab changes and takes the new tab's prefix.
  Builder->TabControl->setCurrentIndex(ptVariables);
  Filter("device d");
  EXPECT_EQ(Rows(Builder->SelectionListBox), (std::vector<std::string>{"<Device Description>"}));
  // Matches no variable, yet the text must survive, since the words tab finds its two rows with it
  // again below.
  Filter("alarm a");
  EXPECT_EQ(Builder->SelectionListBox->count(), 0);
  Builder->TabControl->setCurrentIndex(ptWords);
  EXPECT_EQ(Rows(Builder->SelectionListBox),
            (std::vector<std::string>{"alarm acknowledged", "alarm active"}));
}

TEST_F(PhraseBuilderForm, AddRefusesAWordBeyondTheLimitWithItsWarning) {
  for (int limit : {EntityPhraseWordLimit, MenuMessageWordLimit}) {
    Open();
    Builder->SetLimit(limit);
    Filter("is");
    // Fills the phrase exactly to the limit. Reaching it must not warn; only the word after it
    // does.
    for (int i = 0; i < limit; ++i) Builder->aAdd->trigger();
    EXPECT_EQ(Builder->EditListLink->GetCount(), limit);
    EXPECT_TRUE(Shown.empty());
    Answers = {QMessageBox::Ok};
    // One word too many, this time through the button: the count stays at the limit and the
    // warning appears.
    Builder->btnAdd->click();
    EXPECT_EQ(Builder->EditListLink->GetCount(), limit);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], PhraseLimitText);
    // Without this the next round's check that nothing was shown would fail on the old warning.
    Shown.clear();
  }
}

TEST_F(PhraseBuilderForm, RemoveMoveAndTheKeysEditTheWorkingCopy) {
  Open();
  Builder->SetLimit(EntityPhraseWordLimit);
  Builder->show();
  EXPECT_FALSE(Builder->aRemove->isEnabled());
  EXPECT_FALSE(Builder->aPlayPhrase->isEnabled());
  // Enter adds the selected word and clears the filter.
  for (const char* word : {"is", "on", "off"}) {
    Filter(word);
    Key(Builder->FilterEdit, Qt::Key_Return);
    EXPECT_EQ(Builder->FilterEdit->text().toStdString(), "");
  }
  EXPECT_EQ(Phrase(), "is on off ");
  // The added word becomes the selected entry, here the last of three, so it cannot move down.
  EXPECT_EQ(Builder->SelectedPhraseIndex(), 2);
  EXPECT_FALSE(Builder->aMoveDown->isEnabled());

  // The selection travels with the entry: "off" goes from index 2 to 1 and then 0, giving "is off
  // on" and then "off is on".
  Builder->aMoveUp->trigger();
  Builder->aMoveUp->trigger();
  EXPECT_EQ(Phrase(), "off is on ");
  EXPECT_EQ(Builder->SelectedPhraseIndex(), 0);
  EXPECT_FALSE(Builder->aMoveUp->isEnabled());
  Builder->aMoveDown->trigger();
  EXPECT_EQ(Phrase(), "is off on ");
  // Delete released in the phrase list removes the selected entry.
  Key(Builder->PhraseListBox, Qt::Key_Delete);
  EXPECT_EQ(Phrase(), "is on ");
  // Nothing is selected by hand between the two, so each removal must pass the selection on to an
  // entry that is left.
  Builder->aRemove->trigger();
  Builder->aRemove->trigger();
  EXPECT_EQ(Phrase(), "");
  EXPECT_FALSE(Builder->aRemove->isEnabled());

  // Arrows while typing move the selection list; Enter without a word to add adds nothing.
  Filter("alarm a");
  Key(Builder->FilterEdit, Qt::Key_Down);
  EXPECT_EQ(Builder->SelectedWord()->GetDisplayText(), "alarm active");
  Key(Builder->FilterEdit, Qt::Key_Up);
  EXPECT_EQ(Builder->SelectedWord()->GetDisplayText(), "alarm acknowledged");
  Filter("no such word");
  EXPECT_FALSE(Builder->aAdd->isEnabled());
  // Enter takes the same rule as the disabled action: with no match there is no word to add.
  Key(Builder->FilterEdit, Qt::Key_Return);
  EXPECT_EQ(Builder->EditListLink->GetCount(), 0);
  EXPECT_TRUE(Builder->isVisible());  // Enter never closes the builder
}

TEST_F(PhraseBuilderForm, TheMouseActsOnTheRowItClicks) {
  Open();
  Builder->SetLimit(EntityPhraseWordLimit);
  Builder->show();
  for (const char* word : {"is", "on", "off"}) {
    Filter(word);
    Key(Builder->FilterEdit, Qt::Key_Return);
  }
  ASSERT_EQ(Builder->SelectedPhraseIndex(), 2);
  // Item rectangles are in viewport coordinates, so the clicks go to the viewport and not to the
  // list itself.
  const auto centre = [](QListWidget* list, int row) {
    return list->visualItemRect(list->item(row)).center();
  };
  // Moves the selection from index 2 to 0. Remove must then take "is"; had the click been ignored,
  // "off" would go instead.
  QTest::mouseClick(Builder->PhraseListBox->viewport(), Qt::LeftButton, {},
                    centre(Builder->PhraseListBox, 0));
  QTest::mouseClick(Builder->btnRemove, Qt::LeftButton);
  EXPECT_EQ(Phrase(), "on off ");

  // A double click adds the word under the mouse.
  Filter("alarm a");
  ASSERT_EQ(Builder->SelectedWord()->GetDisplayText(), "alarm acknowledged");
  QListWidget* words = Builder->SelectionListBox;
  // Leaves the automatically selected row 0, so the word added below can only come from the
  // clicked row.
  QTest::mouseClick(words->viewport(), Qt::LeftButton, {}, centre(words, 1));
  EXPECT_EQ(Builder->SelectedWord()->GetDisplayText(), "alarm active");
  QTest::mouseDClick(words->viewport(), Qt::LeftButton, {}, centre(words, 1));
  EXPECT_EQ(Phrase(), "on off alarm active ");
}

TEST_F(PhraseBuilderForm, CancelKeepsThePhraseAndOkReplacesItEvenWithNothing) {
  TdornFirmwareDevice* device = Unit->Devices->AddItem();
  for (const char* oid : NewDeviceMessageWords) device->NotifyMessage->AddWordByOid(oid);
  const std::string before = device->NotifyMessage->GetPhraseText();
  // The member pointer picks the button that ends the dialog, so both ways out share the same
  // edits.
  struct Case {
    QPushButton* TPhraseBuilderForm::*Button;
    bool Accepted;
    std::string After;
  };
  // Cancel comes first: OK empties the phrase, and each round expects to find three words in the
  // builder.
  for (const Case& c : std::vector<Case>{{&TPhraseBuilderForm::btnCancel, false, before},
                                         {&TPhraseBuilderForm::btnOK, true, ""}}) {
    // Takes the place of the fixture's answerer and is set again each round, as it refers to that
    // round's case.
    SetModalAnswerer([&](QDialog& dialog) {
      auto& builder = dynamic_cast<TPhraseBuilderForm&>(dialog);
      EXPECT_EQ(builder.PhraseListBox->count(), 3);
      for (int i = 0; i < 3; ++i) builder.aRemove->trigger();
      (builder.*c.Button)->click();
    });
    EXPECT_EQ(EditPhrase(device->NotifyMessage, EntityPhraseWordLimit), c.Accepted);
    EXPECT_EQ(device->NotifyMessage->GetPhraseText(), c.After);
  }
}

// A key store that cannot be written costs the builder's bounds, never the program: the
// builder closes, and the installer is told once, in words.
TEST_F(PhraseBuilderForm, AKeyStoreThatCannotBeWrittenIsToldOnceAsTheBuilderCloses) {
  Open();
  Builder->show();
  // Made after the form is open, so it is the closing that meets the unwritable store.
  TUnwritableSettings keys;
  std::vector<std::string> told;
  TMessageBoxHookScope hook([&told](uint8_t, const std::string& text) {
    told.push_back(text);
    return 1;
  });
  Builder->btnCancel->click();
  EXPECT_FALSE(Builder->isVisible());
  // Runs whatever the closing queued before counting, so a second telling would be noticed too.
  QCoreApplication::processEvents();
  ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
  // Finding the prefix at position 0 means the text starts with it; what follows is left open.
  EXPECT_EQ(told[0].rfind("The settings could not be saved: ", 0), 0u) << told[0];
}

TEST_F(PhraseBuilderForm, PlayingAPhraseSoundsADingForEachPlaceholder) {
  std::vector<TByteArray> played;
  // Each sink made appends to the same list, so the order of playing is kept across sinks.
  SetWaveSinkFactory([&] { return std::make_unique<TCaptureSink>(played); });
  TdornFirmwareLibrary* library = Unit->GetWordLibrary();
  library->AudioLibraries->AddLibraryFile("English Male.vlf");
  library->AudioLibrary->SetObject(library->AudioLibraries->Item(0));
  TdornFirmwareDevice* device = Unit->Devices->AddItem();
  for (const char* oid : NewDeviceMessageWords) device->NotifyMessage->AddWordByOid(oid);
  // The middle word, standing between two placeholders: the expected buffers are ding, word, ding.
  TdornFirmwareWord* is = device->NotifyMessage->Word(1);
  Open();
  Builder->EditListLink->AssignFrom(device->NotifyMessage);
  // The phrase was assigned from outside the form, so the action states are brought up to date by
  // hand.
  Builder->UpdateActions();
  ASSERT_TRUE(Builder->aPlayPhrase->isEnabled());
  Builder->aPlayPhrase->trigger();
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0], DingSound());
  EXPECT_EQ(played[1], is->GetAudio());
  EXPECT_FALSE(played[1].empty());
  EXPECT_EQ(played[2], DingSound());
  EXPECT_FALSE(Builder->IsPlaying());
  EXPECT_TRUE(Builder->btnOK->isEnabled());

  // Stop, the one action open while playing, lets the word being played finish.
  bool stopEnabled = false, okEnabled = true;
  // Queued before playing starts, so it runs in the events handled while the phrase plays. The
  // flags start with the wrong values, so the test also fails if this never runs.
  QTimer::singleShot(0, Builder.get(), [&] {
    stopEnabled = Builder->aStopAudio->isEnabled();
    okEnabled = Builder->btnOK->isEnabled() || Builder->aAdd->isEnabled();
    Builder->btnStop->click();
  });
  played.clear();
  Builder->aPlayPhrase->trigger();
  EXPECT_TRUE(stopEnabled);
  EXPECT_FALSE(okEnabled);
  // Of the three buffers only the first was played; the stop took effect before the second.
  EXPECT_EQ(played.size(), 1u);
  EXPECT_FALSE(Builder->aStopAudio->isEnabled());

  // A placeholder cannot be played alone; a word can.
  Builder->TabControl->setCurrentIndex(ptVariables);
  Filter("<Device L");
  EXPECT_FALSE(Builder->aPlaySelection->isEnabled());
  Builder->TabControl->setCurrentIndex(ptWords);
  Filter("is");
  ASSERT_TRUE(Builder->aPlaySelection->isEnabled());
  Builder->aPlaySelection->trigger();
  // The buffer of the stopped phrase is still in the list, so the single word comes second.
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[1], is->GetAudio());
}

}  // namespace
