// The micro-button strips beside a control: their size, their place, their tags, hints and
// menu items, enabling through the tag, and the glyphs cut from the registry's pictures.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QWidget>

#include "GuiBaseFixtures.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TcdMicroButtons.h"

namespace {

// Stands in for a form's own strip: each override only notes its name, so a test can tell which
// click method ran and in what order.
class TRecordingStrip : public TAddRenameMicroButtons {
 public:
  using TAddRenameMicroButtons::TAddRenameMicroButtons;
  void AddClick() override { Clicks.push_back("add"); }
  void EditClick() override { Clicks.push_back("edit"); }
  std::vector<std::string> Clicks;
};

class MicroButtonsTest : public ::testing::Test {
 protected:
  // The combo covers x 100 to 220 and y 50 to 70, so its right edge lies at 221; the strip
  // positions expected below follow from these numbers.
  MicroButtonsTest() {
    Form.resize(400, 200);
    Combo = new QComboBox(&Form);
    Combo->setGeometry(100, 50, 121, 21);
  }
  // A strip becomes a child of this form though the tests keep it on the stack. It is destroyed at
  // the end of the test body, before the form, and so leaves the form's children before the form
  // deletes them.
  QWidget Form;
  QComboBox* Combo;
};

TEST_F(MicroButtonsTest, AStripGrowsWithItsButtonsAndTagsThemFromOne) {
  TComponentMicroButtons strip(Combo, false);
  EXPECT_EQ(strip.parentWidget(), &Form);
  EXPECT_EQ(strip.size(), QSize(10, 10));
  QToolButton* first = strip.AddButton("One", "TinyIcons", "ADD-SD", "TinyIcons", "ADD-H",
                                       "TinyIconsMenu", "ADD-S", nullptr);
  EXPECT_EQ(strip.size(), QSize(11, 11));
  EXPECT_EQ(TMicroButtons::TagOf(first), 1);
  EXPECT_EQ(first->focusPolicy(), Qt::NoFocus);
  QToolButton* second = strip.AddButton("Two", "TinyIcons", "MODIFY-SD", "TinyIcons", "MODIFY-H",
                                        "TinyIconsMenu", "MODIFY-S", nullptr);
  EXPECT_EQ(strip.size(), QSize(24, 11));
  // Buttons are 11 wide with a gap of 2, so the second starts at 13 and the strip ends at 13 + 11
  // = 24.
  EXPECT_EQ(second->geometry(), QRect(13, 0, 11, 11));
  EXPECT_EQ(strip.FindButton(2), second);
  EXPECT_EQ(strip.FindButton(3), nullptr);
}

TEST_F(MicroButtonsTest, AddAndEditButtonsAndTheirMenuItemsRunTheOverrides) {
  TRecordingStrip strip("Group", Combo, false);
  // The loop indexes the list by tag - 1, so a shorter list has to stop the test here.
  ASSERT_EQ(strip.ActionList.size(), 2u);
  const std::vector<std::string> hints = {"Add a new Group", "Edit this Group"};
  for (int tag = 1; tag <= 2; ++tag) {
    EXPECT_EQ(strip.FindButton(tag)->toolTip().toStdString(), hints[tag - 1]);
    EXPECT_EQ(strip.ActionList[tag - 1]->text().toStdString(), hints[tag - 1]);
    EXPECT_EQ(TMicroButtons::TagOf(strip.ActionList[tag - 1]), tag);
    EXPECT_FALSE(strip.ActionList[tag - 1]->icon().isNull());
  }
  EXPECT_EQ(strip.PopupMenu->actions().size(), 2);
  strip.FindButton(2)->click();
  strip.PopupMenu->actions().at(0)->trigger();
  EXPECT_EQ(strip.Clicks, (std::vector<std::string>{"edit", "add"}));
}

TEST_F(MicroButtonsTest, TheStripSitsRightOfTheControlOrAboveItsRightEnd) {
  TRecordingStrip right("Group", Combo, false);
  // 221 plus a gap of 4 gives x 225; centring 11 in the height of 21 gives y 50 + 5 = 55.
  EXPECT_EQ(right.pos(), QPoint(225, 55));
  TRecordingStrip above("Group", Combo, true);
  // The strip, 24 wide, ends 2 short of the right edge: 221 - 24 - 2 = 195. Its bottom is 2 above
  // the combo: 50 - 11 - 2 = 37.
  EXPECT_EQ(above.pos(), QPoint(195, 37));
  // Each new button places the strip again beside the control as it is now.
  Combo->setGeometry(10, 100, 50, 30);
  right.AddButton("Three", "TinyIcons", "ADD-SD", "TinyIcons", "ADD-H", "TinyIconsMenu", "ADD-S",
                  nullptr);
  // x is 10 + 50 + 4 = 64; y is 100 + (30 - 11) / 2, which rounds down to 109.
  EXPECT_EQ(right.pos(), QPoint(64, 109));
}

TEST_F(MicroButtonsTest, EnablingByTagReachesTheActionAndTheMenuItem) {
  TRecordingStrip strip("Group", Combo, false);
  strip.SetButtonEnabled(2, false);
  EXPECT_TRUE(strip.FindButton(1)->isEnabled());
  EXPECT_FALSE(strip.FindButton(2)->isEnabled());
  EXPECT_TRUE(strip.ActionList[0]->isEnabled());
  EXPECT_FALSE(strip.PopupMenu->actions().at(1)->isEnabled());
  // No button has tag 7, so the call must change nothing.
  strip.SetButtonEnabled(7, false);
  EXPECT_TRUE(strip.FindButton(1)->isEnabled());
  EXPECT_TRUE(strip.ActionList[0]->isEnabled());

  // The panel's own state leaves the buttons' to UpdateButtons, which keeps them here.
  strip.SetEnabled(false);
  EXPECT_FALSE(strip.isEnabled());
  strip.SetEnabled(true);
  EXPECT_TRUE(strip.FindButton(1)->isEnabled());
  EXPECT_FALSE(strip.FindButton(2)->isEnabled());
}

TEST_F(MicroButtonsTest, TheStdDisPictureSplitsIntoTheNormalAndTheDisabledGlyph) {
  QImage* picture = ImageFactory()->Bitmap("TinyIcons", "ADD-SD");
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->size(), QSize(20, 10));
  const std::vector<QImage> glyphs = SplitGlyphs(*picture, 2);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].size(), QSize(10, 10));
  EXPECT_EQ(glyphs[0].pixel(5, 5), picture->pixel(5, 5));
  // The second glyph starts at x 10 of the picture, so its pixel 5 is the picture's pixel 15.
  EXPECT_EQ(glyphs[1].pixel(5, 5), picture->pixel(15, 5));
  EXPECT_NE(glyphs[0].pixel(5, 5), glyphs[1].pixel(5, 5)) << "the disabled glyph is greyed";
  EXPECT_EQ(qAlpha(glyphs[0].pixel(0, 9)), 0) << "the bottom-left colour is transparent";

  TRecordingStrip strip("Group", Combo, false);
  const QIcon icon = strip.FindButton(1)->icon();
  // Images of different formats can compare unequal with the same pixels, hence the conversion to
  // ARGB32.
  EXPECT_EQ(
      icon.pixmap(QSize(10, 10), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32),
      glyphs[0]);
  EXPECT_EQ(
      icon.pixmap(QSize(10, 10), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32),
      glyphs[1]);
}

}  // namespace
