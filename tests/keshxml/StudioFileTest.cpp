/*
 * Drives TKeshXMLPersistence over real files in a scratch folder and compares both the bytes on
 * disk and the model read back. The usual path is to fill a TXProject, save it, renew its unit
 * workspace, load the file through a handler that says which workspace takes which element, then
 * save again under another name and compare. The persistence object, its file name, its handlers
 * and the list of located workspaces are shared by the steps of a test, so a handler stays
 * installed until another replaces it, and it may hold references to locals of the test.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "ObjectXMLFixtures.h"
#include "kel_common/Kel_DateTime.h"
#include "keshxml/Kel_TKeshXMLPersistence.h"

namespace {

// Binary mode keeps CR LF as it stands. A file that cannot be opened reads as an empty string, so
// a missing file shows up as a difference and not as an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Large files: the first difference, not the whole text.
::testing::AssertionResult SameBytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  // Stops at the first unequal byte or at the end of the shorter text: "abc" against "abcd" gives
  // 3.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // Starts the excerpt up to 40 bytes before the difference: for i = 100 it shows bytes 60 to 179.
  // As from is at most i, and i at most either size, substr cannot throw.
  size_t from = i < 40 ? 0 : i - 40;
  return ::testing::AssertionFailure()
         << "sizes " << a.size() << " and " << b.size() << ", first difference at " << i << ":\n"
         << a.substr(from, 120) << "\n"
         << b.substr(from, 120);
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the next line
// can already read the file.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class StudioFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name goes into the path, so tests do not see each other's files. The trailing
    // slash lets file names be appended directly.
    Folder = ::testing::TempDir() + "studio-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    // Clears what a run that ended before TearDown may have left; one test counts the files in
    // this folder.
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    Persistence = MakeOwned<TKeshXMLPersistence>();
    Persistence->FileName = Folder + "project.olv";
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }

  // Loads the file, handing the tag database to its workspace and the unit workspace to the
  // project's, and records what was asked for.
  bool Load(TXProject& project) {
    // The handler keeps a reference to the project and stays installed after the return, so the
    // project must outlive any later load. Its type comparison is exact, and for another type it
    // leaves workSpace as it came.
    Persistence->OnLocateWorkSpace = [&](TObject*, TKeshWorkSpace*& workSpace,
                                         const std::string& type, const std::string& version,
                                         const std::string& id) {
      Located.push_back({type, version, id});
      if (type == "TAGDB") workSpace = project.TagDB.get();
      if (type == "DORN") workSpace = project.Dorn.get();
    };
    return Persistence->LoadWorkSpaces();
  }

  std::string Folder;
  TOwned<TKeshXMLPersistence> Persistence;
  // Type, version and id of each element in the order asked for. Load appends and does not clear,
  // so a test that loads twice finds both runs here.
  std::vector<std::tuple<std::string, std::string, std::string>> Located;
};

// Text of every kind, line breaks and blanks in a memo, every byte value in a blob, owned
// and referenced objects inside and across workspaces, and a reference to nothing.
void FillModel(TXProject& project) {
  TXUnit* unit = project.Unit.get();
  // An attribute value with an ampersand, quotes, angle brackets and a non-ASCII letter; the
  // round-trip test expects it back unchanged.
  project.TagDB->SetID("Smith & \"Sons\" <Zürich>");
  unit->Title->SetAsString("A & B, caf\xC3\xA9 \xC3\x9C \xE2\x82\xAC \xE2\x9C\x93 it's");
  // XML parsers turn a raw CR LF into a single LF, so these carriage returns survive only if the
  // writer protects them.
  unit->Notes->SetAsString("  line 1\r\nline 2\n\n\tindented \r\n");
  TByteArray& audio = unit->Audio->GetStream();
  // Gives a fixed but uneven pattern: i = 1 gives 7919 >> 3 = 989, kept as 221; i = 2 gives 1979,
  // kept as 187. The largest product, 49999 * 7919, still fits an int.
  for (int i = 0; i < 50000; ++i) audio.push_back(static_cast<uint8_t>((i * 7919) >> 3));
  unit->Group->SetObject(project.Group.get());
  TXSettings* settings = unit->GetSettings();
  settings->Retries->SetValue(7);
  settings->Gain->SetValue(1.25);
  settings->Installed->SetValue(EncodeDateTimeParts({2024, 2, 29, 13, 45, 30, 0}));
  settings->Mode->SetValue(2);
  // These become devices 0, 1 and 2, and later checks count on that order. Each gets the network
  // as link 0, so the link added to device 1 below is its link 1.
  for (const char* name : {"Hall \xC3\xA9", "Door", "Alarm <1>"}) {
    auto* device = static_cast<TXDevice*>(unit->Devices->AddNew());
    device->Name->SetAsString(name);
    device->Links->Add(project.Network.get());
  }
  unit->Device(1)->Enabled->SetValue(true);
  // Points at a device further down the list, so the reference is to an object that follows its
  // holder.
  unit->Device(1)->Links->Add(unit->Device(2));
  static_cast<TXDevice*>(unit->Device(2)->Parts->AddNew())->Name->SetAsString("inner");
  // Entered out of device order, so a load that sorted them would be noticed. The third entry
  // finds no object but still counts, which makes three references.
  unit->Favourites->Add(unit->Device(2));
  unit->Favourites->Add(unit->Device(0));
  unit->Favourites->AddOID("TAGDB|N999");
}

// Fixes the layout: the tag database comes first, a workspace without a root object still gets
// both its tags, an empty line follows each workspace, and DORN, having no ID, gets no id
// attribute.
TEST_F(StudioFile, IsWrittenByteForByteWithEachWorkspaceAndAnEmptyLine) {
  TXProject project;
  auto device = MakeExampleDevice(project);
  project.Dorn->RootObject = device.get();
  // Both flags are set by hand, so that the checks after the save can see it clear them.
  project.Dorn->SetModified(true);
  project.TagDB->SetModified(true);

  Persistence->SaveWorkSpaces();
  EXPECT_EQ(ReadBytes(Persistence->FileName),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n"
            "<!DOCTYPE KeshDocument>\r\n"
            "<Studio>\r\n"
            "<workspace type=\"TAGDB\" version=\"1.0\" id=\"HOME\"></workspace>\r\n"
            "\r\n"
            "<workspace type=\"DORN\" version=\"3.0\">" +
                ExampleDeviceText(device->GetOIDText()) +
                "</workspace>\r\n"
                "\r\n"
                "</Studio>\r\n");
  EXPECT_FALSE(project.Dorn->GetModified());
  EXPECT_FALSE(project.TagDB->GetModified());
  // The local device is destroyed before the project, so the workspace must let go of it here or
  // it would keep a pointer to a dead object.
  project.Dorn->RootObject = project.Unit.get();
}

// No project is made here, so there is no workspace to write and the root element holds nothing.
TEST_F(StudioFile, WithoutMarkedWorkspacesHoldsFourLines) {
  Persistence->SaveWorkSpaces();
  EXPECT_EQ(ReadBytes(Persistence->FileName),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n"
            "<!DOCTYPE KeshDocument>\r\n"
            "<Studio>\r\n"
            "</Studio>\r\n");
}

TEST_F(StudioFile, SaveLoadSaveGivesTheSameBytesAndTheSameModel) {
  TXProject project;
  FillModel(project);
  // Copies taken before the unit workspace is renewed, so the loaded values are compared with what
  // went into the file.
  std::string title = project.Unit->Title->GetAsString();
  std::string notes = project.Unit->Notes->GetAsString();
  TByteArray audio = project.Unit->Audio->GetStream();
  Persistence->SaveWorkSpaces();
  std::string first = ReadBytes(Persistence->FileName);
  // ISO-8859-1: e acute as one byte, the euro sign and the check mark as references.
  EXPECT_NE(first.find("caf\xE9 \xDC &#8364; &#10003;"), std::string::npos);
  // A second, independent parser must find the file well formed. This needs xmllint on the path;
  // the single quotes keep the file name one word for the shell.
  EXPECT_EQ(std::system(("xmllint --noout '" + Persistence->FileName + "'").c_str()), 0);

  project.RenewUnitWorkSpace();
  bool afterLoad = false;
  Persistence->OnAfterLoad = [&](TObject*, bool&) { afterLoad = true; };
  EXPECT_TRUE(Load(project));
  EXPECT_TRUE(afterLoad);
  // An ASSERT, since the next check indexes the list.
  ASSERT_EQ(Located.size(), 2u);
  EXPECT_EQ(Located[0], std::make_tuple(std::string("TAGDB"), std::string("1.0"),
                                        std::string("Smith & \"Sons\" <Zürich>")));

  // With a new name, a save that wrote nothing cannot pass by leaving the first file in place.
  Persistence->FileName = Folder + "again.olv";
  Persistence->SaveWorkSpaces();
  EXPECT_TRUE(SameBytes(ReadBytes(Persistence->FileName), first));

  TXUnit* unit = project.Unit.get();
  EXPECT_EQ(unit->Title->GetAsString(), title);
  EXPECT_EQ(unit->Notes->GetAsString(), notes);
  EXPECT_EQ(unit->Audio->GetStream(), audio);
  // Compares pointers: the reference must lead to the project's own group object, not to an equal
  // copy.
  EXPECT_EQ(unit->Group->GetObject(), project.Group.get());
  EXPECT_EQ(unit->GetSettings()->Mode->GetValue(), 2);
  ASSERT_EQ(unit->Devices->GetCount(), 3);
  EXPECT_EQ(unit->Device(1)->Links->GetItem(1), unit->Device(2));
  EXPECT_EQ(unit->Favourites->ReferenceCount(), 3);
  EXPECT_EQ(unit->Favourites->GetItem(0), unit->Device(2));
}

// The reading gives the file's text back to the system as it passes it, in steps of a
// fraction of a megabyte: a file of some megabytes loads whole all the same, and is written
// back as it was.
TEST_F(StudioFile, ALargeFileLoadsWholeWhileItsTextIsGivenBack) {
  TXProject project;
  FillModel(project);
  // The total, including the three devices from FillModel, which is why the loop starts at 3.
  const int devices = 12000;
  for (int i = 3; i < devices; ++i) {
    auto* device = static_cast<TXDevice*>(project.Unit->Devices->AddNew());
    device->Name->SetAsString("Device " + std::to_string(i) + " <hall & stairs>");
    // Links devices 3, 4, 5 and so on to 0, 1, 2 in turn, so references near the end of the file
    // lead back to objects whose text was passed long before.
    device->Links->Add(project.Unit->Device(i % 3));
  }
  Persistence->SaveWorkSpaces();
  std::string first = ReadBytes(Persistence->FileName);
  // More than 2097152 bytes, so that the text is given back many times during the load and not
  // just once at its end.
  ASSERT_GT(first.size(), 2u << 20);

  project.RenewUnitWorkSpace();
  ASSERT_TRUE(Load(project));
  TXUnit* unit = project.Unit.get();
  ASSERT_EQ(unit->Devices->GetCount(), devices);
  for (int i = 3; i < devices; ++i) {
    ASSERT_EQ(unit->Device(i)->Name->GetAsString(),
              "Device " + std::to_string(i) + " <hall & stairs>");
    ASSERT_EQ(unit->Device(i)->Links->GetItem(0), unit->Device(i % 3));
  }
  EXPECT_EQ(unit->Favourites->GetItem(0), unit->Device(2));
  Persistence->FileName = Folder + "again.olv";
  Persistence->SaveWorkSpaces();
  EXPECT_TRUE(SameBytes(ReadBytes(Persistence->FileName), first));
}

// Bytes the writer would not have written are decoded once, as the reader takes them in:
// the model holds what the next save writes back, so the first save of such a file equals
// the second. A reference whose OID holds a control character resolves the same both times.
TEST_F(StudioFile, TheFirstSaveOfAFileWithBadTextEqualsTheSecond) {
  TXProject project;
  FillModel(project);
  Persistence->SaveWorkSpaces();
  const std::string saved = ReadBytes(Persistence->FileName);
  const std::string iso = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>";
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
  const std::string bom = "\xEF\xBB\xBF";
  // Expected is the UTF-8 the model should hold. Bytes that are not valid UTF-8 are taken one by
  // one as Windows-1252: E9 becomes C3 A9, and 80 the euro sign, E2 82 AC. The overlong C0 AF thus
  // gives two characters, and the surrogate D800, in UTF-8 form ED A0 80, gives three. The control
  // character is dropped. The literals are split before "b" because a hex escape would take that
  // letter in as another digit.
  struct TCase {
    std::string Name, Declaration, Title, Expected;
  } cases[] = {
      {"Latin-1 bytes declared as UTF-8", utf8, "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"byte-order mark before an ISO-8859-1 declaration", bom + iso, "Caf\xE9", "Caf\xC3\xA9"},
      {"overlong sequence", utf8,
       "a\xC0\xAF"
       "b",
       "a\xC3\x80\xC2\xAF"
       "b"},
      {"reference to a surrogate", iso, "a&#xD800;b",
       "a\xC3\xAD\xC2\xA0\xE2\x82\xAC"
       "b"},
      {"reference to a control character", iso, "a&#1;b", "ab"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from the good file again, so changes do not add up.
    std::string text = saved;
    text.replace(0, text.find("\r\n"), c.Declaration);
    // The 7 is the length of "<Title>". The position is searched for after the declaration was
    // exchanged, since that may have moved the text.
    size_t title = text.find("<Title>") + 7;
    text.replace(title, text.find("</Title>") - title, c.Title);
    // The first favourite's OID, with a control character inside the braces.
    size_t favourite = text.find("{", text.find("<OID>", text.find("<Favourites>")));
    // Only the reference is changed, not the OID of the device it names, and it must still lead to
    // device 2.
    text.insert(favourite + 1, "&#2;");
    Persistence->FileName = Folder + "bad.olv";
    WriteBytes(Persistence->FileName, text);

    std::string saves[2];
    // The first round loads bad.olv and then sets the file name to saved.olv, so the second round
    // loads what the first one saved.
    for (std::string& bytes : saves) {
      project.RenewUnitWorkSpace();
      ASSERT_TRUE(Load(project));
      EXPECT_EQ(project.Unit->Title->GetAsString(), c.Expected);
      EXPECT_EQ(project.Unit->Favourites->GetItem(0), project.Unit->Device(2));
      Persistence->FileName = Folder + "saved.olv";
      Persistence->SaveWorkSpaces();
      bytes = ReadBytes(Persistence->FileName);
    }
    EXPECT_TRUE(SameBytes(saves[1], saves[0]));
  }
}

TEST_F(StudioFile, TheTagDatabaseIsReadFirstAndEachPassRunsFromTheEnd) {
  // Element names and the document type are matched in any case, but an attribute written "ID" is
  // not taken as the id, and a missing attribute arrives as an empty string. Going backwards, the
  // first pass meets c, b and a, the second X and then DORN; the "other" element is passed over.
  WriteBytes(Persistence->FileName,
             "<?xml version=\"1.0\"?>\r\n<!DOCTYPE keshdocument>\r\n<STUDIO>\r\n"
             "<Workspace type=\"DORN\" version=\"3.0\" ID=\"upper\"/>\r\n"
             "<workspace type=\"TAGDB\" version=\"1.0\" id=\"a\"/>\r\n"
             "<other type=\"Y\"/>\r\n"
             "<workspace type=\"X\"/>\r\n"
             "<workspace type=\"TAGDB\" id=\"b\"/>\r\n"
             "<workspace type=\"tagdb\" id=\"c\"/>\r\n"
             "</STUDIO>\r\n");
  int afterLoads = 0;
  Persistence->OnAfterLoad = [&](TObject*, bool&) { ++afterLoads; };
  // Hands over no workspace, and the load still reports success.
  Persistence->OnLocateWorkSpace = [&](TObject*, TKeshWorkSpace*&, const std::string& type,
                                       const std::string& version, const std::string& id) {
    Located.push_back({type, version, id});
  };
  EXPECT_TRUE(Persistence->LoadWorkSpaces());
  using T = std::tuple<std::string, std::string, std::string>;
  // The tag database is told by its type without regard to case.
  EXPECT_EQ(Located, (std::vector<T>{{"tagdb", "", "c"},
                                     {"TAGDB", "", "b"},
                                     {"TAGDB", "1.0", "a"},
                                     {"X", "", ""},
                                     {"DORN", "3.0", ""}}));
  EXPECT_EQ(afterLoads, 1);

  // A failing handler stops the load: what was loaded stays, OnAfterLoad does not run.
  Located.clear();
  Persistence->OnLocateWorkSpace = [&](TObject*, TKeshWorkSpace*&, const std::string& type,
                                       const std::string& version, const std::string& id) {
    Located.push_back({type, version, id});
    if (type == "X") throw Exception("wrong version");
  };
  EXPECT_THROW(Persistence->LoadWorkSpaces(), Exception);
  // c, b, a and X were asked for; the throw came before DORN. The count of one below is still that
  // of the first load.
  EXPECT_EQ(Located.size(), 4u);
  EXPECT_EQ(afterLoads, 1);
}

TEST_F(StudioFile, OtherDocumentsReachTheirHandlers) {
  // The first document has no DOCTYPE and another root, the second the right root under another
  // DOCTYPE; both parse but are not Kesh files. The third is cut off and the last is empty, so
  // neither parses.
  struct {
    const char* Bytes;
    int Status;
  } cases[] = {
      {"<?xml version=\"1.0\"?><Project><Unit/></Project>", xpsNotKeshFile},
      {"<!DOCTYPE Other><Studio><workspace type=\"DORN\"/></Studio>", xpsNotKeshFile},
      {"<!DOCTYPE KeshDocument><Studio><workspace type=\"DORN\">", xpsInvalidXML},
      {"", xpsInvalidXML},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    WriteBytes(Persistence->FileName, c.Bytes);
    int nonKesh = 0, invalid = 0, afterLoads = 0;
    // Stays -1 if neither handler runs.
    int status = -1;
    std::string root;
    Persistence->OnNonKeshXMLFile = [&](TObject*, TKeshXMLProcessor* processor, bool&) {
      ++nonKesh;
      status = processor->Status;
      root = processor->Document.document_element().name();
    };
    Persistence->OnInvalidXMLFile = [&](TObject*, TKeshXMLProcessor* processor, bool& abort) {
      ++invalid;
      status = processor->Status;
      EXPECT_FALSE(processor->ErrorText.empty());
      // Setting abort makes the load return false and skips OnAfterLoad. The handler above leaves
      // its flag alone, so there the load returns true and OnAfterLoad runs.
      abort = true;
    };
    Persistence->OnAfterLoad = [&](TObject*, bool&) { ++afterLoads; };
    Persistence->OnLocateWorkSpace = [&](TObject*, TKeshWorkSpace*&, const std::string&,
                                         const std::string&, const std::string&) {
      ADD_FAILURE() << "a workspace was located";
    };
    bool loaded = Persistence->LoadWorkSpaces();
    EXPECT_EQ(status, c.Status);
    if (c.Status == xpsNotKeshFile) {
      EXPECT_EQ(nonKesh, 1);
      EXPECT_FALSE(root.empty());
      EXPECT_TRUE(loaded);
      EXPECT_EQ(afterLoads, 1);
    } else {
      EXPECT_EQ(invalid, 1);
      EXPECT_FALSE(loaded);
      EXPECT_EQ(afterLoads, 0);
    }
  }
  // Without handlers the load reports success and OnAfterLoad still runs.
  Persistence->OnInvalidXMLFile = nullptr;
  // The file on disk is still the empty one from the last case.
  int afterLoads = 0;
  // Replaces the handler from the loop, whose counter went out of scope with the loop body.
  Persistence->OnAfterLoad = [&](TObject*, bool&) { ++afterLoads; };
  EXPECT_TRUE(Persistence->LoadWorkSpaces());
  EXPECT_EQ(afterLoads, 1);
  // A file that is not there throws, whereas bad content only goes to a handler.
  EXPECT_THROW(
      {
        Persistence->FileName = Folder + "missing.olv";
        Persistence->LoadWorkSpaces();
      },
      EInOutError);
}

// A folder has no size to read by and a FIFO would wait for a writer for ever: only regular
// files are read, anything else fails as a file that cannot be opened.
TEST_F(StudioFile, OnlyARegularFileIsRead) {
  std::filesystem::create_directory(Folder + "folder.olv");
  ASSERT_EQ(mkfifo((Folder + "pipe.olv").c_str(), 0600), 0);
  for (const char* name : {"folder.olv", "pipe.olv"}) {
    SCOPED_TRACE(name);
    Persistence->FileName = Folder + name;
    try {
      Persistence->LoadWorkSpaces();
      ADD_FAILURE() << "read";
    } catch (const EInOutError& e) {
      // A search from the end limited to position 0 tests for a prefix; the system's reason that
      // follows is left open.
      EXPECT_EQ(
          std::string(e.what()).rfind("Cannot open file \"" + Persistence->FileName + "\". ", 0),
          0u)
          << e.what();
    }
  }
}

TEST_F(StudioFile, AnXMLFileWorkspaceTakesExactlyOneObject) {
  TXProject project;
  project.Unit->Title->SetAsString("kept");
  // Two objects, none, and bare text, which does not count as an object.
  for (const char* body : {"<Unit/><Unit/>", "", "text"}) {
    SCOPED_TRACE(body);
    WriteBytes(Persistence->FileName,
               std::string("<!DOCTYPE KeshDocument><Studio><workspace type=\"DORN\">") + body +
                   "</workspace></Studio>");
    try {
      Load(project);
      FAIL() << "loaded";
    } catch (const EKeshXMLParseError& e) {
      EXPECT_NE(std::string(e.what()).find(
                    "Workspace XML must contain exactly one root object this workspace contains "),
                std::string::npos);
    }
  }
  // The count is checked before the workspace's present object is touched, so all three failures
  // leave the title alone.
  EXPECT_EQ(project.Unit->Title->GetAsString(), "kept");
  // An empty file name is a caller's mistake and fails an assertion, not a file operation.
  Persistence->FileName.clear();
  EXPECT_THROW(Persistence->LoadWorkSpaces(), EAssertionFailed);
  EXPECT_THROW(Persistence->SaveWorkSpaces(), EAssertionFailed);
}

TEST_F(StudioFile, AFailedSaveLeavesThePreviousFileAndTheModifiedFlags) {
  TXProject project;
  Persistence->SaveWorkSpaces();
  std::string previous = ReadBytes(Persistence->FileName);

  // The file-size limit stops the write half way; the suite's main ignores SIGXFSZ, as the
  // programs do, so the write fails instead of the process being killed.
  project.Unit->Audio->GetStream().assign(200000, 0x55);
  project.Unit->Title->SetAsString("bigger");
  // The flag has to be set before the save, or finding it set after the failure would prove
  // nothing.
  ASSERT_TRUE(project.Dorn->GetModified());
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit limited = old;
  // Leaves room for the previous size and 4096 bytes more, far less than the 200000 bytes of audio
  // need. Only the soft limit is lowered, so the process may raise it again.
  limited.rlim_cur = previous.size() + 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message;
  try {
    Persistence->SaveWorkSpaces();
  } catch (const EInOutError& e) {
    message = e.what();
  }
  // The limit holds for the whole process, so it is lifted before any check can leave the test.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;

  EXPECT_TRUE(SameBytes(ReadBytes(Persistence->FileName), previous));
  EXPECT_TRUE(project.Dorn->GetModified());
  int files = 0;
  // SetUp began with an empty folder, so the previous file must be the only entry.
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(Folder)) ++files;
  EXPECT_EQ(files, 1) << "a temporary file was left behind";

  // A folder that cannot take the file: a plain file stands where the folder should be.
  Persistence->FileName = Persistence->FileName + "/project.olv";
  EXPECT_THROW(Persistence->SaveWorkSpaces(), EInOutError);
  EXPECT_TRUE(project.Dorn->GetModified());

  // A read-only file is not replaced.
  Persistence->FileName = Folder + "project.olv";
  // Replacing a file by rename asks only for write access to its folder, so a save that works that
  // way has to look at the file's own mode.
  ASSERT_EQ(chmod(Persistence->FileName.c_str(), 0444), 0);
  EXPECT_THROW(Persistence->SaveWorkSpaces(), EInOutError);
  EXPECT_TRUE(SameBytes(ReadBytes(Persistence->FileName), previous));
  EXPECT_TRUE(project.Dorn->GetModified());
  ASSERT_EQ(chmod(Persistence->FileName.c_str(), 0644), 0);

  // Once the disk has room the save goes through.
  Persistence->FileName = Folder + "project.olv";
  Persistence->SaveWorkSpaces();
  // The audio alone is 200000 bytes, so the size shows that the new model was written.
  EXPECT_GT(ReadBytes(Persistence->FileName).size(), 200000u);
}

}  // namespace
