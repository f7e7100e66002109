// The about box: the program's strings from its version strings, the firmware range and the
// release state in each combination, the blinking warning, the web address that opens when
// clicked, the author behind a double click on the banner, and the layout around the banner.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "DialogText.h"
#include "OlvaGuiFixtures.h"
#include "olva/gui/TKel_About.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TWupUrlLabel.h"

namespace {

// Reads the palette, so the blinking can be checked without drawing the label.
QColor TextColour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

}  // namespace

// Answers the about box from within: SetUp registers a handler for frmKelAbout that runs InBox on
// the open dialog and then clicks OK, so the call that opened the box returns. A test sets InBox
// before it opens the box; left empty, the box is just closed.
class TAboutBoxTest : public TOlvaGuiTest {
 protected:
  // The addresses handed to the opener, in the order of the clicks.
  std::vector<std::string> Opened;
  // Run inside the about box before it closes.
  std::function<void(TfrmKelAbout&)> InBox;

  void SetUp() override {
    TOlvaGuiTest::SetUp();
    // Returning true reports that a browser started; false would bring up the message the second
    // test looks for.
    SetUrlOpener([this](const std::string& url) {
      Opened.push_back(url);
      return true;
    });
    FormAnswers["frmKelAbout"] = [this](QDialog& dialog) {
      if (InBox) InBox(static_cast<TfrmKelAbout&>(dialog));
      static_cast<TfrmKelAbout&>(dialog).btnOK->click();
    };
  }
  // The opener captures this fixture and the version strings outlast a test, so both are reset
  // before the fixture goes.
  void TearDown() override {
    SetUrlOpener(nullptr);
    SetProgramVersionStrings({});
    TOlvaGuiTest::TearDown();
  }
};

TEST_F(TAboutBoxTest, TheMenuShowsTheProgramsStringsAndItsWebSite) {
  SetProgramVersionStrings({{"FileVersion", "3.2.0.230"},
                            {"LegalCopyright", "Copyright (c) Maker"},
                            {"WebSite", "www.example.org"},
                            {"FirmWareMin", "1.0"},
                            {"FirmWareMax", "2.0"},
                            {"PromotionLevel", "Released"},
                            {"Author", "A. Writer"}});
  TCommandLine commandLine({"/NOTIP"});
  TMainForm form(DataModule.get());
  // Guards against a box that never opens, as the checks in InBox would then be skipped without a
  // failure.
  bool shown = false;
  InBox = [&](TfrmKelAbout& about) {
    shown = true;
    EXPECT_EQ(about.windowTitle().toStdString(), "About Olva");
    EXPECT_EQ(Text(about.lblProgramInfo), "Olva\n3.2.0.230\nCopyright (c) Maker");
    EXPECT_EQ(Text(about.lblFirmWare), "For use with firmware version  : 1.0 to 2.0");
    // At the level "Released" neither the promotion text nor the warning shows.
    EXPECT_EQ(Text(about.lblPromotionMessage), "");
    EXPECT_FALSE(about.lblReleaseMessage->isVisible());
    EXPECT_FALSE(about.btnAddInfo->isVisible());
    EXPECT_FALSE(about.btnTechSupport->isVisible());
    EXPECT_FALSE(about.bvlDivider->isVisible());
    EXPECT_TRUE(about.lblWebSite->isVisible());
    EXPECT_EQ(Text(about.lblWebSite), "www.example.org");
    about.lblWebSite->Click();

    EXPECT_FALSE(about.lblAuthor->isVisible());
    QTest::mouseDClick(about.imgBanner, Qt::LeftButton);
    EXPECT_TRUE(about.lblAuthor->isVisible());
    EXPECT_EQ(Text(about.lblAuthor), "Author : A. Writer");
  };
  form.mnuAbout->trigger();
  EXPECT_TRUE(shown);
  form.mnuWebSite->trigger();
  EXPECT_EQ(Opened, (std::vector<std::string>{"www.example.org", "http://www.example.org"}));
}

// Help > Web > Web Site and the about box's address where no browser starts: the user is
// told, not only standard error.
TEST_F(TAboutBoxTest, AWebSiteWithoutABrowserIsToldInABox) {
  SetProgramVersionStrings({{"WebSite", "www.example.org"}});
  // Replaces the opener from SetUp with one that fails.
  SetUrlOpener([](const std::string&) { return false; });
  TCommandLine commandLine({"/NOTIP"});
  TMainForm form(DataModule.get());
  InBox = [](TfrmKelAbout& about) { about.lblWebSite->Click(); };
  form.mnuWebSite->trigger();
  form.mnuAbout->trigger();
  EXPECT_EQ(Shown, (std::vector<std::string>{
                       "No web browser could be started to show http://www.example.org.",
                       "No web browser could be started to show www.example.org."}));
}

TEST_F(TAboutBoxTest, FirmwareRangeAndReleaseStateAsTheVersionStringsHaveThem) {
  // Case does not matter for "released". With one end of the range missing the other stands alone,
  // without "to".
  const struct {
    std::string Min, Max, Promotion, FirmWare, PromotionMessage;
    bool Warns;
  } cases[] = {
      {"1.0", "2.0", "released", "For use with firmware version  : 1.0 to 2.0", "", false},
      {"", "2.0", "RELEASED", "For use with firmware version  : 2.0", "", false},
      {"1.0", "", "Beta", "For use with firmware version  : 1.0", "Promotion Level : Beta", true},
      {"", "", "", "", "Promotion Level : UNDEFINED", true},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> strings;
    // An empty value is left out of the map, so these rows test an absent string and not an empty
    // one. The last row sets none at all.
    for (const auto& [name, value] :
         {std::pair{"FirmWareMin", c.Min}, std::pair{"FirmWareMax", c.Max},
          std::pair{"PromotionLevel", c.Promotion}})
      if (!value.empty()) strings[name] = value;
    SetProgramVersionStrings(strings);
    TfrmKelAbout about;
    EXPECT_EQ(Text(about.lblFirmWare), c.FirmWare) << c.Promotion;
    EXPECT_EQ(Text(about.lblPromotionMessage), c.PromotionMessage);
    // This box is never shown, so isVisible would be false for every label; isHidden tells whether
    // the label itself was hidden.
    EXPECT_EQ(!about.lblReleaseMessage->isHidden(), c.Warns) << c.Promotion;
    EXPECT_EQ(about.timerRelease->isActive(), c.Warns) << c.Promotion;
  }

  // Still uses the strings of the last row, which are none, so this box warns.
  TfrmKelAbout about;
  EXPECT_EQ(Text(about.lblReleaseMessage), "This Product is not intended for general release");
  EXPECT_EQ(about.timerRelease->interval(), 1000);
  const QColor maroon(128, 0, 0);
  EXPECT_EQ(TextColour(about.lblReleaseMessage), QColor(Qt::red));
  // The timer's handler is called by hand, which tests both colour changes without waiting a
  // second for each.
  about.timerReleaseTimer();
  EXPECT_EQ(TextColour(about.lblReleaseMessage), maroon);
  about.timerReleaseTimer();
  EXPECT_EQ(TextColour(about.lblReleaseMessage), QColor(Qt::red));
}

TEST_F(TAboutBoxTest, TheFormTakesItsSizeFromTheBanner) {
  TKel_About box;
  // Width and height differ widely, so a mix-up of the two shows in the sizes below.
  box.Picture = QPixmap(113, 385);
  struct TSeen {
    QSize Form, Panel;
    int Border;
    bool Divider;
    std::string Extra;
  };
  std::vector<TSeen> seen;
  // The values are copied while the box is open and compared after both runs.
  InBox = [&](TfrmKelAbout& about) {
    seen.push_back({about.size(), about.pnlBanner->size(), about.pnlBanner->frameWidth(),
                    about.bvlDivider->isVisible(), Text(about.lblExtraText)});
  };
  box.ImageAlign = aaTop;
  box.Execute();
  box.ImageAlign = aaLeft;
  box.Lines = {"Licensed to", "Site A"};
  box.Execute();
  ASSERT_EQ(seen.size(), 2u);
  // With aaTop the form takes the picture's width and is 330 high; the panel adds its border above
  // and below the picture.
  EXPECT_EQ(seen[0].Form, QSize(113, 330));
  EXPECT_EQ(seen[0].Panel.height(), 385 + 2 * seen[0].Border);
  EXPECT_FALSE(seen[0].Divider);
  // With aaLeft the picture's height of 385 sets both sides of the form, and the border now widens
  // the panel.
  EXPECT_EQ(seen[1].Form, QSize(385, 385));
  EXPECT_EQ(seen[1].Panel.width(), 113 + 2 * seen[1].Border);
  // The second run has Lines: they are joined by line breaks and the divider appears.
  EXPECT_TRUE(seen[1].Divider);
  EXPECT_EQ(seen[1].Extra, "Licensed to\nSite A");

  // Without a picture the designed banner stays; the buttons run their events.
  box.Picture = QPixmap();
  box.ShowAddInfo = true;
  std::vector<QObject*> senders;
  box.OnAdditionalInfo = [&](QObject* sender) { senders.push_back(sender); };
  InBox = [&](TfrmKelAbout& about) {
    EXPECT_FALSE(about.imgBanner->pixmap().isNull());
    // ImageAlign is still aaLeft, so the form is again a square with the banner's height as its
    // side.
    EXPECT_EQ(about.size(),
              QSize(about.imgBanner->pixmap().height(), about.imgBanner->pixmap().height()));
    EXPECT_TRUE(about.btnAddInfo->isVisible());
    EXPECT_FALSE(about.btnTechSupport->isVisible());
    about.btnAddInfo->click();
    // The event gets the form as its sender, not the button that was clicked.
    EXPECT_EQ(senders, std::vector<QObject*>{&about});
  };
  box.Execute();
  EXPECT_EQ(senders.size(), 1u);
}
