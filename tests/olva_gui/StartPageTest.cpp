// The start page's text: the recent files as links named after the file with its full name
// in grey brackets, the note when there are none, and the pictures it asks for by name.
#include "olva/gui/TStartUpForm.h"

#include <gtest/gtest.h>

TEST(TStartPage, RecentFilesBecomeLinksAndAnEmptyListANote) {
  const std::string empty = StartPageText({});
  EXPECT_EQ(empty.find("%HISTORY_LIST%"), std::string::npos);
  EXPECT_NE(empty.find("<DIV CLASS=\"HistoryNoFiles\">This list is empty as no Project Files "
                       "have been opened recently."),
            std::string::npos);

  EXPECT_EQ(StartPageHistoryList({"/home/site/Home.olv", "/p/a&b.olv"}),
            "<P><A HREF=\"action:OpenProject=/home/site/Home.olv\"><IMG SRC=\"standard:Data\" "
            "BORDER=\"0\"></A> <A HREF=\"action:OpenProject=/home/site/Home.olv\">Home</A><font "
            "CLASS=\"HistoryFileName\"> (/home/site/Home.olv)</font></P>"
            "<P><A HREF=\"action:OpenProject=/p/a%26b.olv\"><IMG SRC=\"standard:Data\" "
            "BORDER=\"0\"></A> <A HREF=\"action:OpenProject=/p/a%26b.olv\">a&amp;b</A><font "
            "CLASS=\"HistoryFileName\"> (/p/a&amp;b.olv)</font></P>");
}

TEST(TStartPage, PicturesAreFoundByNameInAnyCase) {
  TStartUpForm page(TOlvaPageLinks{});
  page.Activate();
  EXPECT_FALSE(page.HTMLViewerImageRequest("standard:New").isNull());
  EXPECT_FALSE(page.HTMLViewerImageRequest("STANDARD:open").isNull());
  EXPECT_FALSE(page.HTMLViewerImageRequest("Standard:Data").isNull());
  EXPECT_TRUE(page.HTMLViewerImageRequest("standard:Other").isNull());
  EXPECT_EQ(page.ActionTrigger->interval(), 100);
  EXPECT_FALSE(page.ActionTrigger->isActive());
  page.HTMLViewerHotSpotClick("action:NewProject");
  EXPECT_TRUE(page.ActionTrigger->isActive());
  EXPECT_EQ(page.GetPendingTarget(), "action:NewProject");
}
