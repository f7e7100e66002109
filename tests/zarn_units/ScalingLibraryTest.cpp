// Scaling libraries and their library files: the library object and its points, the input
// ranges, and the file agent that writes a library as key=value lines and reads it back,
// tolerant of what it cannot read, through the file dialog seam.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>

#include "support/QaldoTestSupport.h"
#include "installation/units/measurement/TScalingLibrary.h"
#include "installation/units/measurement/TScalingLibraryTextFileAgent.h"
#include "kel_common/Kel_FileDialogs.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// A user locale with a comma as the decimal separator.
struct TCommaDecimals : std::numpunct<char> {
  // C++ streams take the global locale when they are created, so while this one is installed a
  // stream without a locale of its own writes 0.5 as "0,5".
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
};

// The dialog hook plays the user: it answers each request with Chosen, and an empty Chosen is a
// cancelled dialog. Tests therefore set Chosen before Save or Load and look at Requests afterwards
// for what was asked. Library is freed by hand in TearDown, while libraries made by Read are owned
// by Loaded; both go before the workspace they were created in.
class ScalingLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A gateway workspace: its agents come from the gateway client's factory.
    Ws = MakeOwned<TQaldoWorkSpace>();
    Library = New<TScalingLibrary>(Ws.get());
    // The request is copied before the file name is filled in, so Requests shows what the agent
    // asked for and not the answer it got.
    SetFileDialogHook([this](TFileDialogRequest& request) {
      Requests.push_back(request);
      if (Chosen.empty()) return false;
      request.FileName = Chosen;
      return true;
    });
  }
  void TearDown() override {
    // The hook captures this fixture and must be gone before the fixture is, or a later dialog
    // would call into a destroyed object.
    SetFileDialogHook(nullptr);
    Loaded.clear();
    FreeObject(Library);
    Ws.reset();
  }
  std::string FilePath(const std::string& name) { return Folder.Path + "/" + name; }
  static std::string FileText(const std::string& path) {
    // Binary mode keeps the line ends as they are in the file, so "\r\n" can be compared exactly.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  void AddPoint(TScalingLibrary* library, int32_t x, int32_t y) {
    TCoordinate* point = library->GetCoordinates()->AddCoordinate();
    point->SetX(x);
    point->SetY(y);
  }
  std::vector<std::string> PointTexts(TScalingLibrary* library) {
    std::vector<std::string> texts;
    for (int i = 0; i < library->GetCoordinates()->GetCount(); ++i)
      texts.push_back(library->GetCoordinates()->CoordinateAt(i)->GetDisplayText());
    return texts;
  }
  // The example library of the format.
  void FillExample() {
    AddPoint(Library, 0, 0);
    AddPoint(Library, 1023, 5000);
    Library->SetXScaleFactor(1);
    // Both 0.5 and 1.5 are exact in binary, so their text and the values read back can be compared
    // without a tolerance.
    Library->SetYScaleFactor(0.5);
    Library->SetMonotonic(true);
    Library->SetXRange(10);
    Library->SetCoefficientA(0);
    Library->SetCoefficientB(1.5);
    Library->SetCoefficientC(0);
    Library->SetPoints(2);
  }
  // A library of the workspace whose settings all hold 7 and whose point is (1,1).
  void FillSevens(TScalingLibrary* library) {
    // The value 7 is neither the 0 of a new library nor the 1 the reader falls back to for a range
    // or a count, so a kept setting can be told from a defaulted one. The point is there to show
    // that loading removes earlier points.
    AddPoint(library, 1, 1);
    for (auto* real : {library->XScaleFactor, library->YScaleFactor, library->XRange,
                       library->CoefficientA, library->CoefficientB, library->CoefficientC})
      real->SetValue(7);
    library->SetPoints(7);
    library->SetMonotonic(false);
  }
  // The returned pointer is borrowed: Loaded owns the library until TearDown. Each call overwrites
  // in.GLB and leaves Chosen pointing at it.
  TScalingLibrary* Read(const std::string& text) {
    WriteFile(FilePath("in.GLB"), text);
    Chosen = FilePath("in.GLB");
    auto* library = New<TScalingLibrary>(Ws.get());
    FillSevens(library);
    library->Load();
    Loaded.emplace_back(library);
    return library;
  }

  qtest::TTempFolder Folder;
  TOwned<TQaldoWorkSpace> Ws;
  TScalingLibrary* Library = nullptr;
  std::string Chosen;
  std::vector<TFileDialogRequest> Requests;
  std::vector<TOwned<TScalingLibrary>> Loaded;
};

TEST_F(ScalingLibraryTest, ANewLibraryIsEmptyAndItsPointsShowThemselves) {
  EXPECT_EQ(Library->GetCoordinates()->GetCount(), 0);
  for (double value :
       {Library->GetXScaleFactor(), Library->GetYScaleFactor(), Library->GetXRange(),
        Library->GetCoefficientA(), Library->GetCoefficientB(), Library->GetCoefficientC()})
    EXPECT_EQ(value, 0);
  EXPECT_EQ(Library->GetPoints(), 0);
  EXPECT_FALSE(Library->GetMonotonic());
  EXPECT_FALSE(Library->GetLoaded());
  EXPECT_EQ(Library->GetDisplayText(), "");
  AddPoint(Library, 5, -3);
  AddPoint(Library, 12, 40);
  AddPoint(Library, 0, 0);
  EXPECT_EQ(PointTexts(Library), (std::vector<std::string>{"(5,-3)", "(12,40)", "(0,0)"}));
  // The declared count is the library's own, whatever it holds.
  Library->SetPoints(10);
  // Setting the declared count to 10 neither adds points nor is corrected to the 3 that exist.
  EXPECT_EQ(Library->GetPoints(), 10);
  EXPECT_EQ(Library->GetCoordinates()->GetCount(), 3);
}

TEST_F(ScalingLibraryTest, TheInputRangesHaveTheirTexts) {
  // The texts are compared in list order, so reordering the ranges fails here just as a changed
  // text does.
  TEnumeratedValues* values = EnumeratedControllerRepository()->ValuesFor(&TInputTypeRangeInfo);
  std::vector<std::string> texts;
  for (int i = 0; i < values->GetCount(); ++i) texts.push_back(values->GetItem(i)->DisplayText);
  EXPECT_EQ(texts, (std::vector<std::string>{"Digital Input", "0 to 1V", "0 to 5V", "0 to 10V",
                                             "0 to 20V", "0 to 20mA", "4 to 20mA", "0 to 500ohms",
                                             "0 to 1000ohms", "0 to 3000ohms", "0 to 10Kohms"}));
  EXPECT_EQ(TInputTypeRangeInfo.IdentifierOf(itr0to10Kohms), "itr0to10Kohms");
}

TEST_F(ScalingLibraryTest, TheExampleLibraryIsWrittenLineByLineAndReadsBackEqual) {
  FillExample();
  // A user locale that writes decimal commas changes nothing in the file.
  std::locale old = std::locale::global(std::locale(std::locale::classic(), new TCommaDecimals));
  // With a null argument setlocale only reports the current name. The result is copied at once,
  // because a later call may overwrite the storage it points to.
  const char* oldC = std::setlocale(LC_NUMERIC, nullptr);
  const std::string oldCName = oldC ? oldC : "C";
  // Where this locale is not installed the call changes nothing, and the decimal comma then comes
  // only from the C++ locale set above.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  Chosen = FilePath("example.GLB");
  Library->Save();
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_TRUE(Requests[0].Save);
  EXPECT_EQ(Requests[0].DefaultExt, "GLB");
  EXPECT_EQ(Requests[0].Filter, "Library files (*.GLB)|*.GLB");
  EXPECT_EQ(Requests[0].InitialDir, "");
  // Points come first as x=y, then the settings under fixed keys whose spelling is part of the
  // format. The last line, DataYScale=2, matches 1 / 0.5 and is not read back as a setting.
  EXPECT_EQ(FileText(Chosen),
            "0=0\r\n1023=5000\r\nDataXScaleFactor=1\r\nDataYScaleFactor=0.5\r\nDataMonotonic="
            "1\r\nDataRange=10\r\n"
            "DataCoefficentA=0\r\nDataCoefficentB=1.5\r\nDataCoefficentC=0\r\nDataPoints="
            "2\r\nDataYScale=2\r\n");
  auto* read = New<TScalingLibrary>(Ws.get());
  TOwned<TScalingLibrary> owned(read);
  // The load runs before the locales are restored, so reading "0.5" and "1.5" is tested under the
  // decimal comma too.
  read->Load();
  std::setlocale(LC_NUMERIC, oldCName.c_str());
  std::locale::global(old);
  EXPECT_FALSE(Requests.back().Save);
  EXPECT_TRUE(read->GetLoaded());
  EXPECT_EQ(PointTexts(read), (std::vector<std::string>{"(0,0)", "(1023,5000)"}));
  EXPECT_EQ(read->GetXScaleFactor(), 1);
  EXPECT_EQ(read->GetYScaleFactor(), 0.5);
  EXPECT_TRUE(read->GetMonotonic());
  EXPECT_EQ(read->GetXRange(), 10);
  EXPECT_EQ(read->GetCoefficientA(), 0);
  EXPECT_EQ(read->GetCoefficientB(), 1.5);
  EXPECT_EQ(read->GetCoefficientC(), 0);
  EXPECT_EQ(read->GetPoints(), 2);
}

TEST_F(ScalingLibraryTest, TheReaderTakesDefaultsForWhatItCannotRead) {
  // An unreadable range becomes 1 and an empty count becomes 1, while monotonic is false only for
  // 0: both -2 and "abc" give true. Leading equals signs are skipped and the next one splits the
  // line, so "10=20=30" has x 10 and the unreadable y "20=30", which becomes 0. Keys are matched
  // by case, so "datarange=3" leaves the range at 7.
  struct {
    const char* line;
    std::vector<std::string> points;  // besides, every setting not named keeps 7
    double range;
    bool monotonic;
    int32_t count;
  } cases[] = {
      {"DataRange=abc", {}, 1, false, 7},    {"DataMonotonic=abc", {}, 7, true, 7},
      {"DataMonotonic=0", {}, 7, false, 7},  {"DataMonotonic=-2", {}, 7, true, 7},
      {"DataPoints=", {}, 7, false, 1},      {"DataPoints=12", {}, 7, false, 12},
      {"10=20=30", {"(10,0)"}, 7, false, 7}, {"10= 20", {"(10,20)"}, 7, false, 7},
      {"==10=20", {"(10,20)"}, 7, false, 7}, {"-1=4", {"(-1,4)"}, 7, false, 7},
      {"  12=x", {"(12,0)"}, 7, false, 7},   {"DataRange= 2.5", {}, 2.5, false, 7},
      {"DataYScale=9", {}, 7, false, 7},     {"datarange=3", {}, 7, false, 7},
      {"no key at all", {}, 7, false, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TScalingLibrary* library = Read(std::string(c.line) + "\r\n");
    // The points come only from the file.
    EXPECT_EQ(PointTexts(library), c.points);
    EXPECT_EQ(library->GetXRange(), c.range);
    EXPECT_EQ(library->GetMonotonic(), c.monotonic);
    EXPECT_EQ(library->GetPoints(), c.count);
    // No case names these two settings, so they must still hold 7 in every row.
    EXPECT_EQ(library->GetXScaleFactor(), 7);
    EXPECT_EQ(library->GetCoefficientC(), 7);
    EXPECT_TRUE(library->GetLoaded());
  }
}

TEST_F(ScalingLibraryTest, APointAtMinusOneIsReadBack) {
  // A coordinate of -1 is an ordinary value on either axis and must not be taken for a missing or
  // unreadable number.
  AddPoint(Library, -1, 8);
  AddPoint(Library, 3, -1);
  // A new library has a Y scale factor of 0, with which saving is refused, so the test has to set
  // one.
  Library->SetYScaleFactor(4);
  Chosen = FilePath("minus.GLB");
  Library->Save();
  // The saved text goes through Read into a library full of sevens, so the factor 4 and the two
  // points can only have come from the file.
  TScalingLibrary* read = Read(FileText(Chosen));
  EXPECT_EQ(PointTexts(read), (std::vector<std::string>{"(-1,8)", "(3,-1)"}));
  EXPECT_EQ(read->GetYScaleFactor(), 4);
}

TEST_F(ScalingLibraryTest, ACancelledDialogWritesAndChangesNothing) {
  FillExample();
  // Chosen is still empty, so the hook cancels both dialogs. Both are nevertheless asked for,
  // which gives the two requests.
  Library->Save();
  Library->Load();
  EXPECT_EQ(Requests.size(), 2u);
  EXPECT_FALSE(Library->GetLoaded());
  EXPECT_EQ(PointTexts(Library), (std::vector<std::string>{"(0,0)", "(1023,5000)"}));
  EXPECT_EQ(Library->GetYScaleFactor(), 0.5);
}

TEST_F(ScalingLibraryTest, ALibraryWithoutYScaleIsNotSavedAndTheEarlierFileStays) {
  Chosen = FilePath("kept.GLB");
  WriteFile(Chosen, "1=2\r\n");
  FillExample();
  Library->SetYScaleFactor(0);
  try {
    Library->Save();
    ADD_FAILURE() << "saved";
  } catch (const EScalingLibrarySaveError& e) {
    EXPECT_NE(std::string(e.what()).find("Y scale factor is 0"), std::string::npos) << e.what();
  }
  // The old contents survive only if the factor is checked before the chosen file is opened for
  // writing, since opening it would empty it.
  EXPECT_EQ(FileText(Chosen), "1=2\r\n");
}

TEST_F(ScalingLibraryTest, TheLoadedFlagIsClearedWhileAFileIsReadAndSetAtItsEnd) {
  // The flag starts as true, so the false seen by the handler can only come from the load clearing
  // it.
  Library->SetLoaded(true);
  std::vector<bool> during;
  // The range changes in the middle of the load, which lets the handler observe the flag at that
  // moment. Exactly one entry is expected, so the range may change only once.
  Library->XRange->OnChange = [&](TKeshAttribute*) { during.push_back(Library->GetLoaded()); };
  Chosen = FilePath("range.GLB");
  WriteFile(Chosen, "DataRange=3\r\n");
  Library->Load();
  EXPECT_EQ(during, std::vector<bool>{false});
  EXPECT_TRUE(Library->GetLoaded());
  EXPECT_EQ(Library->GetXRange(), 3);
  // A file that cannot be read raises before the library is touched.
  Chosen = FilePath("missing.GLB");
  EXPECT_THROW(Library->Load(), EInOutError);
  EXPECT_TRUE(Library->GetLoaded());
  EXPECT_EQ(Library->GetXRange(), 3);
  TOwned<TKeshAgent> agent(QaldoAgentFactory()->CreateAgentFor(TScalingLibrary::StaticClass()));
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->ClassName(), "TScalingLibraryTextFileAgent");
}

// A file that is no library file is refused before the library is touched: a FIFO would
// wait for a writer for ever, a folder has no lines, and a file larger than any library a unit
// can use is refused with the library's own read error, as soon as that much has been read.
TEST_F(ScalingLibraryTest, OnlyARegularFileOfALibrarysSizeIsRead) {
  const std::string fifo = FilePath("fifo.GLB"), folder = FilePath("folder.GLB"),
                    large = FilePath("large.GLB");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder);
  // Each line is 5 bytes and the loop stops at the first size above the limit: 209716 lines make
  // 1048580 bytes, 4 more than the 1048576 allowed.
  std::string lines;
  while (lines.size() <= TScalingLibraryTextFileAgent::MaxFileSize) lines += "1=2\r\n";
  WriteFile(large, lines);
  const struct {
    std::string File;
    std::string Reason;
    bool TooLarge;
  } cases[] = {
      {fifo, "Cannot open file \"" + fifo + "\". Not a regular file", false},
      {folder, "Cannot open file \"" + folder + "\". Is a directory", false},
      {large,
       "Cannot read file \"" + large + "\". A scaling library file holds at most 1048576 bytes",
       true},
  };
  // The library gets points and a set flag first, so a load that cleared either before refusing
  // the file would be noticed.
  FillExample();
  Library->SetLoaded(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    Chosen = c.File;
    try {
      Library->Load();
      ADD_FAILURE() << "read";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.what(), c.Reason);
      // The size error is a kind of EInOutError, so one catch takes all three cases and the cast
      // tells the library's own error from the plain open errors.
      EXPECT_EQ(dynamic_cast<const EScalingLibraryReadError*>(&e) != nullptr, c.TooLarge);
    }
    EXPECT_TRUE(Library->GetLoaded());
    EXPECT_EQ(PointTexts(Library), (std::vector<std::string>{"(0,0)", "(1023,5000)"}));
  }
}

}  // namespace
