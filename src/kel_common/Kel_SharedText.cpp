#include "kel_common/Kel_SharedText.h"

#include <array>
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

}  // namespace

const std::string* TSharedText::Keep(std::string_view text) {
  if (text.empty()) return &EmptyText;
  // Objects of one class set the same few texts one after the other: each thread remembers
  // the texts it kept last, and finds them again without the lock.
  constexpr size_t Remembered = 64;
  thread_local std::array<const std::string*, Remembered> recent{};
  const size_t hash = TTextHash{}(text);
  const std::string*& slot = recent[hash % Remembered];
  if (slot && *slot == text) return slot;
  TKeptTexts& kept = KeptTexts();
  std::lock_guard<std::mutex> lock(kept.Lock);
  auto found = kept.Texts.find(text);
  if (found == kept.Texts.end()) found = kept.Texts.emplace(text).first;
  slot = &*found;
  return slot;
}
