// The IPv4 address edit driven key by key, as an installer types into it.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "GuiBaseFixtures.h"
#include "installation/gui/Kel_TIPEdit.h"

namespace {

class IPEditTest : public ::testing::Test {
 protected:
  // The window is shown and made active before the focus is set, because the helpers send keys to
  // whichever widget has the focus. The form owns the edit and deletes it.
  IPEditTest() {
    Form.resize(300, 100);
    Edit = new TIPEdit(&Form);
    Edit->setGeometry(10, 10, 140, 21);
    Form.show();
    QApplication::setActiveWindow(&Form);
    Edit->SetFocus();
  }
  std::vector<std::string> Fields() const {
    std::vector<std::string> texts;
    for (QLineEdit* field : Edit->edtIP) texts.push_back(field->text().toStdString());
    return texts;
  }
  // The keys go where the focus is, as they would from the keyboard.
  void Type(const QString& keys) {
    // The focus is looked up again for every key, so typing carries on in the next field when the
    // edit moves there.
    for (QChar key : keys) QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
  }
  void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  // Fields count from 1 here, and 0 means that none of the four is current.
  int Current() const {
    for (int i = 0; i < 4; ++i)
      if (Edit->CurrentEdit == Edit->edtIP[i]) return i + 1;
    return 0;
  }
  QWidget Form;
  TIPEdit* Edit;
};

TEST_F(IPEditTest, TypingAnAddressFillsTheFourFields) {
  // The third digit of 192 already moves to the second field, and the dot typed there is ignored
  // because that field is empty. After the single digit 1 it is the dot that moves on.
  Type("192.168.1.20");
  EXPECT_EQ(Fields(), (std::vector<std::string>{"192", "168", "1", "20"}));
  EXPECT_EQ(Edit->GetText(), "192.168.1.20");
  EXPECT_TRUE(Edit->IsValid());
  EXPECT_EQ(Current(), 4);
  EXPECT_TRUE(Edit->Focused());
}

TEST_F(IPEditTest, TheThirdDigitMovesOnAndSelectsTheNextField) {
  Edit->SetText("1.55.3.4");
  // The cursor stands behind the 1, so 0 and 7 make it 10 and then 107, whose third digit moves
  // the focus.
  Edit->edtIP[0]->setCursorPosition(1);
  Type("0");
  EXPECT_EQ(Current(), 1) << "two digits stay";
  Type("7");
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(Edit->edtIP[1]->selectedText().toStdString(), "55");
  Type("9");  // replaces the selection
  EXPECT_EQ(Fields(), (std::vector<std::string>{"107", "9", "3", "4"}));

  // The fourth field never passes the focus on; a fourth digit does not fit.
  Edit->edtIP[3]->setFocus();
  // With 25 in the field, the 5 completes 255 and the 9 is refused for lack of room.
  Edit->edtIP[3]->setText("25");
  Type("59");
  EXPECT_EQ(Current(), 4);
  EXPECT_EQ(Edit->edtIP[3]->text().toStdString(), "255");
}

TEST_F(IPEditTest, ADotInAnEmptyOrWhollySelectedFieldStaysPut) {
  Type(".");
  EXPECT_EQ(Current(), 1);
  Type("10");
  Edit->edtIP[0]->selectAll();
  Type(".");
  EXPECT_EQ(Current(), 1);
  // Moves the cursor to the end and drops the selection, so the next dot counts as the end of the
  // number.
  Edit->edtIP[0]->end(false);
  Type(".x");
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(Fields(), (std::vector<std::string>{"10", "", "", ""})) << "letters are swallowed";
}

TEST_F(IPEditTest, BackspaceAtAFieldsStartDeletesTheLastDigitBeforeIt) {
  Edit->SetText("10.20.30.40");
  Edit->edtIP[1]->setFocus();
  Edit->edtIP[1]->setCursorPosition(0);
  Press(Qt::Key_Backspace);
  // The 0 of 10 is deleted although the cursor was in the second field, and the focus goes back to
  // the end of the first.
  EXPECT_EQ(Fields(), (std::vector<std::string>{"1", "20", "30", "40"}));
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(Edit->edtIP[0]->cursorPosition(), 1);
  // The first field has nothing before it.
  Edit->edtIP[0]->setCursorPosition(0);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(Fields(), (std::vector<std::string>{"1", "20", "30", "40"}));

  Edit->edtIP[2]->setFocus();
  // Escape empties the current field alone, and one empty field makes the address invalid.
  Press(Qt::Key_Escape);
  EXPECT_EQ(Fields(), (std::vector<std::string>{"1", "20", "", "40"}));
  EXPECT_FALSE(Edit->IsValid());
}

// SetText takes what it is given, and IsValid judges it afterwards. Missing parts leave fields
// empty, while a fifth part stays with the fourth as "4.5". A number over 255 is shown but not
// valid.
TEST_F(IPEditTest, TheTextIsSplitAtTheDotsAndAPortIsDropped) {
  struct TCase {
    std::string Text;
    std::vector<std::string> Fields;
    bool Valid;
  };
  for (const TCase& c : std::vector<TCase>{{"10.0.0.7:14000", {"10", "0", "0", "7"}, true},
                                           {"300..1", {"300", "", "1", ""}, false},
                                           {"10.0", {"10", "0", "", ""}, false},
                                           {"1.2.3.4.5", {"1", "2", "3", "4.5"}, false},
                                           {"0.0.0.256", {"0", "0", "0", "256"}, false},
                                           {"a.1.1.1", {"a", "1", "1", "1"}, false}}) {
    Edit->SetText(c.Text);
    EXPECT_EQ(Fields(), c.Fields) << c.Text;
    EXPECT_EQ(Edit->IsValid(), c.Valid) << c.Text;
  }
  Edit->SetText("10.0.0.7:14000");
  EXPECT_EQ(Edit->GetText(), "10.0.0.7");
}

TEST_F(IPEditTest, TheFieldsStandCentredBehindTheirDots) {
  // A font whose three digits fit a field of 21 pixels.
  QFont small = Edit->font();
  small.setPixelSize(6);
  Edit->setFont(small);
  Edit->resize(160, 31);
  // The positions are written as a shift of 16, common to fields and dots, plus the place of each
  // within the row: the first field stands at 20 and the last at 124.
  EXPECT_EQ(Edit->edtIP[0]->pos(), QPoint(16 + 4, 9));
  EXPECT_EQ(Edit->edtIP[3]->pos(), QPoint(16 + 108, 9));
  EXPECT_EQ(Edit->Dots[1]->pos(), QPoint(16 + 64, 9));
}

}  // namespace
