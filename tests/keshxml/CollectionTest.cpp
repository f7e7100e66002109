/*
 * Checks collections of object references: moving, duplicates, index paths, unresolved OIDs,
 * ownership, sorting and change notices. Each test fills the holder's Links, which refers to
 * things the fixture owns, or its Parts, which owns what it creates. Results are mostly compared
 * as a string of OIDs in collection order. References and targets track each other through
 * Referrers, so either side can be destroyed first.
 */
#include <gtest/gtest.h>

#include "KeshFixtures.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "support/GermanLocale.h"

namespace {

// Members are destroyed in reverse order: the things go while the holder that refers to them still
// exists, and the workspace goes last.
struct TCollectionFixture {
  TOwned<TTestWorkSpace> Ws = MakeOwned<TTestWorkSpace>();
  TOwned<TAssembly> Holder = MakeOwned<TAssembly>(Ws.get());
  std::vector<TOwned<TThing>> Things;

  TThing* Thing(const std::string& oid) {
    Things.push_back(MakeOwned<TThing>(Ws.get()));
    Things.back()->SetOID(oid);
    return Things.back().get();
  }
  // Each item is dereferenced without a null check, so use this only on collections whose
  // references all resolve.
  std::string Order(TKeshObjectReferenceCollection* c) {
    std::string text;
    for (int i = 0; i < c->GetCount(); ++i) text += c->GetItem(i)->GetOIDText();
    return text;
  }
};

}  // namespace

TEST(Collection, MoveTakesAnItemToItsNewPlace) {
  struct Case {
    int Cur, New;
    std::string Expected;
  };
  // The new position is the index in the finished list. For 0 to 2, taking A out of ABC leaves BC,
  // and A then goes in at index 2, giving BCA.
  for (const Case& c :
       std::vector<Case>{{0, 2, "BCA"}, {2, 0, "CAB"}, {1, 1, "ABC"}, {0, 1, "BAC"}}) {
    TCollectionFixture f;
    for (const char* oid : {"A", "B", "C"}) f.Holder->Links->Add(f.Thing(oid));
    f.Holder->Links->Move(c.Cur, c.New);
    EXPECT_EQ(f.Order(f.Holder->Links), c.Expected) << c.Cur << "->" << c.New;
  }
  TCollectionFixture f;
  f.Holder->Links->Add(f.Thing("A"));
  EXPECT_NE(RaisedMessage<EAssertionFailed>([&] {
              f.Holder->Links->Move(0, 1);
            }).find("Cannot move an object at a \"Current Position\" that doesn't exist"),
            std::string::npos);
}

TEST(Collection, SetSemanticsReturnTheExistingIndex) {
  TCollectionFixture f;
  TThing* a = f.Thing("A");
  TThing* b = f.Thing("B");
  auto* links = f.Holder->Links;
  links->Add(a);
  links->Add(b);
  EXPECT_EQ(links->Add(a), 2);  // not a set: a second item
  links->SetIsSet(true);        // later duplicates go
  EXPECT_EQ(f.Order(links), "AB");
  // In a set, adding an existing object is no error: B is already at index 1, so 1 comes back and
  // the count stays 2.
  EXPECT_EQ(links->Add(b), 1);
  EXPECT_EQ(links->GetCount(), 2);
  // SetItem is stricter than Add: B already sits at index 1, so storing it at index 0 as well
  // raises an error.
  EXPECT_EQ(RaisedMessage<EKeshCollectionError>([&] { links->SetItem(0, b); }),
            "Collection does not allow duplicate elements");
  EXPECT_EQ(RaisedMessage<EKeshCollectionError>([&] { links->SetItem(0, nullptr); }),
            "Cannot set or append nil pointer to reference list");
  EXPECT_THROW(links->Add(nullptr), EAssertionFailed);
}

TEST(Collection, QualifiersAndIndexPaths) {
  TCollectionFixture f;
  TThing* a = f.Thing("A");
  a->Caption->SetValue("Hall");
  auto* links = f.Holder->Links;
  links->Add(a);
  TIntegerQualifier zero(0), one(1), negative(-1);
  TQualifier plain;
  EXPECT_EQ(links->QualifiedElement(&zero), a);
  EXPECT_EQ(f.Holder->FindElement("Links[0]->Caption"), a->Caption);
  EXPECT_EQ(links->FindElement("[0]"), a);
  // An index without brackets is not taken as an index and gives null instead of an exception.
  EXPECT_EQ(links->FindElement("0"), nullptr);

  struct Case {
    std::function<void()> Action;
    std::string Message;
  };
  // With one item the only valid index is 0, and the range message quotes that last index.
  // Bracketed text goes through its own conversion and range check, hence the different messages
  // for "[1]" and for a qualifier of 1.
  const std::vector<Case> cases = {
      {[&] { links->QualifiedElement(&one); }, "Qualifer value must be less than 0"},
      {[&] { links->QualifiedElement(&negative); }, "Qualifer value must be greater than 0"},
      {[&] { links->QualifiedElement(&plain); }, "Only Integer qualifiers supported"},
      {[&] { links->FindElement("[x]"); },
       "Invalid Expression \"[x]\" index does not evaluate as an integer \"x\""},
      {[&] { links->FindElement("[1]"); },
       "Invalid Expression \"[1]\" Index out of range of collection \"1\""},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedMessage<EKeshExpressionError>(c.Action), c.Message);
}

TEST(Collection, AReferenceToAnUnknownOIDStaysUnresolvedAndIsWrittenAgain) {
  TCollectionFixture f;
  TThing* a = f.Thing("A");
  auto* links = f.Holder->Links;
  links->AddOID("TEST|NOPE");
  links->AddOID("TEST|A");
  EXPECT_EQ(links->GetItem(1), a);
  // An unresolved reference reads as null but keeps its place and still counts, so callers must
  // expect null items.
  EXPECT_EQ(links->GetItem(0), nullptr);
  EXPECT_EQ(links->GetCount(), 2);
  EXPECT_NE(GetXMLText(f.Holder.get()).find("<Links>\r\n<OID>TEST|NOPE</OID>\r\n<OID>TEST|A</OID>"),
            std::string::npos);
  // A copy carries it by its OID text.
  auto copy = MakeOwned<TKeshObjectReferenceCollection>(nullptr, "Copy");
  copy->AddItemsOf(links);
  ASSERT_EQ(copy->ReferenceCount(), 2);
  EXPECT_EQ(copy->Reference(0)->GetOID(), "TEST|NOPE");
  EXPECT_EQ(copy->GetItem(1), a);
  // Once the object is there, it resolves.
  TThing* late = f.Thing("NOPE");
  // The same references now resolve in both collections, without being added again.
  EXPECT_EQ(links->GetItem(0), late);
  EXPECT_EQ(copy->GetItem(0), late);
  // A set holds any number of unresolved items: none is the same object as another.
  links->AddOID("TEST|X");
  links->AddOID("TEST|Y");
  links->SetIsSet(true);
  // NOPE, A, X and Y remain. X and Y both read as null, and comparing them as objects would
  // wrongly drop one.
  EXPECT_EQ(links->ReferenceCount(), 4);
}

TEST(Collection, DeleteFreesOwnedObjectsRemoveAndExtractDoNot) {
  TCollectionFixture f;
  auto* parts = f.Holder->Parts;
  TKeshObject* first = parts->AddNew();
  TKeshObject* second = parts->AddNew();
  EXPECT_EQ(first->GetParent(), f.Holder.get());
  EXPECT_EQ(parts->Add(first), 0);  // owned here already

  bool destroyed = false;
  auto sub = MakeOwned<TKeshElementStateSubscriber>(first, nullptr);
  sub->OnDestroyed = [&](TSubscriber*, TObject*, TMessageResult*, TClass) { destroyed = true; };
  parts->Delete(0);
  EXPECT_TRUE(destroyed);

  // After the deletion the second part has moved to index 0. Extract hands it over without a
  // parent or referrer, so the test has to free it.
  parts->Extract(0);
  EXPECT_EQ(parts->GetCount(), 0);
  EXPECT_EQ(second->GetParent(), nullptr);
  EXPECT_EQ(second->Referrers()->Count(), 0);
  second->Free();

  TThing* a = f.Thing("A");
  f.Holder->Links->Add(a);
  f.Holder->Links->Add(a);
  // One Remove takes out both entries for the object, leaving no referrer behind.
  f.Holder->Links->Remove(a);
  EXPECT_EQ(f.Holder->Links->GetCount(), 0);
  EXPECT_EQ(a->Referrers()->Count(), 0);
}

TEST(Collection, ReferencesAndTargetsLetGoOfEachOtherWhenEitherGoes) {
  TCollectionFixture f;
  TThing* target = f.Thing("T");
  f.Holder->Links->Add(target);
  f.Holder->Links->Add(target);
  // Referrers counts one entry per item, not per collection.
  EXPECT_EQ(target->Referrers()->Count(), 2);
  f.Things.clear();  // the target goes: the collection drops both items
  EXPECT_EQ(f.Holder->Links->GetCount(), 0);

  TThing* survivor = f.Thing("S");
  f.Holder->Links->Add(survivor);
  f.Holder->Parts->AddNew();
  f.Holder.reset();  // the holder goes: the survivor forgets it
  EXPECT_EQ(survivor->Referrers()->Count(), 0);
}

TEST(Collection, ASortedCollectionKeepsItsOrder) {
  TCollectionFixture f;
  auto* links = f.Holder->Links;
  for (const char* oid : {"c", "A", "b"}) links->Add(f.Thing(oid));
  links->SetSortStyle(fcsAscending);
  EXPECT_EQ(f.Order(links), "Abc");
  // Case does not decide the order: "B2" lands after "b" at index 2, where a plain byte comparison
  // would put it at index 1, before "b".
  EXPECT_EQ(links->Add(f.Thing("B2")), 2);
  EXPECT_EQ(f.Order(links), "AbB2c");
  links->SetSortStyle(fcsDescending);
  EXPECT_EQ(f.Order(links), "cB2bA");
  // A negative position puts x first, so shorter OIDs lead. The handler is set before the custom
  // style is chosen, because choosing the style sorts at once.
  links->OnCustomSort = [](TKeshObject* x, TKeshObject* y, int& position) {
    position = static_cast<int>(x->GetOIDText().size()) - static_cast<int>(y->GetOIDText().size());
  };
  // Items that compare equal keep their order, through every sort and after an addition.
  links->SetSortStyle(fcsCustom);
  // Starting from "cB2bA", the one-letter items c, b and A keep their relative order and B2 moves
  // to the end.
  EXPECT_EQ(f.Order(links), "cbAB2");
  // "d" ties with the three one-letter items, so it goes after them and before B2, at index 3.
  EXPECT_EQ(links->Add(f.Thing("d")), 3);
  EXPECT_EQ(f.Order(links), "cbAdB2");
  links->Sort();
  EXPECT_EQ(f.Order(links), "cbAdB2");
}

TEST(Collection, AscendingOrderIsTheUsersLocaleOrder) {
  TGermanLocale german(LC_COLLATE);
  TCollectionFixture f;
  auto* links = f.Holder->Links;
  for (const char* oid : {"Zimmer", "\u00C4rger", "apfel", "\u00E4pfel"}) links->Add(f.Thing(oid));
  links->SetSortStyle(fcsAscending);
  // By byte value Zimmer would come first and the umlauts last. In this order the umlauts sort
  // with "a", so Birne follows three items and lands at index 3.
  EXPECT_EQ(f.Order(links), "apfel\u00E4pfel\u00C4rgerZimmer");
  EXPECT_EQ(links->Add(f.Thing("Birne")), 3);
}

TEST(Collection, PublishesOnceUntilReadWhileItsOwnerPublishesEveryChange) {
  TCollectionFixture f;
  int onCollection = 0, onOwner = 0, onChange = 0;
  auto* links = f.Holder->Links;
  auto s1 = MakeOwned<TKeshElementStateSubscriber>(
      links, [&](TSubscriber*, TObject*, TMessageResult*, TClass) { ++onCollection; });
  auto s2 = MakeOwned<TKeshElementStateSubscriber>(
      f.Holder.get(), [&](TSubscriber*, TObject*, TMessageResult*, TClass) { ++onOwner; });
  links->OnChange = [&](TKeshObjectReferenceCollection*) { ++onChange; };
  // Reading the collection arms its next notice. Adding A publishes and adding B does not, as
  // nothing was read in between; the owner's subscriber and OnChange see both.
  links->GetCount();
  links->Add(f.Thing("A"));
  links->Add(f.Thing("B"));
  EXPECT_EQ(onCollection, 1);
  EXPECT_EQ(onOwner, 2);
  EXPECT_EQ(onChange, 2);
  links->GetCount();
  links->Delete(0);
  EXPECT_EQ(onCollection, 2);
}
