#include "kel_common/Kel_Log.h"

#include <nettle/blowfish.h>
#include <nettle/md5.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <ctime>

namespace {

// Fixed pieces around the password in the key text; the program never sets a password, so
// these only have to stay the same between the writer and whoever reads an archive.
constexpr const char* KeyPrefix = "qV7";
constexpr const char* KeySuffix = "m3K";

constexpr int BusyYields = 1000;

TLogManager* TheLogManager = nullptr;

// Frees a libzip source unless the archive took it over.
struct TZipSource {
  zip_source_t* Src = nullptr;
  ~TZipSource() {
    if (Src) zip_source_free(Src);
  }
};

}  // namespace

std::string EncipherLogBatch(const std::string& text, const std::string& keyText) {
  uint8_t key[MD5_DIGEST_SIZE];
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, keyText.size(), reinterpret_cast<const uint8_t*>(keyText.data()));
  md5_digest(&md5, sizeof key, key);

  blowfish_ctx bf;
  blowfish_set_key(&bf, sizeof key, key);

  size_t whole = text.size() / BLOWFISH_BLOCK_SIZE * BLOWFISH_BLOCK_SIZE;
  size_t rest = text.size() - whole;
  std::string out(whole + BLOWFISH_BLOCK_SIZE, '\0');
  std::copy(text.begin(), text.end(), out.begin());
  out.back() = static_cast<char>(rest);
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  blowfish_encrypt(&bf, out.size(), p, p);
  return out;
}

bool TZippedLog::AcquireBusy(bool giveUp) {
  for (int tries = 0;; ++tries) {
    if (!Busy.exchange(true, std::memory_order_acquire)) return true;
    if (giveUp && tries == BusyYields) return false;
    // A zero-length sleep gives the processor away, so a holder that was preempted inside
    // its few instructions gets to finish; a bare sched_yield may spin past it.
    timespec none{0, 0};
    nanosleep(&none, nullptr);
  }
}

void TZippedLog::AddLine(const std::string& line) {
  if (!AcquireBusy(true)) return;
  bool flush;
  try {
    Lines.push_back(line);
    LinesLength += line.size() + 2;
    flush = !Flushing && LinesLength > static_cast<size_t>(std::max(FlushThreshold, 0));
  } catch (...) {
    ReleaseBusy();
    throw;
  }
  ReleaseBusy();
  // The batch is written outside the buffer lock: the other thread keeps adding lines while
  // the archive is written instead of losing them after its yields.
  if (flush) Flush();
}

std::vector<std::string> TZippedLog::BufferedLines() {
  AcquireBusy(false);
  std::vector<std::string> copy = Lines;
  ReleaseBusy();
  return copy;
}

std::string TZippedLog::KeyText() const {
  std::string head = Password.substr(0, 6);
  std::reverse(head.begin(), head.end());
  return KeyPrefix + head + KeySuffix;
}

void TZippedLog::Flush() {
  if (!IsActive() || FileName.empty()) return;
  if (Flushing.exchange(true)) return;
  struct TClearFlushing {
    std::atomic<bool>& F;
    ~TClearFlushing() { F = false; }
  } clearFlushing{Flushing};

  std::vector<std::string> batch;
  AcquireBusy(false);
  batch.swap(Lines);
  LinesLength = 0;
  ReleaseBusy();
  if (batch.empty()) return;

  std::string text;
  size_t size = 0;
  for (auto& l : batch) size += l.size() + 2;
  text.reserve(size);
  for (auto& l : batch) {
    text += l;
    text += "\r\n";
  }

  // The first flush of a run discards the archive of an earlier run.
  if (EntryCounter == 1) {
    std::error_code ec;
    std::filesystem::remove(FileName, ec);
  }
  try {
    WriteEntry(text);
  } catch (...) {
    Enabled = false;
  }
  EntryCounter++;
  try {
    TrimArchive();
  } catch (...) {
    Enabled = false;
  }
}

void TZippedLog::WriteEntry(const std::string& text) {
  std::string data = EncipherLogBatch(text, KeyText());
  std::string name = "file" + std::to_string(EntryCounter) + ".txt";

  int err = 0;
  zip_t* za = zip_open(FileName.c_str(), ZIP_CREATE, &err);
  if (!za) throw std::runtime_error("cannot open log archive");
  bool ok = true;
  {
    TZipSource src;
    // The source frees its own copy of the data once the archive is written.
    void* copy = std::malloc(data.size());
    if (copy) {
      std::memcpy(copy, data.data(), data.size());
      src.Src = zip_source_buffer_create(copy, data.size(), 1, nullptr);
      if (!src.Src) std::free(copy);
    }
    ok = src.Src != nullptr;
    zip_int64_t index = -1;
    if (ok) {
      index = zip_file_add(za, name.c_str(), src.Src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
      ok = index >= 0;
      if (ok) src.Src = nullptr;
    }
    if (ok && !Password.empty())
      ok = zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE,
                                   Password.c_str()) == 0;
  }
  if (!ok) {
    zip_discard(za);
    throw std::runtime_error("cannot add log entry");
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    throw std::runtime_error("cannot write log archive");
  }
}

void TZippedLog::TrimArchive() {
  std::error_code ec;
  auto fileSize = std::filesystem::file_size(FileName, ec);
  if (ec || fileSize <= static_cast<uintmax_t>(std::max(ArchiveLimit, 0))) return;

  int err = 0;
  zip_t* za = zip_open(FileName.c_str(), 0, &err);
  if (!za) throw std::runtime_error("cannot open log archive");
  zip_int64_t count = zip_get_num_entries(za, 0);
  if (count > 1) {
    // Entries keep the order in which they were added: index 0 is the oldest.
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(za, 0, 0, &st);
    uintmax_t oldest = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    zip_delete(za, 0);
    if (fileSize - std::min(fileSize, oldest) > static_cast<uintmax_t>(ArchiveLimit) && count > 2)
      zip_delete(za, 1);
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    throw std::runtime_error("cannot write log archive");
  }
}

TLogManager* LogManager() { return TheLogManager; }

TZippedLog& ZippedLog() { return TheLogManager->Log(); }

void InitialiseKelLog() {
  if (!TheLogManager) TheLogManager = New<TLogManager>();
}

void FinaliseKelLog() { FreeAndNil(TheLogManager); }
