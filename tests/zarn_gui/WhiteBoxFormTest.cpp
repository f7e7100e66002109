// The white-box look of the installation dialogs and the context explorer built on it.
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include "GuiBaseFixtures.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TfrmWhiteBoxForm.h"
#include "keshgui/ModalSeam.h"

namespace {

// Builds a fresh form in each test and reads the result back through its public widgets; the
// fixture adds the release of the modal answerer.
class WhiteBoxFormTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too. The answerer a test installs holds a pointer to a button of
  // a form on that test's stack, so it must not outlive the test.
  void TearDown() override { SetModalAnswerer(nullptr); }
};

TEST_F(WhiteBoxFormTest, TheComponentsStandWhereTheFormsExpectThem) {
  TfrmWhiteBoxForm form;
  form.show();
  // Parent is an object name and Geometry is relative to that parent, so a widget moved into
  // another panel fails even at the same spot of the form.
  struct TCase {
    const char* Name;
    const char* Parent;
    QRect Geometry;
  };
  for (const TCase& c :
       {TCase{"btnOK", "Panel3", {4, 6, 75, 25}}, TCase{"btnCancel", "Panel3", {84, 6, 75, 25}},
        TCase{"pnlWhiteBox", "TfrmWhiteBoxForm", {0, 0, 376, 77}},
        TCase{"pnlButtons", "TfrmWhiteBoxForm", {0, 214, 376, 35}},
        TCase{"Panel3", "pnlButtons", {207, 0, 169, 35}},
        TCase{"pnlLogo", "pnlWhiteBox", {309, 12, 52, 52}},
        TCase{"lblDescription", "pnlWhiteBox", {11, 20, 286, 33}},
        TCase{"imgLogo", "pnlLogo", {1, 1, 50, 50}}}) {
    auto* widget = form.findChild<QWidget*>(c.Name);
    ASSERT_NE(widget, nullptr) << c.Name;
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), c.Parent) << c.Name;
    EXPECT_EQ(widget->geometry(), c.Geometry) << c.Name;
  }
  EXPECT_EQ(form.size(), QSize(376, 249));
  EXPECT_TRUE(form.btnOK->isDefault());
  EXPECT_EQ(form.btnOK->text().toStdString(), "&OK");
  EXPECT_TRUE(form.lblDescription->wordWrap());
  EXPECT_TRUE(form.lblTitle->font().bold());

  // The logo keeps its distance to the right edge of a wider form.
  form.resize(500, 300);
  // The form is 124 pixels wider than 376, so the logo panel moves from 309 to 433 while its top
  // stays at 12.
  EXPECT_EQ(form.pnlLogo->pos(), QPoint(433, 12));
  // In form coordinates the button starts at 207 + 4 = 211 and 214 + 6 = 220. The form grew by 124
  // and 51, which gives 335 and 271.
  EXPECT_EQ(form.btnOK->mapTo(&form, QPoint()), QPoint(335, 271));
}

TEST_F(WhiteBoxFormTest, TheLogoComesFromTheRegistryAndTheButtonsAnswer) {
  TfrmWhiteBoxForm form;
  form.lblTitle->setText("Edit Network");
  form.lblDescription->setText("Change the settings of the network and its interface");
  LoadFormPicture(&form, "FormIcons", "INSTDEF");
  EXPECT_FALSE(form.imgLogo->pixmap().isNull());
  SavePicture(form, "TfrmWhiteBoxForm");
  for (const auto& [button, result] :
       {std::pair{form.btnOK, QDialog::Accepted}, {form.btnCancel, QDialog::Rejected}}) {
    // The answerer has to be in place before ExecModal opens the dialog. The init capture copies
    // the pointer, since C++17 does not let a lambda capture a structured binding by name.
    SetModalAnswerer([button = button](QDialog&) { button->click(); });
    EXPECT_EQ(ExecModal(form), result);
  }
}

TEST_F(WhiteBoxFormTest, TheContextExplorerStacksPanelsBesideItsTree) {
  TfrmContextExplorer form;
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Context Explorer");
  EXPECT_EQ(form.lblTitle->text().toStdString(), "Context Explorer");
  EXPECT_EQ(form.lblDescription->text().toStdString(), "Explore a context and make changes");
  EXPECT_EQ(form.size(), QSize(492, 439));
  ASSERT_NE(form.findChild<QTreeWidget*>("trvContext"), nullptr);
  EXPECT_EQ(form.trvContext->indentation(), 19);
  EXPECT_EQ(form.findChild<QScrollArea*>("sclContainer"), form.sclContainer);
  EXPECT_EQ(form.sclContainer->widget(), form.pnlContainer);
  EXPECT_EQ(form.lblContextHeader->text().toStdString(), "Explorer View");
  EXPECT_EQ(form.lblContainerHeader->text().toStdString(), "Context View");
  // The columns fill the space between the header band and the bottom bar.
  EXPECT_EQ(form.Splitter1->geometry(), QRect(0, 77, 492, 439 - 77 - 40));
  EXPECT_EQ(form.pnlContextMain->width(), 157);
  new QTreeWidgetItem(form.trvContext, QStringList{"Network 254"});
  auto* panel = new QLabel("Label languages", form.pnlContainer);
  // The cast is needed because insertWidget belongs to QBoxLayout and not to QLayout; index 0 puts
  // the label ahead of whatever the layout holds.
  qobject_cast<QBoxLayout*>(form.pnlContainer->layout())->insertWidget(0, panel);
  // A child created under a window already shown starts hidden, so it is shown before the picture
  // is taken.
  panel->show();
  SavePicture(form, "TfrmContextExplorer");
}

}  // namespace
