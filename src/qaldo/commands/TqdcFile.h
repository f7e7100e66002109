// File transfer with the server's file area: "file upload" sends the bytes as base64 lines
// after the command line, ended by a marker line; "file download" receives them as base64
// lines between a start line (345) and an end line (346). Label graphics travel as BMP files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel_common/Kel_Picture.h"
#include "qaldo/TQaldoCommand.h"

KEL_EXCEPTION(EQaldoUploadFailed, EQaldoCommandError)

class TqdcUpload : public TQaldoCoreCommand {
  KEL_CLASS(TqdcUpload, TQaldoCoreCommand)
 public:
  static constexpr uint32_t BaseTimeOut = 10000;
  // 57 bytes make one base64 line of 76 characters.
  static constexpr size_t BytesPerLine = 57;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string FileName;  // the path in the server's file area
  std::string Content;   // the bytes to upload
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
  // The base64 lines of what is uploaded, each ended by CR LF.
  virtual std::string EncodeData();
};

class TqdcDownload : public TQaldoCoreCommand {
  KEL_CLASS(TqdcDownload, TQaldoCoreCommand)
 public:
  static constexpr uint32_t DownloadTimeOut = 10000;
  // The largest text file the program keeps on the server (a project's graphic index).
  static constexpr size_t LargestTextFile = 1 << 20;
  using TQaldoCoreCommand::TQaldoCoreCommand;
  std::string FileName;
  std::string Content;  // the bytes received
  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
  // Takes the joined base64 text and stores what it decodes to.
  virtual void DecodeData(const std::string& data);
  // The largest file of the kind in bytes: a server that sends more is stopped, and the
  // download fails with FailTooLarge.
  virtual size_t LargestFile() const { return LargestTextFile; }
  virtual void FailTooLarge();

 protected:
  std::vector<std::string> Chunks;
  size_t ChunkCharacters = 0;
  bool Collecting = false;
};

// Uploads a bitmap as a BMP file. Content stays empty, so the time-out is the base one.
class TqdcUploadBitmap : public TqdcUpload {
  KEL_CLASS(TqdcUploadBitmap, TqdcUpload)
 public:
  using TqdcUpload::TqdcUpload;
  TBitmap* Bitmap = nullptr;  // not owned
  std::string EncodeData() override;
};

// Downloads a BMP file into a bitmap, which takes the file's size and pixels; without a
// bitmap the data is dropped. Data that is no bitmap fails with EQaldoFileInvalidBitmap and
// leaves the bitmap as it was.
class TqdcDownloadBitmap : public TqdcDownload {
  KEL_CLASS(TqdcDownloadBitmap, TqdcDownload)
 public:
  // A label graphic is 62 x 16 pixels: a few kilobytes in any pixel format.
  static constexpr size_t LargestBitmapFile = 1 << 16;
  using TqdcDownload::TqdcDownload;
  TBitmap* Bitmap = nullptr;  // not owned
  void DecodeData(const std::string& data) override;
  size_t LargestFile() const override { return LargestBitmapFile; }
  // No label graphic is that large: EQaldoFileInvalidBitmap.
  void FailTooLarge() override;
};

// Encodes bytes as the upload sends them: base64 lines of 57 bytes each, every line ended
// by CR LF; nothing at all for no bytes.
std::string EncodeUploadLines(const std::string& bytes);
