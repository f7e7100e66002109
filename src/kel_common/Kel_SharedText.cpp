#include "kel_common/Kel_SharedText.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_set>

const std::string TSharedText::EmptyText;

namespace {

struct TTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Objects are made on more than one thread (the gateway's worker too), so the set is locked.
// It is never freed: objects freed during the program's exit may still read their texts.
struct TKeptTexts {
  std::mutex Lock;
  std::unordered_set<std::string, TTextHash, std::equal_to<>> Texts;
};

TKeptTexts& KeptTexts() {
  static TKeptTexts* texts = new TKeptTexts;
  return *texts;
}

// The kept copy of a text that is not empty. Objects of one class set the same few texts one
// after the other: each thread remembers the texts it kept last, and finds them again
// without the lock.
const std::string* KeptCopy(std::string_view text) {
  constexpr size_t Remembered = 64;
  thread_local std::array<const std::string*, Remembered> recent{};
  const std::string*& slot = recent[TTextHash{}(text) % Remembered];
  if (slot && *slot == text) return slot;
  TKeptTexts& kept = KeptTexts();
  std::lock_guard<std::mutex> lock(kept.Lock);
  auto found = kept.Texts.find(text);
  if (found == kept.Texts.end()) found = kept.Texts.emplace(text).first;
  slot = &*found;
  return slot;
}

}  // namespace

const std::string* TSharedText::Keep(std::string_view text) {
  if (text.empty()) return &EmptyText;
  // Most texts are string literals of the code, given from the same address each time: each
  // thread remembers where it met the texts it kept last, and finds such a text again
  // without hashing it. The text is still compared, as another text may come from there.
  // The places are many, so that the literals that making one object names seldom share one.
  struct TMet {
    const char* At = nullptr;
    const std::string* Kept = nullptr;
  };
  constexpr size_t Places = 256;
  thread_local std::array<TMet, Places> met{};
  TMet& metHere = met[reinterpret_cast<uintptr_t>(text.data()) % Places];
  if (metHere.At != text.data() || *metHere.Kept != text) metHere = {text.data(), KeptCopy(text)};
  return metHere.Kept;
}
