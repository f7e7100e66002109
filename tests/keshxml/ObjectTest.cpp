/*
 * Exercises the object model in memory: registering objects in a workspace and finding them by
 * OID, parents, expression paths, change notification, GUID identities, integer lists and referrer
 * lists. A typical test makes a workspace first and its objects after it, so that the owning
 * pointers, destroyed in reverse order, free the objects while their workspace still exists.
 * Objects made with New are plain pointers, which lets a test free them with FreeObject at a
 * chosen moment. Many refusals are matched by message as well as by exception type, so rewording a
 * message breaks a test just as changing a rule does.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include "KeshFixtures.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "keshxml/Kel_TKeshObjectList.h"
#include "keshxml/integerlist.h"
#include "support/ExpectFailure.h"

namespace {

// Counts the notifications that one element sends. The handler captures this, so a Counter must
// stay where it was built. Sub is declared after Changes and is therefore destroyed first, which
// ends the subscription before the number it increments is gone.
struct Counter {
  int Changes = 0;
  TOwned<TKeshElementStateSubscriber> Sub;
  explicit Counter(TKeshElement* e)
      : Sub(MakeOwned<TKeshElementStateSubscriber>(
            e, [this](TSubscriber*, TObject*, TMessageResult*, TClass) { ++Changes; })) {}
};

}  // namespace

TEST(FrameworkObject, TheFirstObjectOfAProcessHasSessionIDOne) {
  // The threadsafe style starts the test binary anew for the child, so session numbers begin
  // afresh there. A plain fork would inherit the numbers that earlier tests in this process had
  // used up.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child answers through its exit code, 0 when the two IDs are 1 and 2. std::exit does not
  // unwind the stack, so the three locals are not torn down before the process ends.
  EXPECT_EXIT(
      {
        auto ws = MakeOwned<TTestWorkSpace>();
        auto a = MakeOwned<TThing>(ws.get());
        auto b = MakeOwned<TThing>(ws.get());
        std::exit(a->GetSessionID() == 1 && b->GetSessionID() == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(FrameworkObject, IsRegisteredIndexedAndReindexedWhenItsOIDChanges) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto thing = MakeOwned<TThing>(ws.get());
  thing->SetOID("N254");
  // OID lookup ignores case: the text was set with a capital N.
  EXPECT_EQ(ws->FindObjectByOID("n254"), thing.get());
  EXPECT_EQ(ws->ObjectBySessionID(thing->GetSessionID()), thing.get());
  // A rename has to move the index entry. If the old key stayed, N254 would still lead to this
  // object, and after the reset below to freed memory.
  thing->SetOID("N12");
  EXPECT_EQ(ws->FindObjectByOID("N254"), nullptr);
  EXPECT_EQ(ws->FindObjectByOID("N12"), thing.get());
  thing.reset();
  EXPECT_EQ(ws->FindObjectByOID("N12"), nullptr);
}

// New objects enter the OID index at the next lookup: what happened to them before it counts,
// a freed slot taken again included.
TEST(FrameworkObject, ObjectsChangedOrFreedBeforeAnyLookupAreFoundAsTheyAreThen) {
  auto ws = MakeOwned<TTestWorkSpace>();
  // Held by a plain pointer because it has to go in the middle of the test, before the first
  // lookup.
  auto* freed = New<TThing>(ws.get());
  freed->SetOID("N1");
  auto renamed = MakeOwned<TThing>(ws.get());
  renamed->SetOID("N2");
  // The object goes while its index entry is still pending. The next one made can take over its
  // slot, so a pending note of the slot alone must lead to N3 and not to N1.
  FreeObject(freed);
  auto reusing = MakeOwned<TThing>(ws.get());
  reusing->SetOID("N3");
  renamed->SetOID("N4");
  EXPECT_EQ(ws->FindObjectByOID("N1"), nullptr);
  EXPECT_EQ(ws->FindObjectByOID("N2"), nullptr);
  EXPECT_EQ(ws->FindObjectByOID("N3"), reusing.get());
  EXPECT_EQ(ws->FindObjectByOID("N4"), renamed.get());
  // Four texts were set, but N1 went with its object and N2 was replaced by N4, so two entries
  // remain.
  EXPECT_EQ(ws->GetObjectList()->OIDIndexCount(), 2);
}

TEST(FrameworkObject, AFreedSlotIsReused) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto* a = New<TThing>(ws.get());
  // b is added after a, so freeing a leaves a hole inside the list and not at its end.
  auto b = MakeOwned<TThing>(ws.get());
  int slot = a->GetListIndex();
  int slots = ws->GetObjectList()->GetCount();
  FreeObject(a);
  auto c = MakeOwned<TThing>(ws.get());
  EXPECT_EQ(c->GetListIndex(), slot);
  // GetCount stays the same because the new object fills the hole; the list does not grow.
  EXPECT_EQ(ws->GetObjectList()->GetCount(), slots);
}

TEST(FrameworkObject, FreeingACopyKeepsTheOriginalIndexed) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto original = MakeOwned<TThing>(ws.get());
  original->SetOID("N7");
  auto* copy = New<TThing>(ws.get());
  copy->SetOID("N7");
  EXPECT_EQ(ws->FindObjectByOID("N7"), original.get());  // the first keeps the text
  // The copy carries the same text but does not own the entry. Its removal has to compare the
  // object as well as the text, or the original would vanish from the index.
  FreeObject(copy);
  EXPECT_EQ(ws->FindObjectByOID("N7"), original.get());

  // and a second object under a taken text is indexed once it has a text of its own
  auto other = MakeOwned<TThing>(ws.get());
  other->SetOID("N7");
  // Leaving N7 must not take away the original's entry, and N8 must be entered although this
  // object had no entry before.
  other->SetOID("N8");
  EXPECT_EQ(ws->FindObjectByOID("N8"), other.get());
  EXPECT_EQ(ws->FindObjectByOID("N7"), original.get());
}

TEST(FrameworkObject, WorkspaceBindingRules) {
  try {
    // The cast selects the constructor that takes a workspace. Passing nil there is an error,
    // while leaving the argument out is allowed and lets the object find a workspace by its class.
    New<TThing>(static_cast<TKeshWorkSpace*>(nullptr));
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(
        e.Message.find("KeshObjects cannot be assigned a nil WorkSpace (Kel_TCustomKeshObject"),
        std::string::npos)
        << e.Message;
  }
  auto ws = MakeOwned<TTestWorkSpace>();
  auto other = MakeOwned<TTestWorkSpace>();
  auto thing = MakeOwned<TThing>(ws.get());
  // Setting the workspace the object already has is accepted; a different one is refused below.
  thing->SetWorkSpace(ws.get());
  try {
    thing->SetWorkSpace(other.get());
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message.find("Cannot change the workspace for an object once it has been assigned"),
              std::string::npos);
  }
  // A living object cannot be taken off its workspace by hand, which keeps the binding in force
  // for as long as it exists.
  ExpectFailure<Exception>([&] { ws->RemoveObject(thing.get()); },
                           "Cannot remove from list as KeshObjects must have a WorkSpace");
}

TEST(FrameworkObject, AnObjectMadeWithoutWorkspaceGoesWhereItIsAccepted) {
  auto claiming = MakeOwned<TTestWorkSpace>("DORN");
  // With Claims set, this workspace accepts objects of the special class. The plain thing is not
  // claimed and falls back to the studio's default workspace.
  claiming->Claims = TSpecialThing::StaticClass();
  auto plain = MakeOwned<TThing>();
  auto special = MakeOwned<TSpecialThing>();
  TKeshStudioRef studio;
  EXPECT_EQ(plain->TCustomKeshObject::GetWorkSpace(), studio->DefaultWorkSpace());
  EXPECT_EQ(special->TCustomKeshObject::GetWorkSpace(), claiming.get());
}

TEST(FrameworkObject, SetParentAcrossWorkspacesIsRefused) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto other = MakeOwned<TTestWorkSpace>();
  auto parent = MakeOwned<TThing>(ws.get());
  auto stranger = MakeOwned<TThing>(other.get());
  auto child = MakeOwned<TThing>(ws.get());
  child->SetParent(parent.get());
  ExpectFailure<Exception>([&] { child->SetParent(stranger.get()); },
                           "Cannot parent to an object not in same workspace");
  // The check comes before any change, so a refused call leaves the earlier parent in place.
  EXPECT_EQ(child->GetParent(), parent.get());
}

TEST(FrameworkObject, DisplayTextIsTheDisplayAttributeOrClassAndNumber) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto thing = MakeOwned<TThing>(ws.get());
  thing->SetOID("N1");
  EXPECT_EQ(thing->GetDisplayText(), "N1");
  // Index 0, in force until here, shows the OID; index 1 is Caption.
  thing->Attributes()->SetDisplayIndex(1);
  thing->Caption->SetValue("Hall");
  EXPECT_EQ(thing->GetAsString(), "Hall");
  thing->Attributes()->SetDisplayIndex(5);  // clamped to the last attribute
  EXPECT_EQ(thing->Attributes()->GetDisplayIndex(), 1);
  // A negative index is not clamped: it means no display attribute, and the text falls back to the
  // class name and the object's address as a decimal number.
  thing->Attributes()->SetDisplayIndex(-1);
  EXPECT_EQ(thing->GetDisplayText(),
            "TThing:" + std::to_string(reinterpret_cast<uintptr_t>(thing.get())));
}

TEST(FrameworkObject, Paths) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto a = MakeOwned<TAssembly>(ws.get());
  // SELF in either case and the empty path both name the object itself, and a leading arrow before
  // a member name is allowed.
  EXPECT_EQ(a->FindElement("SELF"), a.get());
  EXPECT_EQ(a->FindElement("self"), a.get());
  EXPECT_EQ(a->FindElement(""), a.get());
  EXPECT_EQ(a->FindElement("->Caption"), a->Caption);
  EXPECT_EQ(a->FindElement("caption"), a->Caption);
  EXPECT_EQ(a->FindElement("Parts"), a->Parts);
  EXPECT_EQ(a->PropertyCall("Links"), a->Links);

  struct Case {
    std::string Path, Message;
  };
  // A name followed by an index or an arrow is reported on its own, while a lone name at the end
  // of the path is reported together with the class that lacks it.
  const std::vector<Case> cases = {
      {"Wheels[0]", "Invalid Expression \"Wheels[0]\" unknown collection or attribute \"Wheels\""},
      {"Wheel->Name",
       "Invalid Expression \"Wheel->Name\" unknown collection or attribute \"Wheel\""},
      {"Colour", "Invalid Expression \"Colour\" unknown collection or attribute of TAssembly"},
  };
  for (const Case& c : cases) {
    try {
      a->FindElement(c.Path);
      ADD_FAILURE() << c.Path;
    } catch (const EKeshExpressionError& e) {
      EXPECT_EQ(e.Message, c.Message);
    }
  }
  // PropertyCall has its own wording for the same mistake, without the expression around it.
  ExpectFailure<EKeshExpressionError>([&] { a->PropertyCall("Colour"); },
                                      "\"Colour\" is an unknown collection or attribute");
  ExpectFailure<Exception>([&] { a->SetAsString("x"); }, "Cannot set an Object with a string");
}

TEST(FrameworkObject, AnAttributeChangeReachesTheObjectAsOneChange) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto thing = MakeOwned<TThing>(ws.get());
  // Cleared first so that the check further down can be met by the attribute's change alone, not
  // by the making of the object.
  ws->SetModified(false);
  Counter onObject(thing.get()), onAttribute(thing->Caption);
  thing->Caption->GetAsString();  // a reader acknowledged once

  thing->Caption->SetValue("A");
  EXPECT_EQ(onAttribute.Changes, 1);
  // Exactly one: the change must not be counted again on its way from the attribute up to the
  // object.
  EXPECT_EQ(onObject.Changes, 1);
  EXPECT_TRUE(thing->Caption->Modified);
  EXPECT_TRUE(ws->GetModified());

  thing->Caption->SetValue("B");  // not read since: the attribute stays quiet, the object not
  EXPECT_EQ(onAttribute.Changes, 1);
  EXPECT_EQ(onObject.Changes, 2);
}

TEST(FrameworkObject, ClearContentResetsAttributesAndClearsCollections) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto a = MakeOwned<TAssembly>(ws.get());
  a->Caption->SetValue("Hall");
  a->Caption->ResetMode = 0;
  a->Parts->AddNew();
  a->ClearContent();
  EXPECT_EQ(a->Caption->Value, "");
  EXPECT_EQ(a->Parts->GetCount(), 0);
}

TEST(GuidOid, TextFormsAndFreezing) {
  // Lower-case digits are accepted on the way in; the text form made from a GUID is in capitals.
  TGUID g = TextToGuid("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
  EXPECT_EQ(GuidToText(g), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  // The braces are required, and in the next line a Z in place of the last hex digit is refused
  // with the same exception.
  EXPECT_THROW(TextToGuid("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"), EConvertError);
  EXPECT_THROW(TextToGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FZ}"), EConvertError);

  auto ws = MakeOwned<TKeshMemoryWorkSpace>();
  auto thing = MakeOwned<TThing>(ws.get());
  auto* oid = dynamic_cast<TGuidOid*>(thing->GetOIDAttribute());
  ASSERT_NE(oid, nullptr);
  std::string text = oid->GetAsString();
  // The identity an object is born with is already in the form GuidToText gives, so the round trip
  // changes nothing.
  EXPECT_EQ(GuidToText(TextToGuid(text)), text);

  oid->SetAsString("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
  EXPECT_EQ(oid->GetAsString(), "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
  // The text was set in small letters and is found by its capitals, as with plain OIDs.
  EXPECT_EQ(ws->FindObjectByOID("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"), thing.get());
  // A text in the brace form reads back as it is; a GUID set as such gives the brace form.
  oid->SetAsString("{00000000-0000-0000-0000-0000000000AB}");
  EXPECT_EQ(oid->GetAsString(), "{00000000-0000-0000-0000-0000000000AB}");
  oid->SetGuid(g);
  EXPECT_EQ(oid->GetAsString(), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  // Once frozen, the attribute ignores both setters without raising an error, so the GUID set just
  // before stays.
  oid->Freeze();
  oid->SetGuid(NewGuid());
  oid->SetAsString("{00000000-0000-0000-0000-000000000001}");
  EXPECT_TRUE(SameGuid(oid->GetGuid(), g));
}

// New GUIDs come from one generator that objects made on several threads share: each is a
// version-4 GUID and none repeats.
TEST(GuidOid, NewGuidsAreVersionFourAndDistinctAcrossThreads) {
  constexpr int PerThread = 20000;
  std::vector<std::vector<TGUID>> made(4);
  std::vector<std::thread> threads;
  // Each thread fills its own vector and made is not resized while they run, so the references
  // stay valid and the one thing shared is the generator.
  for (auto& guids : made)
    threads.emplace_back([&guids] {
      for (int i = 0; i < PerThread; ++i) guids.push_back(NewGuid());
    });
  for (auto& t : threads) t.join();
  std::set<std::string> texts;
  for (const auto& guids : made)
    for (const TGUID& g : guids) {
      // The version is the top four bits of D3: 0x4ABC shifted right by 12 gives 4. The variant is
      // the top two bits of D4[0], which must be 10, so that byte lies between 0x80 and 0xBF.
      EXPECT_EQ(g.D3 >> 12, 4);
      EXPECT_EQ(g.D4[0] & 0xC0, 0x80);
      texts.insert(GuidToText(g));
    }
  // The set swallows repeats, so its size reaches 4 * 20000 = 80000 only if no text occurred
  // twice.
  EXPECT_EQ(texts.size(), made.size() * PerThread);
}

TEST(ObjectList, AddAndRemoveRules) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto thing = MakeOwned<TThing>(ws.get());
  TIndexedKeshObjectList list;
  try {
    list.Add(thing.get());  // already in its workspace's list
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message.find("KeshObject is already being tracked by a list"), std::string::npos);
  }
  EXPECT_THROW(list.Add(nullptr), EAssertionFailed);
  // A foreign object is answered with false, not an exception. It carries the slot number of its
  // workspace's list, which this empty list must not take for one of its own.
  EXPECT_FALSE(list.Remove(thing.get()));  // its slot belongs to another list
}

TEST(IntList, DuplicatesAndErrors) {
  TIntList list;
  list.SetSorted(true);
  for (int v : {5, 1, 3}) list.Add(v);
  // The list is 1, 3, 5 by now, so the 3 is at index 1.
  EXPECT_EQ(list.Add(3), 1);  // ignore: the index of the existing value
  EXPECT_EQ(list.Count(), 3);
  list.Duplicates = dupError;
  ExpectFailure<EIntListError>([&] { list.Add(5); }, "Duplicate integer");
  list.Duplicates = dupAccept;
  // Accepted this time, giving 1, 3, 3, 5. Find has to settle on index 1 and not on the equal
  // value at index 2.
  list.Add(3);
  int index;
  EXPECT_TRUE(list.Find(3, index));
  EXPECT_EQ(index, 1);  // the first equal value
  ExpectFailure<EIntListError>([&] { list.Insert(0, 9); }, "Insert not allowed in sorted list");
  // Four values have the indexes 0 to 3, so 4 is the first one out of range.
  ExpectFailure<EIntListError>([&] { list.Delete(4); }, "Index out of range");
}

TEST(IntList, TextAndBinaryRoundTrips) {
  TIntList list;
  // Takes in both ends of the int range. The smallest is written as a subtraction because
  // 2147483648 does not fit an int before the minus sign is applied.
  for (int v : {7, -2, 2147483647, -2147483647 - 1}) list.Add(v);
  std::ostringstream text, binary;
  list.SaveToStream(text);
  EXPECT_EQ(text.str(), "7\r\n-2\r\n2147483647\r\n-2147483648\r\n");
  list.SaveToBinaryStream(binary);
  // Each value takes four bytes, lowest first: 7 is 07 00 00 00 and -2 is fe ff ff ff. The length
  // 8 is given because the string would otherwise end at the first zero byte.
  EXPECT_EQ(binary.str().substr(0, 8), std::string("\x07\0\0\0\xfe\xff\xff\xff", 8));

  TIntList fromText, fromBinary;
  std::istringstream textIn(text.str()), binaryIn(binary.str());
  fromText.LoadFromStream(textIn);
  fromBinary.LoadFromBinaryStream(binaryIn);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fromText.GetItem(i), list.GetItem(i));
    EXPECT_EQ(fromBinary.GetItem(i), list.GetItem(i));
  }
  // Switching sorting on also orders the values already there: -2147483648, -2, 7, 2147483647,
  // which puts 7 at index 2.
  fromText.SetSorted(true);
  EXPECT_EQ(fromText.GetItem(0), -2147483647 - 1);
  EXPECT_EQ(fromText.IndexOf(7), 2);
}

// The referrers of an object, short (searched) and long (indexed): removals in creation
// order, a handler that takes a later referrer off the list while all are told of a change,
// and the last-to-first order in which they learn that their target goes.
TEST(ReferrerList, KeepsItsOrderThroughRemovalsAndHandlers) {
  for (int length : {10, 200}) {
    SCOPED_TRACE(length);
    std::vector<TOwned<TKeshObjectReference>> references;
    std::vector<int> told;
    auto list = MakeOwned<TKeshObjectReferenceList>();
    for (int i = 0; i < length; ++i) {
      references.push_back(MakeOwned<TKeshObjectReference>());
      // Both handlers write to one vector: the index itself for a change, its negative for a
      // release.
      references[i]->OnTargetChanged = [&told, i](TKeshObjectReference*) { told.push_back(i); };
      references[i]->OnReleased = [&told, i](TKeshObjectReference*) { told.push_back(-i); };
      list->Add(references[i].get());
    }
    // Adding a reference that is already listed does nothing.
    list->Add(references[0].get());
    EXPECT_EQ(list->Count(), length);
    // The odd ones go, and removing the first of them a second time is harmless. With length 10
    // the list is then 0, 2, 4, 6, 8, and Item(1) is reference 2.
    for (int i = 1; i < length; i += 2) list->Remove(references[i].get());
    list->Remove(references[1].get());
    EXPECT_EQ(list->Count(), length / 2);
    EXPECT_EQ(list->Item(1), references[2].get());
    EXPECT_FALSE(list->Contains(references[3].get()));

    references[0]->OnTargetChanged = [&](TKeshObjectReference*) {
      told.push_back(0);
      list->Remove(references[4].get());
      list->Add(references[3].get());  // joins at the end, after the walk's copy
    };
    list->NotifyChanged();
    // With length 10 the walk tells 0, 2, 6, 8. Reference 4 was taken off before its turn, and 3
    // joined too late for this round.
    std::vector<int> expected{0, 2};
    for (int i = 6; i < length; i += 2) expected.push_back(i);
    EXPECT_EQ(told, expected);

    told.clear();
    list.reset();
    // Reference 3 joined last and so is released first. With length 10 the full order is -3, -8,
    // -6, -2, 0.
    expected = {-3};
    for (int i = length - 2; i >= 0; i -= 2)
      if (i != 4) expected.push_back(-i);
    EXPECT_EQ(told, expected);
  }
}

// A handler shared by the references of one kind of holder reaches the holder of that kind
// only: a reference without a holder, or held by an element of another kind, is passed over.
TEST(ReferrerList, ASharedHolderHandlerReachesOnlyItsKindOfHolder) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto thing = MakeOwned<TThing>(ws.get());
  ASSERT_NE(thing->Caption, nullptr);
  auto collection = MakeOwned<TKeshObjectReferenceCollection>();
  // Static so that the handler can use it without a capture; it is cleared at the start because it
  // outlives a single run of the test.
  static std::vector<TKeshObjectReferenceCollection*> reached;
  reached.clear();
  TKeshReferenceEvent handler = HolderHandler<TKeshObjectReferenceCollection>(
      [](TKeshObjectReferenceCollection* holder, TKeshObjectReference*) {
        reached.push_back(holder);
      });
  // Declared after the collection and therefore destroyed before it, while its last holder still
  // exists.
  auto reference = MakeOwned<TKeshObjectReference>();
  struct TCase {
    const char* Name;
    TKeshElement* Holder;
    std::vector<TKeshObjectReferenceCollection*> Reached;
  };
  for (const TCase& c : {TCase{"no holder", nullptr, {}}, TCase{"another kind", thing->Caption, {}},
                         TCase{"its kind", collection.get(), {collection.get()}}}) {
    SCOPED_TRACE(c.Name);
    reached.clear();
    reference->SetHolder(c.Holder);
    handler(reference.get());
    EXPECT_EQ(reached, c.Reached);
  }
}
