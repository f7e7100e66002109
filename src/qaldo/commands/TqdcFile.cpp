#include "qaldo/commands/TqdcFile.h"

#include <algorithm>

#include "kel_common/Kel_Base64.h"
#include "kel_common/Kel_CharClass.h"
#include "platform/Messages.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/commands/QaldoReplyRules.h"

std::string EncodeUploadLines(const std::string& bytes) {
  std::string lines;
  for (size_t i = 0; i < bytes.size(); i += TqdcUpload::BytesPerLine)
    lines += Base64Encode(std::string_view(bytes).substr(i, TqdcUpload::BytesPerLine)) + "\r\n";
  return lines;
}

// --- upload ---

std::string TqdcUpload::EncodeData() { return EncodeUploadLines(Content); }

void TqdcUpload::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText =
      "file upload " + FileName + " <<QALDOUPLOAD\r\n" + EncodeData() + "\r\nQALDOUPLOAD\r\n";
  // A millisecond more for every character to send.
  TimeOut = BaseTimeOut + static_cast<uint32_t>(kel::CharCount(Content));
}

void TqdcUpload::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  if (ReplyBeginsWith(line, "200 OK")) SetCompleted(true);
  if (ReplyContainsAll(line, {"408", "Operation failed"}))
    Fail(EQaldoUploadFailed("Qaldo File Upload Failed"));
}

// --- download ---

void TqdcDownload::BuildCommandText() {
  inherited::BuildCommandText();
  CommandText = "file download " + FileName;
  TimeOut = DownloadTimeOut;
}

void TqdcDownload::HandleResponseLine(const std::string& line, const TCommandResponse& response) {
  inherited::HandleResponseLine(line, response);
  RestartTimeOutClock();
  switch (response.Code) {
    case 345:
      Chunks.clear();
      ChunkCharacters = 0;
      Content.clear();
      Collecting = true;
      break;
    case 347:
      if (Collecting) {
        // Four base64 characters carry three bytes, less the padding at the end.
        ChunkCharacters += response.Message.size();
        if (ChunkCharacters > (LargestFile() + 2) / 3 * 4) {
          Collecting = false;
          Chunks.clear();
          SendStop("File exceeds " + std::to_string(LargestFile()) + " bytes");
          FailTooLarge();
          break;
        }
        Chunks.push_back(response.Message);
        plat::ProcessMessagesWhileWaiting(WaitName());
      }
      break;
    case 346: {
      Collecting = false;
      std::string data;
      data.reserve(ChunkCharacters);
      for (const std::string& chunk : Chunks) data += chunk;
      Chunks.clear();
      const size_t padding = data.size() - std::min(data.size(), data.find_last_not_of('=') + 1);
      if (data.size() / 4 * 3 - std::min(data.size() / 4 * 3, padding) > LargestFile()) {
        FailTooLarge();
        break;
      }
      DecodeData(data);
      SetCompleted(true);
      break;
    }
    case 408:
      if (ReplyContains(response.Message, "system cannot find the path specified") ||
          ReplyContains(response.Message, "system cannot find the file specified"))
        Fail(EQaldoFileNotFound());
      break;
    default: break;
  }
}

void TqdcDownload::DecodeData(const std::string& data) {
  try {
    Content = Base64Decode(data);
  } catch (const EConvertError&) {
    // A reply the client cannot read fails as one, not as a conversion deep in the caller.
    Content.clear();
    Fail(EQaldoSyntaxError("Syntax Error: the data of " + FileName + " is no base64 text"));
  }
}

void TqdcDownload::FailTooLarge() {
  Fail(EQaldoCommand("The file " + FileName + " is larger than " + std::to_string(LargestFile()) +
                     " bytes"));
}

// --- bitmaps ---

std::string TqdcUploadBitmap::EncodeData() {
  KEL_ASSERT(Bitmap, "No bitmap to upload");
  return EncodeUploadLines(Bitmap->SaveToBytes());
}

void TqdcDownloadBitmap::FailTooLarge() { Fail(EQaldoFileInvalidBitmap("Invalid Bitmap format")); }

void TqdcDownloadBitmap::DecodeData(const std::string& data) {
  if (!Bitmap) return;
  try {
    Bitmap->LoadFromBytes(Base64Decode(data));
  } catch (const EInvalidGraphic&) {
    Fail(EQaldoFileInvalidBitmap("Invalid Bitmap format"));
  } catch (const EConvertError&) {
    // Data that does not even decode is no bitmap either.
    Fail(EQaldoFileInvalidBitmap("Invalid Bitmap format"));
  } catch (const std::exception&) {
    // Any other failure while the picture is read leaves the bitmap with what it had.
  }
}
