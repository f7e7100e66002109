/*
 * Covers the path from expression text to the element it names. The scanner turns text into a
 * token list, a shared cache keeps one list per text, and the evaluator walks the tokens from a
 * root object. While walking, the evaluator subscribes to the elements it passes, so a later
 * change on the path makes its result invalid. Scanner tests compare tokens as a readable string;
 * evaluator tests use the unit with devices A, B and C and count invalidations.
 */
#include <gtest/gtest.h>

#include "BindingFixtures.h"
#include "keshxml/Kel_TKeshEvaluator.h"
#include "keshxml/Kel_TKeshExpressionScanner.h"

namespace {

// The names are indexed by the numeric value of the token kind, so their order must match the
// enumeration. The stack pointer is the index of the last token, not a count, hence the inclusive
// loop: "A." ends with pointer 2 and gives "Id:A . End".
std::string Kinds(const TKeshExpressionScanner& s) {
  static const char* names[] = {"End", "Number", "[", "]", ".", "->", "Id"};
  std::string text;
  for (int i = 0; i <= s.GetStackPointer(); ++i) {
    const TKeshToken& t = s.Token(i);
    if (!text.empty()) text += ' ';
    text += names[static_cast<int>(t.Kind)];
    if (t.Kind == TKeshTokenKind::Identifier) text += ":" + std::string(t.GetName());
    if (t.Kind == TKeshTokenKind::Number) text += ":" + std::to_string(t.Value);
  }
  return text;
}

std::string Scanned(const std::string& text) {
  TKeshExpressionScanner s(text);
  s.Scan();
  return Kinds(s);
}

// A chain of n identifiers has n - 1 dots, so it yields 2n - 1 tokens before the end mark.
std::string ChainOf(int identifiers) {
  std::string text = "A";
  for (int i = 1; i < identifiers; ++i) text += ".A";
  return text;
}

// An evaluator on the fixture's unit.
struct TEvalFixture : TUnitFixture {
  TOwned<TKeshEvaluator> Eval = MakeOwned<TKeshEvaluator>();
  int Invalidations = 0;
  // Setting the first root can itself report an invalidation, so the counter is reset afterwards
  // and tests start from zero.
  TEvalFixture() {
    Eval->OnInvalidate = [this](TObject*) { ++Invalidations; };
    Eval->SetRoot(Unit.get());
    Invalidations = 0;
  }
  TKeshElement* Evaluate(const std::string& text) {
    Eval->SetExpression(text);
    return Eval->Evaluate();
  }
};

}  // namespace

TEST(ExpressionScanner, ReadsChainsQualifiersAndStopsAfterACompleteStep) {
  struct Case {
    std::string Text, Tokens;
  };
  // Text that cannot start a chain, such as "5" or "->X", gives just an end mark and no error.
  // Scanning also stops quietly after a complete step, so the second "Name" and the "+C" are
  // ignored. Blank text and a dash cut short each leave two end marks.
  for (const Case& c : std::vector<Case>{
           {"", "End"},
           {"  ", "End End"},
           {"5", "End"},
           {"->X", "End"},
           {"Devices[2].Name", "Id:Devices [ Number:2 ] . Id:Name End"},
           {" [ 2] .Name", "[ Number:2 ] . Id:Name End"},
           {"Mode->EnumValues", "Id:Mode -> Id:EnumValues End"},
           {"Name Name", "Id:Name End"},
           {"A.B+C", "Id:A . Id:B End"},
           // Cut short at the end of the text.
           {"A.", "Id:A . End"},
           {"A->", "Id:A -> End"},
           {"A-", "Id:A End End"},
       }) {
    EXPECT_EQ(Scanned(c.Text), c.Tokens) << c.Text;
  }
  // Only the first 50 characters of an identifier count.
  TKeshExpressionScanner s(std::string(60, 'x') + ".y");
  s.Scan();
  EXPECT_EQ(s.Token(0).GetName(), std::string(50, 'x'));
  // Token 1 is the dot, so the ten surplus characters were consumed with the identifier and did
  // not become a token of their own.
  EXPECT_EQ(s.Token(2).GetName(), "y");
}

TEST(ExpressionScanner, ErrorsCarryTheirExactTexts) {
  struct Case {
    std::string Text, Message;
  };
  for (const Case& c : std::vector<Case>{
           {"A.[1]", "Identifier Expected."},
           {"A->[1]", "Identifier Expected."},
           {"[1].2", "Identifier Expected."},
           {"A-B", "Unkown Operator \"-\" (Did you mean \"->\"?"},
           {"A[x]", "Integer Number Expected."},
           {"A[1x", "Closing bracket expected \"]\"."},
           {ChainOf(52), "Scanner stack overflow."},
       }) {
    TKeshExpressionScanner s(c.Text);
    EXPECT_EQ(RaisedMessage<EKeshScannerError>([&] { s.Scan(); }), c.Message) << c.Text;
  }
  // The number is one above the largest 32-bit signed integer, 2147483647. It fails in the
  // conversion, so the exception type differs from the syntax errors above.
  TKeshExpressionScanner big("A[2147483648]");
  EXPECT_EQ(RaisedMessage<EConvertError>([&] { big.Scan(); }),
            "'2147483648' is not a valid integer value");
}

TEST(ExpressionScanner, AHundredPushesFitWithTheFinalEndMark) {
  TKeshExpressionScanner s(ChainOf(51));
  s.Scan();
  // 51 identifiers and 50 dots fill indexes 0 to 100, and the end mark takes 101. One more step,
  // as in ChainOf(52) above, overflows.
  EXPECT_EQ(s.GetStackPointer(), 101);
  EXPECT_EQ(s.Token(100).Kind, TKeshTokenKind::Identifier);
  EXPECT_EQ(s.Token(101).Kind, TKeshTokenKind::End);
}

TEST(ExpressionScannerCache, ServesOneTokenListPerTextAndKeepsNoFailedScan) {
  TKeshExpressionScannerCacheRef cache;
  // The cache is shared, so entries left by other tests must go before the counts below mean
  // anything.
  cache->Clear();
  TKeshExpressionScanner* first = cache->ScannerFor("Devices[2].Name");
  // Lookup ignores case, so both spellings share one scanner and the count stays 1.
  EXPECT_EQ(cache->ScannerFor("DEVICES[2].name"), first);
  EXPECT_EQ(cache->Count(), 1);
  // The second attempt matters: had the failed scan been cached, it would return a partial token
  // list instead of raising again.
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_EQ(RaisedMessage<EKeshScannerError>([&] { cache->ScannerFor("A[x]"); }),
              "Integer Number Expected.");
  EXPECT_EQ(cache->Count(), 1);

  // The module's reference keeps the instance; the last reference frees it.
  int before = TKeshExpressionScannerCache::ReferenceCount();
  {
    TKeshExpressionScannerCacheRef second;
    EXPECT_EQ(second.Get(), cache.Get());
    EXPECT_EQ(TKeshExpressionScannerCache::ReferenceCount(), before + 1);
  }
  EXPECT_EQ(TKeshExpressionScannerCache::ReferenceCount(), before);
}

TEST(Evaluator, EmptyAndSelfExpressionsNameTheRoot) {
  // These texts scan to end marks only, so the evaluator takes no step: it returns the root
  // without subscribing to it.
  for (const char* text : {"", "  ", "5", "->X"}) {
    TEvalFixture f;
    EXPECT_EQ(f.Evaluate(text), f.Unit.get()) << text;
    EXPECT_FALSE(f.Eval->IsObserved(f.Unit.get())) << text;
    EXPECT_TRUE(f.Eval->Valid());
  }
  // Self means the root wherever it stands, so "Devices[1].Self" gives the unit and not device B.
  // Unlike the empty expressions, it does observe the root.
  for (const char* text : {"SELF", "self", "Devices[1].Self"}) {
    TEvalFixture f;
    EXPECT_EQ(f.Evaluate(text), f.Unit.get()) << text;
    EXPECT_TRUE(f.Eval->IsObserved(f.Unit.get())) << text;
  }
}

TEST(Evaluator, StepsThroughPropertiesQualifiersAndCollections) {
  TEvalFixture f;
  EXPECT_EQ(f.Evaluate("Devices[2].Name"), f.C->Name);
  EXPECT_EQ(f.Evaluate("Devices"), f.Unit->Devices);
  EXPECT_EQ(f.Evaluate("Devices[0].Mode->EnumValues"), f.A->Mode->GetEnumValues());
  // The scanner stops after the first name, so the repeated one has no effect.
  EXPECT_EQ(f.Evaluate("Company Company"), f.Unit->Company);

  // A qualifier alone, or followed by a chain, applies to the root.
  f.Eval->SetRoot(f.Unit->Devices);
  EXPECT_EQ(f.Evaluate("[2]"), f.C);
  EXPECT_EQ(f.Evaluate("[1].Name"), f.B->Name);
}

TEST(Evaluator, ErrorsNameTheTokenLocation) {
  struct Case {
    std::string Text, Message;
  };
  // Locations count characters from 1 and point at the token after the operator. In "Company.X"
  // the X is character 9; in "Company[" the end mark lies just past the eight characters, again at
  // 9.
  for (const Case& c : std::vector<Case>{
           {"Company.X", "Element does not support property calls\r\nLocation: 9"},
           {"Company->X", "Element does not support collection property calls\r\nLocation: 10"},
           {"Company[1]", "Element does not support accessing via a qualifier\r\nLocation: 9"},
           {"Company[", "Integer value expected\r\nLocation: 9"},
           {"Company.", "Identifier expected\r\nLocation: 9"},
           {"Devices->", "Identifier expected\r\nLocation: 10"},
       }) {
    TEvalFixture f;
    EXPECT_EQ(RaisedMessage<EKeshTokeniserError>([&] { f.Evaluate(c.Text); }), c.Message) << c.Text;
    // The caller decides: the evaluator stays valid.
    EXPECT_TRUE(f.Eval->Valid()) << c.Text;
  }
  // Errors of the elements themselves pass on unchanged.
  TEvalFixture f;
  EXPECT_EQ(RaisedMessage<EKeshExpressionError>([&] { f.Evaluate("Devices[3]"); }),
            "Qualifer value must be less than 2");
}

TEST(Evaluator, AScanErrorIsRaisedOnEveryEvaluation) {
  TEvalFixture f;
  // The spellings differ only in case and would share a cache entry, so each evaluation has to
  // scan and fail anew.
  for (const char* text : {"Devices[x]", "devices[X]", "Devices[x]"})
    EXPECT_EQ(RaisedMessage<EKeshScannerError>([&] { f.Evaluate(text); }),
              "Integer Number Expected.")
        << text;
}

TEST(Evaluator, APathThroughAMissingObjectReachesNothingQuietly) {
  TEvalFixture f;
  EXPECT_EQ(f.Evaluate("Device.Group.Name"), nullptr);
  // Evaluation stops at the missing object, so the incomplete end of the path is not reported as
  // it is for "Company.".
  EXPECT_EQ(f.Evaluate("Device.Group."), nullptr);
  // The empty reference is still watched, so that assigning a device later can invalidate the
  // result.
  EXPECT_TRUE(f.Eval->IsObserved(f.Unit->Device));

  f.Unit->Device->SetObject(f.B);
  f.B->Group->SetObject(f.C);
  EXPECT_EQ(f.Evaluate("Device.Group.Name"), f.C->Name);
}

TEST(Evaluator, AChangeOnThePathInvalidatesAndOneOffItDoesNot) {
  TEvalFixture f;
  f.Evaluate("Devices[1].Name");
  f.B->Name->GetAsString();  // read, so that the next change is published

  // Off the path: another attribute of the root, another item of the collection.
  f.Unit->Company->SetAsString("Quarvelco");
  f.A->Name->SetAsString("A2");
  EXPECT_EQ(f.Invalidations, 0);
  EXPECT_TRUE(f.Eval->Valid());

  f.B->Name->SetAsString("B2");
  // One change may be reported more than once, so only the fact of a notice is checked, not the
  // number.
  EXPECT_GT(f.Invalidations, 0);
  EXPECT_FALSE(f.Eval->Valid());

  // Re-evaluation watches afresh; a move in the collection is on the path.
  f.Evaluate("Devices[1].Name");
  f.Invalidations = 0;
  // ABC becomes CAB, so index 1 now holds A instead of B.
  f.Unit->Devices->Move(2, 0);
  EXPECT_GT(f.Invalidations, 0);
  EXPECT_EQ(f.Evaluate("Devices[1].Name"), f.A->Name);

  // The destruction of an element on the path invalidates too.
  f.Invalidations = 0;
  // Deleting index 1 of CAB frees A and leaves CB, so the same expression reaches B again.
  f.Unit->Devices->Delete(1);
  EXPECT_GT(f.Invalidations, 0);
  EXPECT_EQ(f.Evaluate("Devices[1].Name"), f.B->Name);
}

TEST(Evaluator, RootAndTextChangesInvalidate) {
  TEvalFixture f;
  f.Evaluate("Company");
  f.Eval->SetExpression("Devices");
  EXPECT_FALSE(f.Eval->Valid());
  EXPECT_EQ(f.Invalidations, 0);  // a new text tells nobody
  // Evaluating makes the result valid again, so the later check of Valid reflects the root change
  // and not the new text.
  f.Eval->Evaluate();
  f.Eval->SetRoot(f.Unit.get());
  EXPECT_EQ(f.Invalidations, 0);  // the same root
  f.Eval->SetRoot(f.A);
  EXPECT_EQ(f.Invalidations, 1);
  EXPECT_FALSE(f.Eval->Valid());
}
