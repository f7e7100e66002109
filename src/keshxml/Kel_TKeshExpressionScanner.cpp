/*
 * Turns an expression text into a table of tokens by recursive descent and caches finished
 * scanners by text. The parse routines mark the top slot of the table, and Push opens the next
 * one. The end of the text is raised as an exception wherever reading stands and is caught in
 * Scan, so the routines can read the current character without testing for the end. The cache
 * counts its users and is freed with the last; clearing it raises a generation number.
 */
#include "keshxml/Kel_TKeshExpressionScanner.h"

#include <algorithm>

#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_TBaseObject.h"
#include "platform/Environment.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

}  // namespace

// --- scanner

TKeshExpressionScanner::TKeshExpressionScanner(std::string text) : Text(std::move(text)) {}

void TKeshExpressionScanner::Mark(TKeshTokenKind kind) {
  TKeshToken& token = Top();
  token.Kind = kind;
  token.Location = static_cast<uint8_t>(std::min<size_t>(Pos + 1, 255));
}

// Past the last character the token being read counts as complete and the table ends.
void TKeshExpressionScanner::Advance() {
  ++Pos;
  if (AtEnd()) EndOfText();
}

// Counting up completes the token being read. In "a" the identifier stays in slot 0 and End goes
// into slot 1 with location 2.
void TKeshExpressionScanner::EndOfText() {
  ++SP;
  Mark(TKeshTokenKind::End);
  throw EKeshScannerEndOfExpressionError();
}

void TKeshExpressionScanner::SkipBlanks() {
  while (Current() == ' ') Advance();
}

void TKeshExpressionScanner::Push() {
  if (SP >= MaxStack) throw EKeshScannerError("Scanner stack overflow.");
  ++SP;
  // The new slot reads End until a token is marked in it, so a scan that stops here, as at the b
  // of "a b", already has a closed table.
  Mark(TKeshTokenKind::End);
  Top().ClearName();
  SkipBlanks();
}

void TKeshExpressionScanner::RequireLetter() {
  if (!IsLetter(Current())) throw EKeshScannerError("Identifier Expected.");
}

void TKeshExpressionScanner::Scan() {
  SP = 0;
  Pos = 0;
  Tokens[0] = TKeshToken();
  Mark(TKeshTokenKind::End);
  // Current would read past an empty text, so this return must stay ahead of the parsing.
  if (Text.empty()) return;
  try {
    SkipBlanks();
    // A text that starts with anything else, such as "12", raises no error and leaves a lone End.
    if (IsLetter(Current()) || Current() == '[') ParseExpression();
  } catch (const EKeshScannerEndOfExpressionError&) {}
}

void TKeshExpressionScanner::ParseExpression() {
  if (Current() == '[') {
    ParseQualifier();
    if (Current() != '.') return;
    Mark(TKeshTokenKind::PropertyCall);
    Push();
    Advance();
    RequireLetter();
  }
  ParseChain();
}

void TKeshExpressionScanner::ParseChain() {
  ParseStep();
  for (;;) {
    TKeshTokenKind kind;
    if (Current() == '.') {
      kind = TKeshTokenKind::PropertyCall;
    } else if (Current() == '-') {
      Advance();
      if (Current() != '>') throw EKeshScannerError("Unkown Operator \"-\" (Did you mean \"->\"?");
      kind = TKeshTokenKind::CollectionPropertyCall;
    } else {
      return;
    }
    // Marked after the minus sign has been passed, so in "a->b" the operator is in slot 1 with
    // location 3, that of the ">".
    Mark(kind);
    Advance();
    Push();
    RequireLetter();
    ParseStep();
  }
}

void TKeshExpressionScanner::ParseStep() {
  ParseIdentifier();
  if (Current() == '[') ParseQualifier();
}

void TKeshExpressionScanner::ParseIdentifier() {
  Mark(TKeshTokenKind::Identifier);
  TKeshToken& token = Top();
  token.ClearName();
  token.AppendName(Current());
  for (;;) {
    Advance();
    if (!IsIdentifierChar(Current())) break;
    token.AppendName(Current());
  }
  Push();
}

// Fills three slots: "[2]" gives OpenBracket, Number with value 2 and CloseBracket, followed by
// End.
void TKeshExpressionScanner::ParseQualifier() {
  Mark(TKeshTokenKind::OpenBracket);
  Advance();
  Push();
  if (!IsDigit(Current())) throw EKeshScannerError("Integer Number Expected.");
  ParseNumber();
  if (Current() != ']') throw EKeshScannerError("Closing bracket expected \"]\".");
  Mark(TKeshTokenKind::CloseBracket);
  Advance();
  Push();
}

void TKeshExpressionScanner::ParseNumber() {
  Mark(TKeshTokenKind::Number);
  TKeshToken& token = Top();
  token.ClearName();
  std::string digits(1, Current());
  token.AppendName(Current());
  // The value is taken when the digits end, also when the text ends with them.
  bool textEnded = false;
  for (;;) {
    // Steps by hand because Advance would throw at the end of the text before Value is set. "[12"
    // therefore still yields the number 12, and no missing bracket is reported.
    ++Pos;
    if (AtEnd()) {
      textEnded = true;
      break;
    }
    if (!IsDigit(Current())) break;
    digits += Current();
    token.AppendName(Current());
  }
  token.Value = StrToInt(digits);
  if (textEnded) EndOfText();
  Push();
}

// --- cache

bool TKeshTextLess::operator()(const std::string& a, const std::string& b) const {
  return CompareText(a, b) < 0;
}

namespace {

TKeshExpressionScannerCache* SharedScannerCache = nullptr;
int ScannerCacheUsers = 0;
// Kept outside the instance, so the number goes on rising when one cache is freed and another is
// made.
uint32_t CacheGeneration = 0;

}  // namespace

TKeshExpressionScannerCache* TKeshExpressionScannerCache::NewInstance() {
  if (!SharedScannerCache) {
    SharedScannerCache = new TKeshExpressionScannerCache;
    SharedScannerCache->AfterConstruction();
  }
  ++ScannerCacheUsers;
  return SharedScannerCache;
}

void TKeshExpressionScannerCache::FreeInstance() {
  if (this != SharedScannerCache || ScannerCacheUsers <= 0) return;
  if (--ScannerCacheUsers > 0) return;
  // Cleared before the object goes, so SharedInstance cannot hand out a cache that is being
  // destroyed.
  SharedScannerCache = nullptr;
  FreeObject(this);
}

TKeshExpressionScannerCache* TKeshExpressionScannerCache::SharedInstance() {
  return SharedScannerCache;
}
int TKeshExpressionScannerCache::ReferenceCount() { return ScannerCacheUsers; }
uint32_t TKeshExpressionScannerCache::Generation() { return CacheGeneration; }

TKeshExpressionScanner* TKeshExpressionScannerCache::ScannerFor(const std::string& text) {
  // The lookup ignores case: "Name" and "NAME" share one scanner, which keeps the spelling that
  // came first.
  auto found = Scanners.find(text);
  if (found != Scanners.end()) return found->second.get();
  // Scanned before it is cached: a text that fails keeps failing instead of leaving the
  // tokens read up to the error behind for later evaluations.
  TOwned<TKeshExpressionScanner> scanner = MakeOwned<TKeshExpressionScanner>(text);
  scanner->Scan();
  TKeshExpressionScanner* result = scanner.get();
  // The lookup found nothing under this text, so Add keeps the scanner and the pointer returned
  // stays valid until the cache is cleared.
  Add(scanner.release());
  return result;
}

void TKeshExpressionScannerCache::Add(TKeshExpressionScanner* scanner) {
  if (!scanner) return;
  TOwned<TKeshExpressionScanner> owned(scanner);
  // When the text is already present, try_emplace leaves its argument alone, and the new scanner
  // is freed as owned goes out of scope.
  Scanners.try_emplace(scanner->GetText(), std::move(owned));
}

void TKeshExpressionScannerCache::Clear() {
  ++CacheGeneration;
  Scanners.clear();
}

void TKeshExpressionScannerCache::BeforeDestruction() {
  Clear();
  TObject::BeforeDestruction();
}

namespace {

TKeshExpressionScannerCache* ModuleReference = nullptr;

}  // namespace

void InitialiseKeshExpressions() {
  if (!ModuleReference) ModuleReference = TKeshExpressionScannerCache::NewInstance();
}

void FinaliseKeshExpressions() {
  if (!ModuleReference) return;
  TKeshExpressionScannerCache* cache = ModuleReference;
  ModuleReference = nullptr;
  cache->FreeInstance();
  // The shared pointer is tested instead of the local one, whose object is gone if the module held
  // the last reference.
  if (!SharedScannerCache) return;
  if (plat::DebuggerPresent())
    ShowDebugMessageBox("Error",
                        "Dangling reference count for TKeshExpressionScannerCache class (" +
                            std::to_string(ScannerCacheUsers) + ")");
}
