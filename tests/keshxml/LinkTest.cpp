/*
 * These tests cover the links between a form's data and its controllers: collection variables,
 * object links, expression links and the pair of object and expression. A link offers a current
 * object or list, controllers and further links hang below it, and a new object or selection at
 * the top has to reach the texts shown at the bottom. Selection also travels upwards, because a
 * list controller that uses a link as its list shares that link's handle. The tests also destroy
 * links and objects in mid-use to check that whatever depends on them falls back to null.
 */
#include <gtest/gtest.h>

#include "BindingFixtures.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "keshxml/Kel_TKeshExpression.h"
#include "keshxml/Kel_TKeshExpressionController.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"

namespace {

// Each item must resolve to an object, since GetItem returns null for an entry whose OID names
// nothing.
std::string Names(TKeshCollectionVariable* v) {
  std::string text;
  for (int i = 0; i < v->GetCount(); ++i) text += v->GetItem(i)->GetDisplayText();
  return text;
}

// A string controller under a link that records what it shows.
struct TShown {
  // Controllers from Make keep the address of this recorder, so it has to be declared before them
  // and outlive them.
  std::vector<std::string> Texts;
  TOwned<TKeshStringController> Make(IKeshComponentOwner* owner, TKeshLink* link,
                                     const std::string& expression) {
    auto c = MakeOwned<TKeshStringController>(owner);
    c->OnValueChange = [this](TObject*, TKeshElement*, const std::string& text) {
      Texts.push_back(text);
    };
    c->SetRootLink(link);
    c->SetExpression(expression);
    c->SetActive(true);
    return c;
  }
  // "(none)" means no text was ever reported, which differs from being told an empty text.
  std::string Last() const { return Texts.empty() ? "(none)" : Texts.back(); }
};

}  // namespace

TEST(CollectionVariable, InsertAfterCurrentPlacesTheObjectBehindTheCurrentItem) {
  TUnitFixture f;
  TTestOwner owner;
  auto v = MakeOwned<TKeshCollectionVariable>(&owner);
  TDevice* extra = f.Unit->AddDevice("N");
  EXPECT_EQ(v->InsertAfterCurrent(extra), 0);  // empty: the first item

  v->Clear();
  v->AssignFrom(f.Unit->Devices);
  // AddDevice had already put N into the unit's own list, so the copy has four items, not three.
  EXPECT_EQ(Names(v.get()), "ABCN");
  // This takes N out of the variable alone; the device itself lives on and is inserted again
  // below.
  v->Delete(3);
  v->GetHandle()->SetItemIndex(1);
  // The current item is B at index 1, so the new item goes to 2 and C moves up to 3.
  EXPECT_EQ(v->InsertAfterCurrent(extra), 2);
  EXPECT_EQ(Names(v.get()), "ABNC");

  // Behind the last item it is appended.
  v->Remove(extra);
  v->GetHandle()->SetItemIndex(2);
  EXPECT_EQ(v->InsertAfterCurrent(extra), 3);
  EXPECT_EQ(Names(v.get()), "ABCN");

  auto copy = MakeOwned<TKeshObjectReferenceCollection>(nullptr, "Copy");
  copy->Add(f.C);
  // The target already holds C. Four items afterwards, not five, show that AssignTo replaces the
  // contents and does not append to them.
  v->AssignTo(copy.get());
  EXPECT_EQ(copy->GetCount(), 4);
  EXPECT_EQ(copy->GetItem(3), extra);
}

TEST(CollectionVariable, AnItemThatNamesNoObjectIsCopiedInAndOutByItsOID) {
  TUnitFixture f;
  TTestOwner owner;
  auto v = MakeOwned<TKeshCollectionVariable>(&owner);
  auto phrase = MakeOwned<TKeshObjectReferenceCollection>(nullptr, "Phrase");
  phrase->Add(f.C);
  phrase->AddOID("TEST|GONE");
  v->AssignFrom(phrase.get());
  // The entry without an object still counts, so a loop over the items must expect a null among
  // them.
  ASSERT_EQ(v->GetCount(), 2);
  EXPECT_EQ(v->GetItem(1), nullptr);
  v->AssignTo(phrase.get());
  ASSERT_EQ(phrase->ReferenceCount(), 2);
  EXPECT_EQ(phrase->GetItem(0), f.C);
  // The OID text survives the trip through the variable although it never resolved; dropping such
  // entries would lose references.
  EXPECT_EQ(phrase->Reference(1)->GetOID(), "TEST|GONE");
}

TEST(CollectionVariable, ControllersFollowItsCurrentItem) {
  TUnitFixture f;
  TTestOwner owner;
  auto v = MakeOwned<TKeshCollectionVariable>(&owner);
  v->AddAll(f.Unit->Devices);
  TShown shown;
  auto name = shown.Make(&owner, v.get(), "Name");
  // A variable is made empty, so it has no current item until one is chosen.
  EXPECT_EQ(v->GetHandle()->GetItemIndex(), -1);
  EXPECT_EQ(name->GetText(), "");
  v->GetHandle()->SetItemIndex(0);
  EXPECT_EQ(shown.Last(), "A");

  v->GetHandle()->SetItemIndex(2);
  EXPECT_EQ(shown.Last(), "C");
  EXPECT_EQ(name->GetText(), "C");

  // An empty expression shares the variable's list: selecting in one selects in the other.
  auto list = MakeOwned<TKeshElementController>(&owner);
  list->SetRootLink(v.get());
  // Used as a list, the link's own handle is followed instead of its current item being taken as
  // the root.
  list->SetRootLinkAsList(true);
  list->SetActive(true);
  EXPECT_EQ(list->GetHandle()->GetFollowed(), v->GetHandle());
  EXPECT_EQ(list->GetHandle()->GetElement(), f.C);
  list->GetHandle()->SetItemIndex(1);
  EXPECT_EQ(v->GetHandle()->GetElement(), f.B);
  // One selection passes through three parts: the list's handle hands it to the variable's, and
  // the name controller below the variable then shows B.
  EXPECT_EQ(shown.Last(), "B");

  // A sorted list does not share: it keeps its own view.
  list->SetSort(fssDescending);
  // A sort order belongs to the view, so following has to end here; otherwise the variable and its
  // other users would be reordered too.
  EXPECT_EQ(list->GetHandle()->GetFollowed(), nullptr);
  EXPECT_EQ(list->GetHandle()->GetItem(0), f.C);
}

TEST(ExpressionLink, ChainsWalkFromAnObjectToTheCurrentItemsFields) {
  TUnitFixture f;
  f.B->Description->SetAsString("second");
  TTestOwner form;
  auto data = MakeOwned<TKeshObjectLink>(&form);
  data->SetKeshObject(f.Unit.get());
  auto devices = MakeOwned<TKeshExpressionLink>(&form);
  // The link resolves through a controller of its own, which gets its root link and expression
  // before Loaded is called.
  devices->GetKeshController()->SetRootLink(data.get());
  devices->GetKeshController()->SetExpression("Devices");
  devices->Loaded();

  TShown shown;
  auto description = shown.Make(&form, devices.get(), "Description");
  EXPECT_EQ(shown.Last(), "");
  devices->GetHandle()->SetItemIndex(1);
  // B alone was given this description, so the text can only have come through row 1.
  EXPECT_EQ(shown.Last(), "second");

  // A grid's list controller shares the link's rows; its selection moves the chain.
  auto rows = MakeOwned<TKeshElementController>(&form);
  rows->SetRootLink(devices.get());
  rows->SetRootLinkAsList(true);
  rows->SetActive(true);
  EXPECT_EQ(rows->GetHandle()->GetCount(), 3);
  rows->GetHandle()->SetItemIndex(2);
  EXPECT_EQ(devices->GetHandle()->GetElement(), f.C);
  EXPECT_EQ(description->GetKeshExpression()->GetElement(), f.C->Description);

  // Another object on the data link: the chain follows.
  TUnit* other = New<TUnit>(f.Ws.get());
  TDevice* solo = other->AddDevice("Solo");
  solo->Description->SetAsString("only");
  data->SetKeshObject(other);
  // The old selection was row 2, but the new unit has one device, so the link ends up on that row
  // and the description follows without a new selection.
  EXPECT_EQ(devices->GetHandle()->GetElement(), solo);
  EXPECT_EQ(shown.Last(), "only");

  // The link going leaves its followers with nothing.
  description->SetNilRepresentation("<none>");
  devices.reset();
  EXPECT_EQ(description->GetRootLink(), nullptr);
  EXPECT_EQ(shown.Last(), "<none>");
  EXPECT_EQ(rows->GetHandle()->GetFollowed(), nullptr);
  // This unit was made with a plain New and has no owning holder, so the test frees it itself.
  FreeObject(other);
}

TEST(ExpressionLink, AReferenceAttributeIsReportedAsItsObject) {
  TUnitFixture f;
  f.Unit->Device->SetObject(f.B);
  auto pair = MakeOwned<TKeshObjectExpressionLink>();
  TKeshElement* reported = nullptr;
  std::string text;
  pair->SetOnValueChange([&](TObject*, TKeshElement* element, const std::string& t) {
    reported = element;
    text = t;
  });
  pair->SetObject(f.Unit.get());
  pair->SetExpression("Device");
  EXPECT_EQ(reported, nullptr);  // inactive until activated
  pair->SetActive(true);
  // The path ends at the reference attribute, but the handler is given the object it refers to. An
  // empty reference is therefore reported as null with empty text.
  EXPECT_EQ(reported, f.B);
  EXPECT_EQ(text, "B");

  f.Unit->Device->SetObject(nullptr);
  EXPECT_EQ(reported, nullptr);
  EXPECT_EQ(text, "");

  pair->SetExpression("Company");
  f.Unit->Company->SetAsString("Quarvelco");
  // A text attribute has no object behind it, so here the attribute itself is reported.
  EXPECT_EQ(reported, f.Unit->Company);
  EXPECT_EQ(text, "Quarvelco");
}

TEST(ObjectLink, TellsFollowersAboutItsObjectAndItsDestruction) {
  TUnitFixture f;
  TTestOwner form;
  auto link = MakeOwned<TKeshObjectLink>(&form);
  std::vector<TKeshObject*> changes, destroyed;
  link->OnKeshObjectChange = [&](TObject*, TKeshObject* o) { changes.push_back(o); };
  link->OnKeshObjectDestroyed = [&](TObject*, TKeshObject* o) { destroyed.push_back(o); };
  auto follower = MakeOwned<TKeshLinkFollower>(&form);
  int linkChanges = 0;
  follower->OnLinkChange = [&](TObject*, TKeshLink* l) {
    EXPECT_EQ(l, link.get());
    ++linkChanges;
  };
  follower->SetKeshLink(link.get());
  TShown shown;
  auto name = shown.Make(&form, link.get(), "Name");

  link->SetKeshObject(f.B);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), f.B);
  EXPECT_GT(linkChanges, 0);
  EXPECT_EQ(shown.Last(), "B");

  f.Unit->Devices->Delete(1);
  // When B goes, the link reports the destruction once, drops its pointer and then counts as
  // changed to null, which clears the controller's text.
  EXPECT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(link->GetKeshObject(), nullptr);
  EXPECT_EQ(changes.back(), nullptr);
  EXPECT_EQ(shown.Last(), "");

  // While the link's owner is being destroyed the object's end is not told.
  link->SetKeshObject(f.C);
  form.Destroying = true;
  // B has already left the list, so index 1 is now C, the link's current object.
  f.Unit->Devices->Delete(1);
  EXPECT_EQ(destroyed.size(), 1u);
}
