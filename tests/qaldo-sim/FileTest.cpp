// Upload and download through the file area.
#include "SimTestSupport.h"
#include "sim/Text.h"

namespace simtest {
namespace {

// Sends files to the server as base64 text between a header and a marker line, then downloads them
// to see what was stored. Upload writes raw lines because one command spans many of them, while
// Run sends the one-line commands. Failed and stopped uploads are checked by download too: the
// file must be missing afterwards.
class FileTest : public SimTest {
 protected:
  // Sends an upload as the client does: header line, base64 lines of 76 characters, marker
  // line, and the empty line that follows it.
  std::vector<std::string> Upload(int id, const std::string& name, const std::string& bytes) {
    Client->SendRaw("&4[" + std::to_string(id) + "]file upload " + name + " <<QALDOUPLOAD");
    std::string b64 = sim::Base64Encode(bytes);
    // 76 characters carry 57 bytes, so 300 bytes (400 characters) go out as five full lines and
    // one of 20; empty content sends no data line.
    for (size_t i = 0; i < b64.size(); i += 76) Client->SendRaw(b64.substr(i, 76));
    Client->SendRaw("QALDOUPLOAD");
    Client->SendRaw("");
    return Texts(Client->ReadReply(id));
  }
};

TEST_F(FileTest, AnUploadIsStoredByteIdenticalAndDownloadsBackIn347Chunks) {
  std::string bytes;
  for (int i = 0; i < 300; ++i)
    bytes += static_cast<char>((i * 7) & 0xFF);  // every byte value class, CR and LF too
  EXPECT_EQ(Upload(2, "tag\\HOME-LBXD-kitchen.bmp", bytes), (std::vector<std::string>{"200 OK"}));

  auto reply =
      Run("file download TAG\\home-lbxd-KITCHEN.bmp");  // names compare without regard to case
  ASSERT_GE(reply.size(), 3u);
  EXPECT_EQ(reply.front(), "345-Download of tag\\HOME-LBXD-kitchen.bmp follows");
  EXPECT_EQ(reply.back(), "346 Download complete");
  // 300 bytes at 57 to a line give (300 + 56) / 57 = 6 data lines; the opening and closing lines
  // make it 8.
  ASSERT_EQ(reply.size(), 2 + (bytes.size() + 56) / 57);
  // Stops before the last data line, which holds only 15 bytes or 20 characters; the 4 is the
  // "347-" in front.
  for (size_t i = 1; i + 2 < reply.size(); ++i) EXPECT_EQ(reply[i].size(), 4u + 76u) << reply[i];
  EXPECT_EQ(sim::Base64Decode(JoinedData(reply, 347)), bytes);
}

TEST_F(FileTest, EmptyUploadsMissingFilesAndBrokenDataAreHandled) {
  EXPECT_EQ(Upload(2, "tag\\empty.txt", ""), (std::vector<std::string>{"200 OK"}));
  RunTable({{"file download tag\\empty.txt",
             {"345-Download of tag\\empty.txt follows", "346 Download complete"}},
            {"file download tag\\nothing.txt",
             {"408 Operation failed: The system cannot find the file specified"}},
            {"file upload tag\\x.txt", {"400 Syntax Error: file upload <name> <<<marker>"}}});
  Client->SendRaw("&4[20]file upload tag\\bad.txt <<QALDOUPLOAD");
  Client->SendRaw("not*base64!");
  Client->SendRaw("QALDOUPLOAD");
  EXPECT_EQ(Texts(Client->ReadReply(20)),
            (std::vector<std::string>{"408 Operation failed: upload data is not valid base64"}));
  EXPECT_EQ(Run("file download tag\\bad.txt"),
            (std::vector<std::string>{
                "408 Operation failed: The system cannot find the file specified"}));
}

TEST_F(FileTest, AStoppedUploadStoresNothingAndLaterLinesAreCommandsAgain) {
  Client->SendRaw("&4[20]file upload tag\\half.txt <<QALDOUPLOAD");
  // Valid base64 for ABC, so the missing file below is due to the STOP and not to bad data.
  Client->SendRaw("QUJD");
  Client->SendRaw("STOP 20 # Exceeded timeout of 10003ms");
  // Gets its answer only if the server has left the upload without having seen the marker line.
  EXPECT_EQ(Run("file download tag\\half.txt"),
            (std::vector<std::string>{
                "408 Operation failed: The system cannot find the file specified"}));
  EXPECT_TRUE(Client->Others.empty());
}

}  // namespace
}  // namespace simtest
