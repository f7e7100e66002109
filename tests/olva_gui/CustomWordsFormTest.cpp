/*
 * Drives the custom words page through its buttons and actions, with a hook answering the file
 * dialog from a queue of names. WAV files built here are written to a temporary folder and
 * imported, and the unit's CustomWords are then compared with what the page shows. Other tests
 * cover refused files, the characters a description may not hold, the word limit, a save and
 * reload, and the stored column width.
 */
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "PageFixtures.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "kel_common/Kel_FileDialogs.h"
#include "olva/audio/CustomWordAudio.h"
#include "olva/gui/TCustomWordsForm.h"
#include "olva/gui/TPhraseBuilderForm.h"
#include "platform/Environment.h"
#include "platform/KeyStore.h"
#include "support/TempFolder.h"

namespace {

// A RIFF WAV file already in the unit's format: 8000 samples a second, 8 bits, mono; its
// samples become the word's audio as they are.
std::string UnitWav(size_t samples) {
  // Copies the bytes in the machine's own order. RIFF numbers are little-endian, so this counts on
  // a little-endian machine.
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  std::string data(samples, '\0');
  // The samples swing between 110 and 150 around 128, which is silence in unsigned 8-bit audio.
  for (size_t i = 0; i < samples; ++i) data[i] = static_cast<char>(i % 2 ? 150 : 110);
  // PCM, one channel, 8000 samples and so 8000 bytes a second, one byte per sample frame, 8 bits:
  // 16 bytes together, the chunk size given below.
  std::string fmt = u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
  std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "data" +
                     u32(static_cast<uint32_t>(data.size())) + data;
  // The RIFF size counts what follows it: for 400 samples 4 + 24 + 8 + 400 = 436.
  return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

struct CustomWordsForm : TPageFixture {
  TTempFolder Folder{"custom-words"};
  // Refers into Folder, so it has to be declared after it.
  const std::string& Dir = Folder.Path;
  // A plain pointer to the page that Page holds; after Page.reset() it must not be used until a
  // new page is made.
  TCustomWordsForm* Form = nullptr;
  std::vector<TFileDialogRequest> Requests;
  std::deque<std::string> Files;  // empty name: the dialog is cancelled

  void SetUp() override {
    TPageFixture::SetUp();
    ASSERT_FALSE(Dir.empty());
    // The request is recorded before it is answered, so Requests shows what the form asked for. An
    // empty queue cancels the dialog just as an empty name does.
    SetFileDialogHook([this](TFileDialogRequest& request) {
      Requests.push_back(request);
      if (Files.empty() || Files.front().empty()) {
        if (!Files.empty()) Files.pop_front();
        return false;
      }
      request.FileName = Files.front();
      Files.pop_front();
      return true;
    });
    Form = MakePage<TCustomWordsForm>("TCustomWordsForm");
  }
  void TearDown() override {
    // The hook captures this fixture, so it is removed before the fixture goes.
    SetFileDialogHook(nullptr);
    TPageFixture::TearDown();
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = Dir + "/" + name;
    // The temporary stream closes at the end of the statement, so the file is complete when its
    // path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  int Words() { return Unit->CustomWords->GetCount(); }
};

TEST_F(CustomWordsForm, AddImportsAFileNamingTheWordAfterItAndPlaysIt) {
  EXPECT_EQ(Form->GetHelpContext(), 3);
  EXPECT_EQ(Form->eAudioStatus->text().toStdString(), "unassigned");
  EXPECT_FALSE(Form->eAudioStatus->isEnabled());
  EXPECT_FALSE(Form->aPlay->isEnabled());
  Files = {Write("doorbell.wav", UnitWav(400))};
  Form->btnAdd->click();
  ASSERT_EQ(Words(), 1);
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Title, "Select WAV file");
  EXPECT_EQ(Requests[0].DefaultExt, "wav");
  EXPECT_EQ(Requests[0].Filter, "Wav Files|*.wav");
  auto* word = dynamic_cast<TdornCustomWord*>(Unit->CustomWords->Item(0));
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->Word->GetAsString(), "doorbell.wav");
  EXPECT_EQ(word->AudioData->GetStream().size(), 400u);
  // The new word is selected at once, which is what fills the status and text fields checked
  // below.
  EXPECT_EQ(Form->SelectedWord(), word);
  EXPECT_EQ(Form->CustomWordGrid->GetCell(0, 1), "doorbell.wav");
  EXPECT_EQ(Form->eAudioStatus->text().toStdString(), "assigned");
  EXPECT_EQ(Form->KeshEdit1->text().toStdString(), "doorbell.wav");

  std::vector<TByteArray> played;
  // The sink collects the samples instead of sounding them, so they can be compared with the
  // stored recording.
  SetWaveSinkFactory([&] { return std::make_unique<TCaptureSink>(played); });
  ASSERT_TRUE(Form->aPlay->isEnabled());
  Form->btnPlay->click();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], word->AudioData->GetStream());

  // Another recording keeps the word's text.
  Files = {Write("other.wav", UnitWav(300))};
  Form->aSelectWavFile->trigger();
  EXPECT_EQ(word->Word->GetAsString(), "doorbell.wav");
  EXPECT_EQ(word->AudioData->GetStream().size(), 300u);

  Form->aDelete->trigger();
  EXPECT_EQ(Words(), 0);
  EXPECT_EQ(Form->eAudioStatus->text().toStdString(), "unassigned");
  EXPECT_TRUE(Shown.empty());
}

TEST_F(CustomWordsForm, RefusedOrCancelledFilesAddNothing) {
  struct Case {
    std::string File;
    std::string Message;  // empty: nothing shown
    int Words;
  };
  // The cases share one unit. The first adds the only word, at exactly the size limit, and the
  // count of 1 after each later case shows that nothing was added.
  for (const Case& c : std::vector<Case>{
           {Write("limit.wav", UnitWav(MaxCustomWordAudioSize)), "", 1},
           {Write("big.wav", UnitWav(MaxCustomWordAudioSize + 1)), WavFileTooBigText, 1},
           {Write("text.wav", "this is no recording"), InvalidWavFileText, 1},
           {"", "", 1}}) {
    Shown.clear();
    Files = {c.File};
    Form->aAdd->trigger();
    EXPECT_EQ(Words(), c.Words) << c.File;
    if (c.Message.empty())
      EXPECT_TRUE(Shown.empty()) << c.File;
    else
      EXPECT_NE(Shown.at(0).find(c.Message), std::string::npos) << Shown.at(0);
  }
  // A file that cannot be opened leaves no word behind, and Add reports the failure as
  // Select Audio File does.
  std::vector<std::string> reports;
  for (QAction* action : {Form->aAdd, Form->aSelectWavFile}) {
    // Select Audio File works on the selected word, so word 0 is chosen before each action.
    Form->CustomWordsLink->GetHandle()->SetItemIndex(0);
    Shown.clear();
    Files = {Dir + "/missing.wav"};
    action->trigger();
    EXPECT_EQ(Words(), 1) << action->objectName().toStdString();
    ASSERT_EQ(Shown.size(), 1u) << action->objectName().toStdString();
    reports.push_back(Shown[0]);
  }
  EXPECT_NE(reports[0].find("unexpected error"), std::string::npos) << reports[0];
  EXPECT_EQ(reports[0], reports[1]);
  // A refused replacement keeps the recording.
  Form->CustomWordsLink->GetHandle()->SetItemIndex(0);
  Files = {Write("big2.wav", UnitWav(MaxCustomWordAudioSize + 1))};
  Form->aSelectWavFile->trigger();
  auto* word = dynamic_cast<TdornCustomWord*>(Unit->CustomWords->Item(0));
  // Still the recording from limit.wav, the first case above.
  EXPECT_EQ(word->AudioData->GetStream().size(), MaxCustomWordAudioSize);
}

TEST_F(CustomWordsForm, TheDescriptionRefusesBracketsAndQuotesAndTwoHundredWordsAreTheMost) {
  // Fills the unit directly up to one below the limit, so that the import adds the last word
  // allowed.
  for (int i = 0; i < MaxCustomWords - 1; ++i)
    Unit->CustomWords->AddCustomWord()->Word->SetAsString("w");
  Files = {Write("last.wav", UnitWav(10))};
  // The words were added without the page's actions, so their state is refreshed before Add is
  // triggered; a disabled action would ignore the trigger.
  Form->UpdateActions();
  Form->aAdd->trigger();
  EXPECT_EQ(Words(), MaxCustomWords);
  EXPECT_FALSE(Form->aAdd->isEnabled());
  EXPECT_FALSE(Form->btnAdd->isEnabled());

  TdornFirmwareWord* last = Unit->CustomWords->Item(MaxCustomWords - 1);
  EXPECT_EQ(Form->SelectedWord(), last);
  // Position 4 is just after "last". Of the typed characters only x stays, which moves the caret
  // to 5; the paste leaves "éy" and moves it to 7.
  Form->KeshEdit1->setCursorPosition(4);
  QTest::keyClicks(Form->KeshEdit1, "<x{}\"'()[]>");
  // Pasted, they go too; the caret stays after the same character.
  QApplication::clipboard()->setText("(é)y");
  Form->KeshEdit1->paste();
  EXPECT_EQ(Form->KeshEdit1->cursorPosition(), 7);
  // Leaving the field is simulated by hand, and the word's text is checked only after that.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(Form->KeshEdit1, &out);
  EXPECT_EQ(last->Word->GetAsString(), "lastxéy.wav");

  // One word fewer is below the limit again, so Add comes back.
  Form->aDelete->trigger();
  EXPECT_TRUE(Form->btnAdd->isEnabled());
}

TEST_F(CustomWordsForm, AWordKeepsItsRecordingThroughSaveAndReloadAndServesInPhrases) {
  Files = {Write("doorbell.wav", UnitWav(700))};
  Form->aAdd->trigger();
  ASSERT_EQ(Words(), 1);
  // A copy, because the word itself belongs to the unit that the reload replaces.
  const TByteArray recording = Form->SelectedWord()->AudioData->GetStream();

  // The page and the link let go of the old unit before Reload replaces it. Unit is then fetched
  // anew, as the old pointer is no longer valid.
  Page.reset();
  UnitLink->SetKeshObject(nullptr);
  Project.Reload();
  Unit = Project.Unit.get();
  ASSERT_EQ(Words(), 1);
  auto* word = dynamic_cast<TdornCustomWord*>(Unit->CustomWords->Item(0));
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->Word->GetAsString(), "doorbell.wav");
  EXPECT_EQ(word->AudioData->GetStream(), recording);

  TPhraseBuilderForm builder(Unit);
  builder.TabControl->setCurrentIndex(ptCustom);
  ASSERT_EQ(builder.SelectionListBox->count(), 1);
  // The phrase builder lists a custom word in braces.
  EXPECT_EQ(builder.SelectionListBox->item(0)->text().toStdString(), "{doorbell.wav}");
}

TEST_F(CustomWordsForm, TheGridsColumnWidthsAreKeptForThePageClass) {
  Form->CustomWordGrid->setColumnWidth(0, 233);
  // Closing the page is what stores the width. The key ends in the class name, so the next page of
  // that class finds it and starts at 233.
  Page.reset();
  const std::string key = std::string(GridLayoutKey) + "\\TCustomWordsForm";
  EXPECT_EQ(plat::TKeyStore::Hive(plat::THive::User).ReadInteger(key, "Col0"), 233);
  Form = MakePage<TCustomWordsForm>("TCustomWordsForm");
  EXPECT_EQ(Form->CustomWordGrid->columnWidth(0), 233);
}

}  // namespace
