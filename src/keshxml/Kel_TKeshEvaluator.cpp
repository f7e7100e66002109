/*
 * Finds an element by walking scanned tokens from Root, where identifiers become property calls
 * and bracketed integers become qualified elements, each step asking the element reached by the
 * one before. Every element reached is handed to Observer, whose handlers all end in Invalidate.
 * That only clears FValid and calls OnInvalidate; the owner has to call Evaluate again, which
 * starts by dropping the former watches. The scanner is borrowed from a shared cache and fetched
 * again when the text or the cache's generation changes.
 */
#include "keshxml/Kel_TKeshEvaluator.h"

#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "keshxml/Kel_TKeshExpressionScanner.h"
#include "kel_common/Kel_Strings.h"

namespace {

// Chooses which support check an identifier must pass and whether SELF is special; the lookup
// itself is PropertyCall in both modes.
enum class TCallMode { Property, Collection };

// One walk over the tokens: a cursor and the element reached so far.
class TWalk {
 public:
  // Result starts at the root without Become, so the root is not watched merely for being the
  // start.
  TWalk(TKeshExpressionScanner* scanner, TKeshElement* root,
        TKeshElementStateSubscriberList* observer)
      : Scanner(scanner), Root(root), Result(root), Observer(observer) {}

  // For OpenBracket, Number, CloseBracket, PropertyCall, Identifier, End, the qualifier moves
  // Cursor from 0 to 3, the call to 4 and the name to 5, where End is found. A null root gives
  // null without an error.
  TKeshElement* Run() {
    if (Kind() == TKeshTokenKind::Identifier) {
      Chain(TCallMode::Property);
    } else if (Kind() == TKeshTokenKind::OpenBracket) {
      Qualifier();
      if (Result && Kind() == TKeshTokenKind::PropertyCall) {
        ++Cursor;
        Chain(TCallMode::Property);
      }
    }
    // Leftover tokens are an error only when an element was reached; a walk that ended in nothing
    // leaves the rest unread.
    if (Result && Kind() != TKeshTokenKind::End) Fail("End of expression expected");
    return Result;
  }

 private:
  const TKeshToken& Token() const { return Scanner->Token(Cursor); }
  TKeshTokenKind Kind() const { return Token().Kind; }

  // The location is that of the token under Cursor, so a check has to fail before the cursor moves
  // on.
  [[noreturn]] void Fail(const std::string& message) const {
    throw EKeshTokeniserError(message + "\r\nLocation: " + std::to_string(Token().Location));
  }

  void Become(TKeshElement* element) {
    Result = element;
    Observer->AddObserved(element);
  }

  // A step that reaches nothing ends the walk quietly.
  void Chain(TCallMode mode) {
    if (!Result) return;
    if (Kind() != TKeshTokenKind::Identifier) Fail("Identifier expected");
    Identifier(mode);
    // The recursive call reads the chain to its end, so the test after it can succeed only when
    // this one did not.
    if (Result && Kind() == TKeshTokenKind::PropertyCall) {
      ++Cursor;
      Chain(TCallMode::Property);
    }
    if (Result && Kind() == TKeshTokenKind::CollectionPropertyCall) {
      ++Cursor;
      Chain(TCallMode::Collection);
    }
  }

  void Identifier(TCallMode mode) {
    std::string name(Token().GetName());
    if (mode == TCallMode::Property) {
      // Returns to the root from anywhere in the chain and needs no support check.
      if (SameText(name, "SELF")) {
        Become(Root);
      } else {
        if (!Result->SupportsPropertyCalls()) Fail("Element does not support property calls");
        Become(Result->PropertyCall(name));
      }
    } else {
      if (!Result->SupportsCollectionPropertyCalls())
        Fail("Element does not support collection property calls");
      Become(Result->PropertyCall(name));
    }
    ++Cursor;
    if (Kind() == TKeshTokenKind::OpenBracket) Qualifier();
  }

  // Entered with Cursor on the opening bracket and left just behind the closing one; with no
  // element it returns without reading anything.
  void Qualifier() {
    if (!Result) return;
    ++Cursor;
    if (Kind() != TKeshTokenKind::Number) Fail("Integer value expected");
    if (!Result->SupportsQualifier()) Fail("Element does not support accessing via a qualifier");
    TIntegerQualifier qualifier(Token().Value);
    Become(Result->QualifiedElement(&qualifier));
    ++Cursor;
    if (Kind() != TKeshTokenKind::CloseBracket) Fail("Closing brace \"]\" expected");
    ++Cursor;
  }

  TKeshExpressionScanner* Scanner;
  TKeshElement* Root;
  TKeshElement* Result;
  TKeshElementStateSubscriberList* Observer;
  int Cursor = 0;
};

}  // namespace

TKeshEvaluator::TKeshEvaluator() {
  auto invalidate = [this](TSubscriber*, TObject*, TMessageResult*, TClass) { Invalidate(); };
  Observer = New<TKeshElementStateSubscriberList>(nullptr, invalidate, true);
  // A changed message reaches the general and the changed handler: the owner hears twice.
  Observer->OnChanged = invalidate;
  Observer->OnDestroyed = invalidate;
}

TKeshEvaluator::~TKeshEvaluator() = default;

void TKeshEvaluator::BeforeDestruction() {
  // The handlers capture this object, so the observer goes first.
  FreeAndNil(Observer);
  TObject::BeforeDestruction();
}

void TKeshEvaluator::SetRoot(TKeshElement* root) {
  if (root == Root) return;
  Root = root;
  Invalidate();
}

void TKeshEvaluator::SetExpression(const std::string& text) {
  if (text == Expression) return;
  FValid = false;
  Expression = text;
  // The borrowed scanner belongs to the former text; null makes Evaluate fetch another.
  Scanner = nullptr;
}

bool TKeshEvaluator::IsObserved(TKeshElement* element) const {
  return Observer->Subscriptions()->IsObserved(element);
}

TKeshElement* TKeshEvaluator::Evaluate() {
  FValid = true;
  Observer->ClearObserved();
  // An empty text names the root itself, which is then not watched.
  if (Expression.empty()) return Root;
  // Held for the walk: the scanner belongs to the cache.
  TKeshExpressionScannerCacheRef cache;
  if (!Scanner || ScannerGeneration != TKeshExpressionScannerCache::Generation()) {
    Scanner = cache->ScannerFor(Expression);
    ScannerGeneration = TKeshExpressionScannerCache::Generation();
    KEL_ASSERT(Scanner, "Cache failed to return an ExpressionScanner object");
  }
  TKeshElement* result = TWalk(Scanner, Root, Observer).Run();
  // A change reported during the walk may have cleared the flag; the finished result counts as
  // valid.
  FValid = true;
  return result;
}

void TKeshEvaluator::Invalidate() {
  FValid = false;
  if (OnInvalidate) OnInvalidate(this);
}
