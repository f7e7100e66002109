// Label graphics through the simulator's file area: a bitmap goes up as a BMP file and comes
// back into another bitmap with its size and pixels; a file that is no bitmap, and a missing
// one, fail without touching the bitmap.
#include "support/QaldoTestSupport.h"
#include "kel_common/Kel_Base64.h"
#include "kel_common/Kel_Picture.h"
#include "qaldo/commands/TqdcFile.h"
#include "UploadFill.h"

using namespace qtest;

namespace {

class BitmapCommandTest : public QaldoTest {};

// The returned function fills in a command's fields before it runs. It copies the name but only
// the pointer to the bitmap, so the bitmap must outlive the row that uses it.
std::function<void(TqdcUploadBitmap&)> UploadBitmap(std::string name, TBitmap* bitmap) {
  return [=](TqdcUploadBitmap& u) {
    u.FileName = name;
    u.Bitmap = bitmap;
  };
}

// The counterpart for downloads, under the same lifetime rule. The pointer may be null: one row
// below downloads without a bitmap and still expects "done".
std::function<void(TqdcDownloadBitmap&)> DownloadBitmap(std::string name, TBitmap* bitmap) {
  return [=](TqdcDownloadBitmap& d) {
    d.FileName = name;
    d.Bitmap = bitmap;
  };
}

bool SamePicture(const TBitmap& a, const TBitmap& b) {
  // Comparing the sizes first keeps the pixel loop inside both pictures. Two empty pictures of
  // equal size count as the same. The monochrome flag is not compared, so a test that cares must
  // check it separately.
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    for (int32_t x = 0; x < a.GetWidth(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

// A label graphic as the icon editor leaves it: 62 x 16, black on white.
TBitmap LabelGraphic() {
  TBitmap b(62, 16);
  b.SetMonochrome(true);
  // The diagonal starts again at the top every 16 columns: x = 15 is on row 15, x = 16 on row 0
  // and x = 61 on row 13. Neighbouring rows therefore differ, and a picture that came back flipped
  // or shifted would not compare equal.
  for (int32_t x = 0; x < 62; ++x) b.SetPixel(x, x % 16, rgbBlack);
  return b;
}

// The rows share one server and one set of bitmaps, so their order matters: a download fetches
// what an earlier row uploaded, and target carries its picture from one row into the next.
TEST_F(BitmapCommandTest, LabelGraphicsGoUpAndComeBack) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server);
  TBitmap graphic = LabelGraphic();
  // Far smaller than the label graphic that target holds by the time this comes down, so the
  // download has to change the size as well as the pixels.
  TBitmap colour(3, 2);
  colour.SetPixel(1, 1, {255, 0, 0});
  // Loading starts from an empty 62 x 16 picture; the file gives the size.
  TBitmap target(62, 16);
  // Handed to the downloads that must fail, then compared with a fresh 2 x 2 bitmap to show that
  // nothing was written to it.
  TBitmap untouched(2, 2);
  // Has no bytes to encode, so its upload is expected to put just an empty line between the two
  // markers.
  TBitmap empty;
  const std::string path = "tag\\HOME-LBXD-Pic2000.bmp";
  RunCases(
      server, c,
      {
          Row<TqdcUploadBitmap>("upload", UploadBitmap(path, &graphic),
                                "file upload " + path + " <<QALDOUPLOAD\r\n" +
                                    EncodeUploadLines(graphic.SaveToBytes()) +
                                    "\r\nQALDOUPLOAD\r\n",
                                "", "done", nullptr, 10000),
          Row<TqdcDownloadBitmap>("download", DownloadBitmap(path, &target),
                                  "file download " + path, "", "done",
                                  [&](TqdcDownloadBitmap& d) {
                                    EXPECT_TRUE(SamePicture(target, graphic));
                                    // Checked on its own because SamePicture looks at size and
                                    // pixels only; the flag has to come back through the file, as
                                    // target was created without setting it.
                                    EXPECT_TRUE(target.GetMonochrome());
                                    // The picture goes into the bitmap, and the command's text
                                    // content stays empty.
                                    EXPECT_EQ(d.Content, "");
                                  }),
          Row<TqdcUploadBitmap>("upload in colour", UploadBitmap("c.bmp", &colour),
                                "file upload c.bmp <<QALDOUPLOAD\r\n" +
                                    EncodeUploadLines(colour.SaveToBytes()) + "\r\nQALDOUPLOAD\r\n",
                                "", "done"),
          Row<TqdcDownloadBitmap>(
              "download in colour", DownloadBitmap("c.bmp", &target), "file download c.bmp", "",
              "done", [&](TqdcDownloadBitmap&) { EXPECT_TRUE(SamePicture(target, colour)); }),
          Row<TqdcDownloadBitmap>("download without a bitmap", DownloadBitmap(path, nullptr),
                                  "file download " + path, "", "done"),
          Row<TqdcUploadBitmap>("upload of an empty bitmap", UploadBitmap("e.bmp", &empty),
                                "file upload e.bmp <<QALDOUPLOAD\r\n\r\nQALDOUPLOAD\r\n", "",
                                "done"),
          Row<TqdcDownloadBitmap>("download of an empty file", DownloadBitmap("e.bmp", &target),
                                  "file download e.bmp", "", "done",
                                  [&](TqdcDownloadBitmap&) { EXPECT_TRUE(target.Empty()); }),
          Row<TqdcUpload>("a file that is no bitmap", Upload("text.bmp", "1,Bulb,bulb.bmp\r\n"),
                          "file upload text.bmp "
                          "<<QALDOUPLOAD\r\nMSxCdWxiLGJ1bGIuYm1wDQo=\r\n\r\nQALDOUPLOAD\r\n",
                          "", "done"),
          Row<TqdcDownloadBitmap>(
              "download of no bitmap", DownloadBitmap("text.bmp", &untouched),
              "file download text.bmp", "", "EQaldoFileInvalidBitmap: Invalid Bitmap format",
              [&](TqdcDownloadBitmap&) { EXPECT_TRUE(SamePicture(untouched, TBitmap(2, 2))); }),
          Row<TqdcDownloadBitmap>(
              "missing file", DownloadBitmap("tag\\HOME-LBXD-none.bmp", &untouched),
              "file download tag\\HOME-LBXD-none.bmp", "", "EQaldoFileNotFound: ",
              [&](TqdcDownloadBitmap&) { EXPECT_TRUE(SamePicture(untouched, TBitmap(2, 2))); }),
          Row<TqdcUploadBitmap>("upload refused", UploadBitmap("x.bmp", &empty),
                                "file upload x.bmp <<QALDOUPLOAD\r\n\r\nQALDOUPLOAD\r\n",
                                Answer("file upload", "408 Operation failed: disk full"),
                                "EQaldoUploadFailed: Qaldo File Upload Failed"),
      });
}

// Data lines that are no base64 at all are no bitmap either; any other file of such data fails
// as a reply the client cannot read, with nothing in its content.
TEST_F(BitmapCommandTest, UndecodableDataIsNoBitmap) {
  TScriptedPeer peer([](TScriptedPeer& p, const std::string& id, const std::string& text) {
    // Matches any file name, so the same broken data answers both downloads of this test.
    if (text.rfind("file download ", 0) != 0) return;
    p.Send("[" + id + "] 345-Download follows");
    // The asterisk is outside the base64 alphabet, so decoding fails before there are any bytes to
    // examine as a picture.
    p.Send("[" + id + "] 347-Qk0*");
    p.Send("[" + id + "] 346 Download complete");
  });
  TQaldoCommunicator& c = Communicator(peer.Port());
  ASSERT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  TBitmap bitmap(2, 2);
  TOwned<TqdcDownloadBitmap> download(New<TqdcDownloadBitmap>(&c));
  download->FileName = "bad.bmp";
  download->Bitmap = &bitmap;
  // The same error as for text.bmp in the test above, where the data decodes well but is no
  // picture: a bitmap download does not tell the two cases apart.
  EXPECT_EQ(RunOutcome(*download), "EQaldoFileInvalidBitmap: Invalid Bitmap format");
  EXPECT_TRUE(SamePicture(bitmap, TBitmap(2, 2)));

  // The plain download meets the same bytes but reports a syntax error that names the file.
  TOwned<TqdcDownload> text(New<TqdcDownload>(&c));
  text->FileName = "tag\\HOME-LBXD-index.txt";
  EXPECT_EQ(RunOutcome(*text),
            "EQaldoSyntaxError: Syntax Error: the data of tag\\HOME-LBXD-index.txt is no base64 "
            "text");
  EXPECT_EQ(text->Content, "");
}

// Only data that is no bitmap fails the download: any other failure while the picture is read
// (here, a change handler of the bitmap) is ignored.
TEST_F(BitmapCommandTest, AnotherFailureWhileReadingIsIgnored) {
  // Declared ahead of the peer, whose handler holds it by reference and so needs it for as long as
  // the peer may answer.
  const std::string data = Base64Encode(LabelGraphic().SaveToBytes());
  TScriptedPeer peer([&](TScriptedPeer& p, const std::string& id, const std::string& text) {
    if (text != "file download good.bmp") return;
    p.Send("[" + id + "] 345-Download follows");
    // The whole picture travels as a single data line, whereas uploads are split by
    // EncodeUploadLines.
    p.Send("[" + id + "] 347-" + data);
    p.Send("[" + id + "] 346 Download complete");
  });
  TQaldoCommunicator& c = Communicator(peer.Port());
  ASSERT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  TBitmap bitmap(2, 2);
  // Set only after the bitmap has been constructed, so that the handler first throws when the
  // download changes the picture.
  bitmap.OnChange = [](TObject*) { throw EInvalidOperation("handler failed"); };
  TOwned<TqdcDownloadBitmap> download(New<TqdcDownloadBitmap>(&c));
  download->FileName = "good.bmp";
  download->Bitmap = &bitmap;
  // The handler's exception does not reach the caller. The pixels are deliberately left out of the
  // check: this test promises nothing about the picture after such a failure.
  EXPECT_EQ(RunOutcome(*download), "done");
}

}  // namespace
