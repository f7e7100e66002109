// The diagnostic log: text lines buffered in memory and written in batches, enciphered, as
// entries of a ZIP archive that is kept near a size limit. Off until an owner gives it a
// file name and a password and enables it; every writer asks IsActive first.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"

class TZippedLog : public TObject {
  KEL_CLASS(TZippedLog, TObject)
 public:
  TZippedLog() = default;

  bool IsActive() const { return Enabled && SuspendCount == 0; }
  // Safe from any thread. Waits at most 1000 yields for the buffer and drops the line when
  // it stays busy, so that the socket thread never blocks on the log.
  void AddLine(const std::string& line);
  // Writes the buffered lines as one entry; nothing happens while inactive or without a
  // file name, and the lines stay buffered.
  void Flush();

  // Lines waiting for the next flush (a snapshot).
  std::vector<std::string> BufferedLines();

  std::string Password;
  std::string FileName;
  int32_t EntryCounter = 1;
  int32_t FlushThreshold = 100000;
  int32_t ArchiveLimit = 100000;
  std::atomic<bool> Enabled{false};
  std::atomic<int32_t> SuspendCount{0};
  // Held while a thread works on the buffer; a flush holds it only to take the batch.
  std::atomic<bool> Busy{false};
  std::atomic<bool> Flushing{false};

  // The text whose MD5 digest keys the cipher of the entries.
  std::string KeyText() const;

 private:
  bool AcquireBusy(bool giveUp);
  void ReleaseBusy() { Busy.store(false, std::memory_order_release); }
  void WriteEntry(const std::string& text);
  void TrimArchive();

  std::vector<std::string> Lines;
  // Length of Lines as one text, each line ended by CR LF.
  size_t LinesLength = 0;
};

// The enciphered form of one batch: Blowfish in ECB mode, every whole 8-byte block as is,
// then one final block with the 0 to 7 remaining bytes, zeros, and their count in its last
// byte. Key: the 16-byte MD5 digest of keyText.
std::string EncipherLogBatch(const std::string& text, const std::string& keyText);

class TLogManager : public TObject {
  KEL_CLASS(TLogManager, TObject)
 public:
  TZippedLog& Log() { return TheLog; }

 private:
  TZippedLog TheLog;
};

// The one log manager, nullptr outside the module's life.
TLogManager* LogManager();
// The one log; the module must have started.
TZippedLog& ZippedLog();

// Module start and end of Kel_Log.
void InitialiseKelLog();
void FinaliseKelLog();
