#include <gtest/gtest.h>
#include <nettle/blowfish.h>
#include <nettle/md5.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kel_common/Kel_Log.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Reverses the batch cipher independently of the writer: Blowfish ECB keyed by MD5 of the
// key text, the final block's last byte counting the bytes it carries.
std::string Decipher(const std::string& data, const std::string& keyText) {
  uint8_t key[MD5_DIGEST_SIZE];
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, keyText.size(), reinterpret_cast<const uint8_t*>(keyText.data()));
  md5_digest(&md5, sizeof key, key);
  blowfish_ctx bf;
  blowfish_set_key(&bf, sizeof key, key);
  EXPECT_EQ(data.size() % BLOWFISH_BLOCK_SIZE, 0u);
  EXPECT_FALSE(data.empty());
  std::string plain(data);
  auto* p = reinterpret_cast<uint8_t*>(plain.data());
  blowfish_decrypt(&bf, plain.size(), p, p);
  size_t rest = static_cast<uint8_t>(plain.back());
  EXPECT_LT(rest, 8u);
  plain.resize(plain.size() - BLOWFISH_BLOCK_SIZE + rest);
  return plain;
}

struct TEntry {
  std::string Name;
  std::string Data;
};

std::vector<TEntry> ReadArchive(const std::string& file, const std::string& password) {
  int err = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
  EXPECT_NE(za, nullptr) << file;
  std::vector<TEntry> out;
  if (!za) return out;
  if (!password.empty()) zip_set_default_password(za, password.c_str());
  zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(za, i, 0, &st);
    TEntry e{st.name, std::string(st.size, '\0')};
    if (!password.empty()) {
      EXPECT_EQ(st.encryption_method, ZIP_EM_TRAD_PKWARE);
    }
    zip_file_t* f = zip_fopen_index(za, i, 0);
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(zip_fread(f, e.Data.data(), e.Data.size()), static_cast<zip_int64_t>(st.size));
      zip_fclose(f);
    }
    out.push_back(std::move(e));
  }
  zip_discard(za);
  return out;
}

class ZippedLogTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    Log.FileName = Dir + "/olva.log.zip";
    Log.Password = "secret7";
    Log.Enabled = true;
  }
  std::vector<std::string> ReadLines() {
    std::vector<std::string> lines;
    for (auto& e : ReadArchive(Log.FileName, Log.Password)) {
      std::string text = Decipher(e.Data, Log.KeyText());
      size_t start = 0;
      for (size_t crlf; (crlf = text.find("\r\n", start)) != std::string::npos; start = crlf + 2)
        lines.push_back(text.substr(start, crlf - start));
      EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    }
    return lines;
  }

  TZippedLog Log;
};

TEST(LogCipher, FinalBlockCarriesTheRemainderCount) {
  struct Case {
    std::string Text;
    size_t Size;
  };
  for (const Case& c : {Case{"", 8}, Case{"12345678", 16}, Case{"Hello, world!", 16},
                        Case{std::string(23, 'x'), 24}}) {
    std::string data = EncipherLogBatch(c.Text, "key");
    EXPECT_EQ(data.size(), c.Size) << c.Text;
    EXPECT_EQ(Decipher(data, "key"), c.Text);
  }
  // ECB: equal blocks encipher alike, and the key text matters.
  std::string twice = EncipherLogBatch("ABCDEFGHABCDEFGH", "key");
  EXPECT_EQ(twice.substr(0, 8), twice.substr(8, 8));
  EXPECT_NE(EncipherLogBatch("ABCDEFGH", "other"), EncipherLogBatch("ABCDEFGH", "key"));
}

TEST(LogCipher, KeyTextReversesTheFirstSixPasswordCharacters) {
  TZippedLog log;
  log.Password = "abcdefgh";
  std::string withLong = log.KeyText();
  log.Password = "";
  std::string bare = log.KeyText();
  ASSERT_EQ(bare.size(), 6u);
  EXPECT_EQ(withLong, bare.substr(0, 3) + "fedcba" + bare.substr(3));
  log.Password = "xy";
  EXPECT_EQ(log.KeyText(), bare.substr(0, 3) + "yx" + bare.substr(3));
}

TEST_F(ZippedLogTest, FlushesWhenTheBufferExceedsTheThreshold) {
  ASSERT_EQ(Log.FlushThreshold, 100000);
  // 999 lines of 98 characters plus CR LF, and one that makes exactly 100000.
  for (int i = 0; i < 999; ++i) Log.AddLine(std::string(98, 'a' + i % 26));
  Log.AddLine(std::string(100000 - 999 * 100 - 2, 'z'));
  EXPECT_FALSE(fs::exists(Log.FileName));
  EXPECT_EQ(Log.BufferedLines().size(), 1000u);

  Log.AddLine("");  // 100002 characters
  ASSERT_TRUE(fs::exists(Log.FileName));
  EXPECT_TRUE(Log.BufferedLines().empty());
  auto lines = ReadLines();
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[0], std::string(98, 'a'));
  EXPECT_EQ(lines[1000], "");
  EXPECT_EQ(Log.EntryCounter, 2);
}

TEST_F(ZippedLogTest, InactiveOrNamelessLogKeepsItsLines) {
  Log.Enabled = false;
  Log.AddLine("one");
  Log.Flush();
  Log.Enabled = true;
  Log.SuspendCount = 1;
  Log.Flush();
  Log.SuspendCount = 0;
  std::string name = Log.FileName;
  Log.FileName.clear();
  Log.Flush();
  EXPECT_EQ(Log.BufferedLines(), std::vector<std::string>{"one"});
  EXPECT_FALSE(fs::exists(name));
  Log.FileName = name;
  Log.Flush();
  EXPECT_EQ(ReadLines(), std::vector<std::string>{"one"});
}

TEST_F(ZippedLogTest, FirstFlushReplacesAnOldArchiveAndLaterOnesAppend) {
  { std::ofstream(Log.FileName) << "an archive of an earlier run"; }
  Log.Flush();  // empty buffer: nothing written, nothing deleted, counter unchanged
  EXPECT_EQ(Log.EntryCounter, 1);
  Log.AddLine("first batch");
  Log.Flush();
  Log.AddLine("second batch");
  Log.AddLine("and more");
  Log.Flush();
  auto entries = ReadArchive(Log.FileName, Log.Password);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Name, "file1.txt");
  EXPECT_EQ(entries[1].Name, "file2.txt");
  EXPECT_EQ(Decipher(entries[1].Data, Log.KeyText()), "second batch\r\nand more\r\n");
  // Without the password the entries cannot be read.
  int err = 0;
  zip_t* za = zip_open(Log.FileName.c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(za, nullptr);
  EXPECT_EQ(zip_fopen_index(za, 0, 0), nullptr);
  zip_discard(za);
}

TEST_F(ZippedLogTest, EmptyPasswordWritesAnUnprotectedArchive) {
  Log.Password = "";
  Log.AddLine("plain");
  Log.Flush();
  auto entries = ReadArchive(Log.FileName, "");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Decipher(entries[0].Data, Log.KeyText()), "plain\r\n");
}

TEST_F(ZippedLogTest, ArchiveDropsAtMostTwoOldestEntriesPerFlush) {
  // Random text does not compress, so each entry adds about its own size.
  std::srand(7);
  auto noise = [] {
    std::string s(2000, ' ');
    for (char& c : s) c = static_cast<char>(33 + std::rand() % 90);
    return s;
  };
  Log.ArchiveLimit = 5000;
  for (int i = 0; i < 2; ++i) {
    Log.AddLine(noise());
    Log.Flush();
  }
  EXPECT_EQ(ReadArchive(Log.FileName, Log.Password).size(), 2u);
  Log.AddLine(noise());
  Log.Flush();  // about 6 KB: the oldest goes, the rest is under the limit
  auto entries = ReadArchive(Log.FileName, Log.Password);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Name, "file2.txt");

  Log.ArchiveLimit = 100;
  for (int i = 0; i < 3; ++i) Log.AddLine(noise());
  Log.Flush();  // far over the limit: two go, never the newest
  entries = ReadArchive(Log.FileName, Log.Password);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "file4.txt");
  Log.AddLine(noise());
  Log.Flush();  // a lone entry is kept whatever its size
  entries = ReadArchive(Log.FileName, Log.Password);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "file5.txt");
}

TEST_F(ZippedLogTest, LineIsDroppedWhenTheBufferStaysBusy) {
  Log.AddLine("kept");
  Log.Busy = true;
  Log.AddLine("dropped");
  Log.Busy = false;
  Log.AddLine("kept too");
  EXPECT_EQ(Log.BufferedLines(), (std::vector<std::string>{"kept", "kept too"}));
}

TEST_F(ZippedLogTest, FailureToWriteSwitchesTheLogOff) {
  Log.FileName = Dir + "/missing/folder/log.zip";
  Log.AddLine("lost");
  Log.Flush();
  EXPECT_FALSE(Log.Enabled);
  EXPECT_FALSE(Log.IsActive());
  EXPECT_EQ(Log.EntryCounter, 2);
}

TEST_F(ZippedLogTest, TwoThreadsLoseAndCorruptNothing) {
  Log.FlushThreshold = 4000;
  Log.ArchiveLimit = 1 << 30;
  constexpr int PerThread = 5000;
  auto writer = [this](char tag) {
    for (int i = 0; i < PerThread; ++i) {
      // The log drops a line, as specified, when the buffer stays busy for a thousand
      // yields, as it does when a starved machine leaves the thread holding it unscheduled
      // that long. Adding only once the buffer is free narrows that to another thread
      // taking it in between, so that what the test finds lost is the log's fault.
      while (Log.Busy) std::this_thread::yield();
      Log.AddLine(std::string(1, tag) + "(" + std::to_string(i) + ") " + std::string(i % 40, tag));
      // At each quarter the writer makes sure a batch holding its line has been taken, so
      // that batches are written while the other thread keeps adding, however the threads
      // are scheduled. A flush running now may have taken its batch before the line came;
      // one begun after it takes the line, whoever begins it.
      if ((i + 1) % (PerThread / 4) == 0 && i + 1 < PerThread) {
        while (Log.Flushing) std::this_thread::yield();
        Log.Flush();
        while (Log.Flushing) std::this_thread::yield();
      }
    }
  };
  std::thread a(writer, 'A'), b(writer, 'B');
  // The GUI thread flushes explicitly meanwhile, as the crash report does.
  for (int i = 0; i < 20; ++i) Log.Flush();
  a.join();
  b.join();
  Log.Flush();
  // A writer's three waits were ended by three different batches, and what it added after
  // the last one went in a fourth.
  EXPECT_GT(Log.EntryCounter, 4);

  int next[2] = {0, 0};
  for (const std::string& line : ReadLines()) {
    ASSERT_FALSE(line.empty());
    int t = line[0] == 'A' ? 0 : 1;
    char tag = line[0];
    std::string expected =
        std::string(1, tag) + "(" + std::to_string(next[t]) + ") " + std::string(next[t] % 40, tag);
    ASSERT_EQ(line, expected);
    next[t]++;
  }
  EXPECT_EQ(next[0], PerThread);
  EXPECT_EQ(next[1], PerThread);
}

TEST(LogManager, OwnsTheOneLogForTheModulesLife) {
  EXPECT_EQ(LogManager(), nullptr);
  InitialiseKelLog();
  ASSERT_NE(LogManager(), nullptr);
  EXPECT_EQ(&ZippedLog(), &LogManager()->Log());
  EXPECT_FALSE(ZippedLog().IsActive());
  FinaliseKelLog();
  EXPECT_EQ(LogManager(), nullptr);
}

}  // namespace
