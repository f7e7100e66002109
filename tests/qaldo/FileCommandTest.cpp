// File transfer against the simulator: the upload's base64 lines and marker, the download's
// start, data and end lines, and the refusals of both.
#include <algorithm>

#include "support/QaldoTestSupport.h"
#include "kel_common/Kel_Base64.h"
#include "qaldo/commands/TqdcFile.h"
#include "qaldo/commands/TqdcNoop.h"
#include "UploadFill.h"

using namespace qtest;

namespace {

class FileCommandTest : public QaldoTest {};

// Gives the step that names the file on a row's command. The name is captured by value because the
// parameter is gone by the time the step runs.
std::function<void(TqdcDownload&)> Download(std::string name) {
  return [=](TqdcDownload& d) { d.FileName = name; };
}

// Gives the check of a finished download; it keeps its own copy of the expected content for the
// same reason.
std::function<void(TqdcDownload&)> Received(std::string content) {
  return [=](TqdcDownload& d) { EXPECT_EQ(d.Content, content); };
}

std::string AllBytes() {
  std::string bytes;
  // The counter is an int because a char could not reach 256 to end the loop. The result includes
  // zero bytes and line breaks, which a transfer treating content as text would damage.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST_F(FileCommandTest, FilesGoUpAndComeBackByteForByte) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server);
  // 17 and 15 characters with their line breaks, 32 in all, hence the expected time-out of 10000 +
  // 32 in the first row.
  const std::string index = "1,Bulb,bulb.bmp\r\n2,Fan,fan.bmp\r\n";
  const std::string large(1000, 'x');
  // The order of the rows matters: each download fetches the file that the upload just before it
  // left on the server.
  RunCases(
      server, c,
      {
          // The time-out grows by a millisecond per character.
          Row<TqdcUpload>("upload", Upload("tag\\HOME-LBXD-index.txt", index),
                          "file upload tag\\HOME-LBXD-index.txt <<QALDOUPLOAD\r\n"
                          "MSxCdWxiLGJ1bGIuYm1wDQoyLEZhbixmYW4uYm1wDQo=\r\n\r\nQALDOUPLOAD\r\n",
                          "", "done", nullptr, 10000 + 32),
          Row<TqdcDownload>("download", Download("tag\\HOME-LBXD-index.txt"),
                            "file download tag\\HOME-LBXD-index.txt", "", "done", Received(index),
                            10000),
          Row<TqdcUpload>("upload of every byte value", Upload("all.bin", AllBytes()),
                          "file upload all.bin <<QALDOUPLOAD\r\n" + EncodeUploadLines(AllBytes()) +
                              "\r\nQALDOUPLOAD\r\n",
                          "", "done"),
          Row<TqdcDownload>("download of every byte value", Download("all.bin"),
                            "file download all.bin", "", "done", Received(AllBytes())),
          Row<TqdcUpload>("upload of many lines", Upload("large.txt", large),
                          "file upload large.txt <<QALDOUPLOAD\r\n" + EncodeUploadLines(large) +
                              "\r\nQALDOUPLOAD\r\n",
                          "", "done", nullptr, 11000),
          Row<TqdcDownload>("download of many lines", Download("large.txt"),
                            "file download large.txt", "", "done",
                            [&large](TqdcDownload& d) {
                              EXPECT_EQ(d.Content, large);
                              // One reply for the start, one for the end and one for each data
                              // line of up to 57 bytes. Adding 56 rounds the division up: 1000
                              // bytes give 1056 / 57 = 18 lines, so 20 replies.
                              EXPECT_EQ(d.Replies.size(), 2 + (large.size() + 56) / 57);
                            }),
          Row<TqdcUpload>("upload of nothing", Upload("empty.txt", ""),
                          "file upload empty.txt <<QALDOUPLOAD\r\n\r\nQALDOUPLOAD\r\n", "", "done",
                          nullptr, 10000),
          Row<TqdcDownload>("download of nothing", Download("empty.txt"), "file download empty.txt",
                            "", "done", Received("")),
      });
}

TEST_F(FileCommandTest, RefusalsAndMissingFiles) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server);
  // Rows with an empty answer leave the reply to the simulator. The same code 408 has different
  // outcomes by its text: a path that can't be found counts as a missing file, while "locked"
  // stays a general command error carrying the gateway's reason. An end line without a start still
  // completes, with empty content.
  RunCases(
      server, c,
      {
          Row<TqdcUpload>("upload refused", Upload("x.txt", "abc"),
                          "file upload x.txt <<QALDOUPLOAD\r\nYWJj\r\n\r\nQALDOUPLOAD\r\n",
                          Answer("file upload", "408 Operation failed: disk full"),
                          "EQaldoUploadFailed: Qaldo File Upload Failed"),
          Row<TqdcDownload>("missing file", Download("nothing.txt"), "file download nothing.txt",
                            "", "EQaldoFileNotFound: "),
          Row<TqdcDownload>(
              "missing folder", Download("no\\nothing.txt"), "file download no\\nothing.txt",
              Answer("file download",
                     "408 Operation failed: The system cannot find the path specified"),
              "EQaldoFileNotFound: "),
          Row<TqdcDownload>("other refusal", Download("x.txt"), "file download x.txt",
                            Answer("file download", "408 Operation failed: locked"),
                            "EQaldoCommandError: locked"),
          Row<TqdcDownload>("end without a start", Download("x.txt"), "file download x.txt",
                            Answer("file download", "346 Download complete"), "done", Received("")),
      });
}

// On the wire the data lines hold 57 bytes each (76 characters) and an empty line comes
// before the marker line. (The empty line the line end adds after the marker may reach the
// server's log after the reply, so it is not looked for.)
TEST_F(FileCommandTest, UploadLinesHoldFiftySevenBytes) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server);
  // 57 bytes just fill one line; 58 leave a single byte for a second line, which encodes as
  // "fw==".
  for (size_t size : {57u, 58u}) {
    SCOPED_TRACE(size);
    TOwned<TqdcUpload> upload(New<TqdcUpload>(&c));
    upload->FileName = "f.bin";
    upload->Content = std::string(size, '\x7f');
    ASSERT_EQ(upload->Execute(), TQaldoCommand::erCompleted);
    std::vector<std::string> lines = server.ReceivedLines();
    // The search runs backwards for the line with this upload's own id, since the log also holds
    // what was sent earlier on the connection.
    auto header =
        std::find(lines.rbegin(), lines.rend(),
                  "&4[" + std::to_string(upload->Id) + "]file upload f.bin <<QALDOUPLOAD");
    ASSERT_NE(header, lines.rend());
    // The base of a reverse iterator is the element after the one found, so this copy starts at
    // the first data line.
    std::vector<std::string> after(header.base(), lines.end());
    std::vector<std::string> expected = {Base64Encode(std::string(57, '\x7f')), "", "QALDOUPLOAD"};
    if (size == 58) expected.insert(expected.begin() + 1, "fw==");
    EXPECT_EQ(expected[0].size(), 76u);
    // Cuts off anything logged beyond the expected lines. Taking the smaller size keeps resize
    // from adding empty strings that would hide the true length of a short log.
    after.resize(std::min(after.size(), expected.size()));
    EXPECT_EQ(after, expected);
  }
}

// A download holds no more than the largest file of its kind: a larger one fails, and a server
// that keeps sending is told to stop.
TEST_F(FileCommandTest, DownloadsHoldNoMoreThanTheLargestFileOfTheirKind) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server);
  struct Case {
    std::string Name;
    bool Bitmap;
    size_t Size;
    std::string Outcome;
    bool Stopped;  // the excess was seen before the end line
  };
  // The limits are read from the command classes, so the cases stay at the edge if a limit
  // changes.
  const size_t text = TqdcDownload::LargestTextFile;
  const size_t bitmap = TqdcDownloadBitmap::LargestBitmapFile;
  const std::string textTooLarge =
      "EQaldoCommand: The file f.bin is larger than " + std::to_string(text) + " bytes";
  // One byte too many is noticed only with the last data, when there is nothing left to stop. With
  // 4096 bytes too many, over 70 further lines of 57 bytes are still to come, so the STOP is
  // expected.
  const std::vector<Case> cases = {
      {"text of the largest size", false, text, "done", false},
      {"text a byte larger", false, text + 1, textTooLarge, false},
      {"text far larger", false, text + 4096, textTooLarge, true},
      {"bitmap a byte larger", true, bitmap + 1, "EQaldoFileInvalidBitmap: Invalid Bitmap format",
       false},
      {"bitmap far larger", true, 4 * bitmap, "EQaldoFileInvalidBitmap: Invalid Bitmap format",
       true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.Name);
    TOwned<TqdcUpload> upload(New<TqdcUpload>(&c));
    upload->FileName = "f.bin";
    upload->Content = std::string(row.Size, 'z');
    // The upload must succeed even for the oversized files; the limit under test applies to
    // downloads only.
    ASSERT_EQ(upload->Execute(), TQaldoCommand::erCompleted);
    TBitmap picture;
    TOwned<TqdcDownload> download(row.Bitmap ? New<TqdcDownloadBitmap>(&c) : New<TqdcDownload>(&c));
    // The bitmap command gets a pointer to the local picture, which is declared before the command
    // and therefore outlives it.
    if (row.Bitmap) static_cast<TqdcDownloadBitmap*>(download.get())->Bitmap = &picture;
    download->FileName = "f.bin";
    EXPECT_EQ(RunOutcome(*download), row.Outcome);
    if (row.Outcome == "done") {
      EXPECT_EQ(download->Content.size(), row.Size);
    }
    // A completed round trip on the same connection: a STOP sent before the noop has reached the
    // server's log by the time the noop is answered. Without it the log could be read too early
    // and the STOP missed.
    TOwned<TqdcNoop> noop(New<TqdcNoop>(&c));
    ASSERT_EQ(noop->Execute(), TQaldoCommand::erCompleted);
    const std::vector<std::string> lines = server.ReceivedLines();
    // The line must carry this download's id and the limit of its kind, so a STOP for an earlier
    // case does not count.
    const bool stopped =
        std::find(lines.begin(), lines.end(),
                  "STOP " + std::to_string(download->Id) + " # File exceeds " +
                      std::to_string(download->LargestFile()) + " bytes") != lines.end();
    // Compared in both directions: a STOP that was not called for fails the case just as a missing
    // one does.
    EXPECT_EQ(stopped, row.Stopped);
  }
}

}  // namespace
