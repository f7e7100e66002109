// The expression language's scanner, and the process-wide cache that scans each distinct
// text once.
//
//   expression: empty | chain | qualifier [ "." chain ]
//   chain:      step { ("." | "->") step }
//   step:       identifier [ qualifier ]
//   qualifier:  "[" digits "]"
//
// Blanks may stand between tokens. Scanning stops at the first character after a complete
// step that is neither a full stop nor a minus sign; the rest of the text is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "keshxml/Kel_TKeshElement.h"

KEL_EXCEPTION(EKeshScannerError, EKeshExpressionError)
// Stops the scan at the end of the text; never leaves the scanner.
KEL_EXCEPTION(EKeshScannerEndOfExpressionError, EKeshScannerError)
KEL_EXCEPTION(EKeshTokeniserError, EKeshExpressionError)

enum class TKeshTokenKind : uint8_t {
  End,
  Number,
  OpenBracket,
  CloseBracket,
  PropertyCall,
  CollectionPropertyCall,
  Identifier
};

struct TKeshToken {
  static constexpr int MaxNameLength = 50;

  TKeshTokenKind Kind = TKeshTokenKind::End;
  int32_t Value = 0;
  // The token's character position in the text, from 1 (255 for anything further).
  uint8_t Location = 0;

  std::string_view GetName() const { return {Name.data(), NameLength}; }
  void ClearName() { NameLength = 0; }
  // Characters beyond the first 50 are dropped.
  void AppendName(char c) {
    if (NameLength < MaxNameLength) Name[NameLength++] = c;
  }

 private:
  std::array<char, MaxNameLength> Name{};
  uint8_t NameLength = 0;
};

class TKeshExpressionScanner : public TObject {
  KEL_CLASS(TKeshExpressionScanner, TObject)
 public:
  // At most this many pushes; the table has room for the End mark that reaching the end
  // of the text right after the last push adds.
  static constexpr int MaxStack = 100;
  static constexpr int TableSize = MaxStack + 2;

  explicit TKeshExpressionScanner(std::string text = {});

  const std::string& GetText() const { return Text; }
  // Number of tokens completed; the table holds End at this position.
  int GetStackPointer() const { return SP; }
  const TKeshToken& Token(int index) const { return Tokens.at(static_cast<size_t>(index)); }

  // Scanning errors (EKeshScannerError, EConvertError for a number beyond 32 bits) pass on.
  void Scan();

 private:
  bool AtEnd() const { return Pos >= Text.size(); }
  char Current() const { return Text[Pos]; }
  TKeshToken& Top() { return Tokens[static_cast<size_t>(SP)]; }
  void Mark(TKeshTokenKind kind);
  void Advance();
  [[noreturn]] void EndOfText();
  void SkipBlanks();
  void Push();
  void RequireLetter();

  void ParseExpression();
  void ParseChain();
  void ParseStep();
  void ParseIdentifier();
  void ParseQualifier();
  void ParseNumber();

  std::string Text;
  std::array<TKeshToken, TableSize> Tokens{};
  int SP = 0;
  size_t Pos = 0;
};

// Texts compared without regard to the case of a to z.
struct TKeshTextLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class TKeshExpressionScannerCache : public TObject {
  KEL_CLASS(TKeshExpressionScannerCache, TObject)
 public:
  // Every user takes a reference and gives it back; the first makes the instance and the
  // last frees it with every cached scanner.
  static TKeshExpressionScannerCache* NewInstance();
  void FreeInstance();
  static TKeshExpressionScannerCache* SharedInstance();
  static int ReferenceCount();
  // Changes whenever cached scanners are freed, so that their borrowers fetch them again.
  static uint32_t Generation();

  // The cached scanner for the text (any letter case), scanned once. A text that fails to
  // scan is not kept: every later request raises the same error.
  TKeshExpressionScanner* ScannerFor(const std::string& text);
  // Enters a scanner under its text; the cache owns it. A scanner already cached under the
  // text stays, and the new one is freed.
  void Add(TKeshExpressionScanner* scanner);
  void Clear();
  int Count() const { return static_cast<int>(Scanners.size()); }

 protected:
  void BeforeDestruction() override;

 private:
  TKeshExpressionScannerCache() = default;
  friend void FinaliseKeshExpressions();

  std::map<std::string, TOwned<TKeshExpressionScanner>, TKeshTextLess> Scanners;
};

// A cache reference for one scope.
class TKeshExpressionScannerCacheRef {
 public:
  TKeshExpressionScannerCacheRef() : Cache(TKeshExpressionScannerCache::NewInstance()) {}
  ~TKeshExpressionScannerCacheRef() { Cache->FreeInstance(); }
  TKeshExpressionScannerCacheRef(const TKeshExpressionScannerCacheRef&) = delete;
  TKeshExpressionScannerCacheRef& operator=(const TKeshExpressionScannerCacheRef&) = delete;
  TKeshExpressionScannerCache* operator->() const { return Cache; }
  TKeshExpressionScannerCache* Get() const { return Cache; }

 private:
  TKeshExpressionScannerCache* Cache;
};

// The module holds one cache reference from start to end, so that scanners outlive every
// evaluator; the end reports references still held when a debugger is attached.
void InitialiseKeshExpressions();
void FinaliseKeshExpressions();
