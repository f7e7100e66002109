// The recent files: read from the user's hive in order until the first gap, files that are
// gone skipped; a file added moves to the front once, whatever its case; the oldest beyond
// the maximum drop out; the section is written whole; menus and long paths.
#include <QMenu>

#include "olva/gui/TWupFileList.h"
#include "platform/KeyStore.h"
#include "support/TempFolder.h"

namespace {

class TRecentFilesTest : public TTempFolderTest {
 protected:
  const std::string Key = "Software\\Quarvelco\\Olva";
  plat::TKeyStore& User = plat::TKeyStore::Hive(plat::THive::User);

  void TearDown() override {
    // The hive outlives a test, so the section is deleted here; otherwise one test's entries would
    // show up in the next test's list.
    User.DeleteKey(Key + "\\MainForm_FileList");
    TTempFolderTest::TearDown();
  }
  // The file really has to exist, because the list drops names it can't find on disk. The
  // temporary stream closes at the end of its statement, before the path is handed back.
  std::string File(const std::string& name) {
    const std::string path = Dir + "/" + name;
    std::ofstream(path) << "x";
    return path;
  }
  // Key is set before Reload, since Reload reads the section below it. The two constructor names
  // give the section MainForm_FileList and the value names WupFileList0, WupFileList1 and so on,
  // which Store builds by hand.
  std::unique_ptr<TWupFileList> List() {
    auto list = std::make_unique<TWupFileList>("WupFileList", "MainForm");
    list->Key = Key;
    list->Reload();
    return list;
  }
  void Store(int index, const std::string& path) {
    User.WriteString(Key + "\\MainForm_FileList", "WupFileList" + std::to_string(index), path);
  }
  std::vector<std::string> StoredValues() {
    std::vector<std::string> values;
    for (const std::string& name : User.ValueNames(Key + "\\MainForm_FileList"))
      values.push_back(name + "=" + User.ReadString(Key + "\\MainForm_FileList", name));
    return values;
  }
};

TEST_F(TRecentFilesTest, LoadSkipsFilesThatAreGoneAndStopsAtAGap) {
  const std::string a = File("a.olv"), c = File("c.olv"), d = File("d.olv");
  Store(0, a);
  Store(1, Dir + "/gone.olv");
  Store(2, c);
  Store(3, d);
  EXPECT_EQ(List()->Files(), (std::vector<std::string>{a, c, d}));

  // Without this the value 2 from the first half would fill the gap. Now 0, 1 and 3 are stored,
  // and d is not reached although its file exists.
  User.DeleteKey(Key + "\\MainForm_FileList");
  Store(0, a);
  Store(1, c);
  Store(3, d);
  EXPECT_EQ(List()->Files(), (std::vector<std::string>{a, c}));
}

TEST_F(TRecentFilesTest, AddedFilesComeFirstOnceAndTheOldestDropOut) {
  auto list = List();
  EXPECT_TRUE(list->Files().empty());
  std::vector<std::string> files;
  // Eleven files against a maximum of ten: p10 ends up in front, p0 drops out and p1 is last.
  for (int i = 0; i < 11; ++i) files.push_back(File("p" + std::to_string(i) + ".olv"));
  for (const std::string& file : files) list->AddFile(file);
  ASSERT_EQ(list->Files().size(), 10u);
  EXPECT_EQ(list->Files().front(), files[10]);
  EXPECT_EQ(list->Files().back(), files[1]);

  // The same file in another case takes the place of its entry, at the front.
  const std::string upper = Dir + "/P5.OLV";
  // Where the file system tells case apart, P5.OLV is a file of its own and must be created before
  // it can be added.
  std::ofstream(upper) << "x";
  list->AddFile(upper);
  EXPECT_EQ(list->Files().size(), 10u);
  EXPECT_EQ(list->Files().front(), upper);
  EXPECT_EQ(std::count(list->Files().begin(), list->Files().end(), files[5]), 0);

  list->AddFile(Dir + "/missing.olv");
  list->AddFile("");
  EXPECT_EQ(list->Files().front(), upper);
}

TEST_F(TRecentFilesTest, TheSectionHoldsExactlyTheListAfterARun) {
  for (int i = 0; i < 6; ++i) Store(i, File("old" + std::to_string(i) + ".olv"));
  auto list = List();
  // The list has loaded six entries by now, so the lower maximum has to take effect when the next
  // file is added.
  list->Max = 2;
  const std::string fresh = File("fresh.olv");
  list->AddFile(fresh);
  // The entries are copied because the list is destroyed before the section is compared. Values 2
  // to 5 from the old section must be gone as well.
  const std::vector<std::string> kept = list->Files();
  list.reset();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(StoredValues(),
            (std::vector<std::string>{"WupFileList0=" + kept[0], "WupFileList1=" + kept[1]}));
}

TEST_F(TRecentFilesTest, MenuEntriesFollowTheList) {
  QMenu menu;
  menu.addAction("Open");
  auto list = List();
  list->SetMenuItem(&menu);
  EXPECT_EQ(list->StartItem, 1);
  ASSERT_EQ(menu.actions().size(), 2);
  EXPECT_EQ(menu.actions()[1]->text().toStdString(), "[Empty]");
  EXPECT_FALSE(menu.actions()[1]->isEnabled());

  const std::string file = File("a.olv");
  std::vector<QObject*> clicked;
  list->OnClick = [&](QObject* sender) { clicked.push_back(sender); };
  list->AddFile(file);
  // The count stays at two because the file's entry takes the place of the disabled placeholder.
  ASSERT_EQ(menu.actions().size(), 2);
  QAction* entry = menu.actions()[1];
  EXPECT_EQ(entry->statusTip().toStdString(), "Reopen " + file);
  entry->trigger();
  EXPECT_EQ(clicked, std::vector<QObject*>{entry});
  EXPECT_EQ(list->FileForCaption("&" + file), file);
  EXPECT_EQ(list->FileForCaption("other"), "");
}

// A 29-character path stays whole and one of 34 is cut. Folders in the middle go first, then the
// first folder too if the name is long; a path with a single folder stays as it is, even at 45
// characters.
TEST(TRecentFiles, LongPathsAreShortened) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Data\\Projects\\Site\\Building\\house.olv", "C:\\Data\\..\\house.olv"},
      {"C:\\Projects\\Site\\Bldg\\abc.olv", "C:\\Projects\\Site\\Bldg\\abc.olv"},  // 29 characters
      {"C:\\A_long_folder_name\\house_of_many_rooms.olv",
       "C:\\A_long_folder_name\\house_of_many_rooms.olv"},
      {"C:\\Projects\\Site\\Building\\Wing\\house_of_many_rooms.olv",
       "C:\\..\\house_of_many_rooms.olv"},
      {"/home/user/Projects/Site/house.olv", "/home/../house.olv"},
  };
  for (const auto& [path, shortened] : cases) EXPECT_EQ(ShortenPath(path), shortened) << path;
}

}  // namespace
