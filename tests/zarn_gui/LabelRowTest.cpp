/*
 * Drives a single label row, from its caption and combos to the lines it sends to the test server.
 * MakeRow builds a language with flavours, puts a type and a value on the last flavour's tag and
 * sets up a row on it in place of the one before. Changes in the row's widgets reach its Flavour()
 * at once, where width and value are read back, and SaveToNetwork sends them as LABEL lines. A
 * failed save leaves its text in LastError, and the click handler also shows it in a dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "TobrinFixtures.h"
#include "installation/gui/Kel_TPaintImage.h"
#include "installation/gui/Kel_TddLanguageTagLbxExplorer.h"
#include "keshgui/ModalSeam.h"
#include "qaldo/TGroupLanguage.h"
#include "qaldo/TLbxGraphic.h"

namespace {

using Lines = std::vector<std::string>;

TEST(LabelRowCaption, FourteenCharactersShowWholeAndMoreAreCut) {
  EXPECT_EQ(ShortLabelCaption("Fourteen chars"), "Fourteen chars");
  // The text has 15 characters: the first 14 stay and two dots follow, so the caption comes out at
  // 16, longer than what it shortens.
  EXPECT_EQ(ShortLabelCaption("Fifteen chars!!"), "Fifteen chars!..");
  // Characters, not bytes: fourteen accented letters stay whole, and a cut never splits one.
  EXPECT_EQ(ShortLabelCaption("Éclairage côté"), "Éclairage côté");
  EXPECT_EQ(ShortLabelCaption("ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ"), "ÉÉÉÉÉÉÉÉÉÉÉÉÉÉ..");
  // An apostrophe inside is doubled and the whole is put in single quotes, which is how the error
  // texts below show a tag value.
  EXPECT_EQ(QuotedLabelText("it's"), "'it''s'");
}

// A label row of a group of the demonstration project's network; message boxes are recorded.
class LabelRow : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    Group = FirstGroupOf(Node->Network());
    ASSERT_NE(Group, nullptr);
    SetModalAnswerer([this](QDialog& dialog) {
      if (auto* box = dynamic_cast<QMessageBox*>(&dialog))
        Messages.push_back(box->text().toStdString());
    });
  }
  void TearDown() override {
    // The answerer captures the fixture, so it is removed before the things it uses are gone.
    SetModalAnswerer(nullptr);
    // The row works on a language and a tag of the project, so it goes before the base fixture
    // closes that project.
    Row.reset();
    DemoBrowser::TearDown();
  }
  // A row for a new flavour of the group's language of that code (none for 0).
  TTagPanelDirector* MakeRow(int32_t code, TLanguageTagType type, const std::string& value,
                             int flavours = 1) {
    TGroupLanguage* language = Group->Languages->AddLanguage();
    if (code) language->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(code));
    for (int i = 1; i <= flavours; ++i) language->Flavours->AddFlavour()->SetFlavour(i);
    // Flavours are numbered from 1 but fetched from index 0: with three of them the last is number
    // 3 at index 2. The caller must ask for at least one.
    TGroupLanguageFlavour* flavour = language->Flavours->GetItem(flavours - 1);
    flavour->GetLanguageTag()->SetTagType(type);
    flavour->GetLanguageTag()->SetTagValue(value);
    // This gives up the row made before, so a pointer from an earlier MakeRow call must not be
    // used any more.
    Row.reset(New<TTagPanelDirector>());
    Row->Setup(&Container, "Kitchen", language, Project, flavour->GetLanguageTag(), "English");
    return Row.get();
  }
  static Lines Items(QComboBox* combo) {
    Lines items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
  }
  Lines LabelLines() {
    Lines lines;
    // The server's list runs from the start of the test, so lines of earlier saves are in the
    // result too, and later checks look at the last one.
    for (const std::string& line : Server->ReceivedLines())
      if (line.find(" LABEL ") != std::string::npos) lines.push_back(line);
    return lines;
  }

  TZarnGroup* Group = nullptr;
  QWidget Container;
  TOwned<TTagPanelDirector> Row;
  Lines Messages;
};

TEST_F(LabelRow, TheLanguageDecidesTheKindsOfLabelOffered) {
  EXPECT_EQ(Items(MakeRow(1, ttText, "Hall")->TagTypeCombo), (Lines{"Text", "Dynamic Icon"}));
  EXPECT_EQ(Row->TagTypeCombo->currentText(), "Text");
  EXPECT_EQ(Items(MakeRow(202, ttPredefined, "1")->TagTypeCombo), Lines{"Predefined Icon"});
  // Without a language type no kind of label is offered, not even Text.
  EXPECT_EQ(Items(MakeRow(0, ttText, "")->TagTypeCombo), Lines{});
}

TEST_F(LabelRow, ATextWiderThan64PixelsTurnsRed) {
  TTagPanelDirector* row = MakeRow(1, ttText, "aaaaaaaaa");
  // The limit is inclusive: nine letters "a" measure 64 pixels and keep the normal colour, while
  // eight and a "W" measure 65 and turn red.
  ASSERT_EQ(row->Flavour()->GetLabelWidth(), 64);
  EXPECT_NE(row->TextEdit->palette().color(QPalette::Text), QColor(Qt::red));
  // Setting up the row does not count as a change, although it fills the edit field; the later
  // setText does.
  EXPECT_FALSE(row->Modified());
  row->TextEdit->setText("aaaaaaaaW");
  ASSERT_EQ(row->Flavour()->GetLabelWidth(), 65);
  EXPECT_EQ(row->TextEdit->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_TRUE(row->Modified());
  EXPECT_EQ(row->TextEdit->maxLength(), 14);
}

TEST_F(LabelRow, BackspaceInAnIconComboEmptiesTheValueAndThePreview) {
  TTagPanelDirector* row = MakeRow(202, ttPredefined, "1");
  ASSERT_EQ(row->IconCombo->currentText(), "Arrow");
  ASSERT_EQ(row->Preview->GetBitmap()->size(), QSize(62, 16));
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
  // sendEvent hands the key straight to the combo and returns when it has been handled, so neither
  // focus nor a running event loop is needed.
  QApplication::sendEvent(row->IconCombo, &backspace);
  EXPECT_EQ(row->Flavour()->GetLanguageTag()->GetTagValue(), "");
  EXPECT_EQ(row->IconCombo->currentIndex(), -1);
  for (int x = 0; x < 62; ++x)
    for (int y = 0; y < 16; ++y) ASSERT_EQ(row->Preview->GetPixel(x, y), 0xFFFFFFu);
  EXPECT_TRUE(row->Modified());
}

TEST_F(LabelRow, NetworkSavesSendTheLabelLines) {
  TProjectGraphics* graphics = Project->GetGraphics();
  TLbxGraphic* graphic = graphics->LbxGraphics->AddGraphic();
  graphic->SetIdentifier(2000);
  graphic->SetDescription("Arrow");
  graphic->SetFileName("Pic2000.bmp");
  TBitmap* bitmap = graphic->GetGraphic()->GetBitmap();
  bitmap->SetSize(62, 16);
  bitmap->SetMonochrome(true);
  bitmap->SetPixel(0, 0, rgbBlack);
  // This stores the picture, and saving graphics stores the entry. With the entry alone, as in the
  // last test, the row finds no file.
  graphic->Save();
  graphics->Save();

  TTagPanelDirector* row = MakeRow(1, ttDynamic, "2000");
  EXPECT_EQ(Items(row->IconCombo), Lines{"2000=Arrow"});
  row->SaveToNetwork();
  EXPECT_EQ(row->LastError(), "");
  Lines sent = LabelLines();
  // A dynamic icon takes two lines: the first carries the picture and the second makes the flavour
  // use icon 2000.
  ASSERT_EQ(sent.size(), 2u);
  const std::string dynamic = sent[0];
  // The picture is sent as hexadecimal digits. The one black pixel, top left, is the highest bit
  // of the first byte, hence 80; the 14 zeros are the other seven bytes of a row of 64 pixels.
  EXPECT_NE(dynamic.find(" F0 DYNAMIC 2000 64 16 10 80" + std::string(14, '0')), std::string::npos)
      << dynamic;
  // The 62 by 16 picture is sent 64 wide: 64 times 16 bits are 128 bytes, or 256 digits. The 4 is
  // the length of " 10 " itself.
  EXPECT_EQ(dynamic.size() - dynamic.find(" 10 ") - 4, 256u);
  EXPECT_NE(sent[1].find(" F0 ICON 2000"), std::string::npos);

  // The graphic gone: a text label without a value.
  row = MakeRow(1, ttDynamic, "2999");
  row->SaveToNetwork();
  EXPECT_NE(LabelLines().back().find(" F0 0 10"), std::string::npos) << LabelLines().back();
  EXPECT_EQ(row->Flavour()->GetLanguageTag()->GetTagType(), ttText);

  row = MakeRow(202, ttPredefined, "");
  row->SaveToNetwork();
  // An icon label without a value is still sent, with $FFFF in place of a number.
  EXPECT_NE(LabelLines().back().find(" F0 ICON $FFFF"), std::string::npos) << LabelLines().back();
  EXPECT_FALSE(row->Modified());
}

TEST_F(LabelRow, FailedSavesLeaveTheirErrorText) {
  TTagPanelDirector* row = MakeRow(202, ttPredefined, "it's");
  Server->Fault(qtest::Answer("LIGHTING LABEL", "400 Syntax Error: LABEL"));
  row->SaveToNetwork();
  EXPECT_EQ(row->LastError().rfind("[NETWORK] Tag Type 'ICON', Tag Value 'it''s',Error : '", 0), 0u)
      << row->LastError();
  int shown = 0;
  TErrorDialogHookScope hook([&](const TErrorDialogRequest& request) {
    shown = request.Error->Number;
    return TErrorDialogAnswer{1, false};
  });
  // The first fault was used up by the save above, so the click needs one of its own.
  Server->Fault(qtest::Answer("LIGHTING LABEL", "400 Syntax Error: LABEL"));
  row->SaveLabelToNetworkClick();
  EXPECT_EQ(shown, 2255);
}

TEST_F(LabelRow, ADynamicIconWhoseFileIsMissingIsNamed) {
  TLbxGraphic* graphic = Project->GetGraphics()->LbxGraphics->AddGraphic();
  graphic->SetIdentifier(2100);
  graphic->SetDescription("Gone");
  graphic->SetFileName("Pic2100.bmp");
  Project->GetGraphics()->Save();
  // Setting up the row already reads the picture for the preview, so the message comes without a
  // save or a click.
  MakeRow(1, ttDynamic, "2100");
  EXPECT_EQ(Messages, Lines{"File not found"});
}

}  // namespace
