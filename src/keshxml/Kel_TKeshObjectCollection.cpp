/*
 * Keeps an ordered list of references to objects, which may be named by OID text or session number
 * before the object itself is at hand. Each reference points back to its collection as its holder,
 * and its events return through that holder to take it out, sort again or report a change. Changes
 * go through Changed to the manager and the collection's own event, while reading by index first
 * resolves what is pending. The owning variant adds ownership, objects made from a source and
 * deferred items.
 */
#include "keshxml/Kel_TKeshObjectCollection.h"

#include <algorithm>
#include <vector>

#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObject.h"
#include "kel_common/Kel_Strings.h"
#include "vantex/Kel_TGuiController.h"

void TKeshRenderingCollection::RenderItems(TKeshListControl* control) {
  control->ClearItems();
  for (int i = 0; i < GetCount(); ++i) {
    TKeshObject* item = GetItem(i);
    // An unresolved item still gets a row, with empty text, so that rows and item positions stay
    // in step.
    control->AddItem(item ? item->GetDisplayText() : std::string(), item);
  }
}

// --- reference collection

TKeshObjectReferenceCollection::TKeshObjectReferenceCollection(TCollectionManager* manager,
                                                               TSharedText name)
    : Manager(manager) {
  SetName(name);
}

// The name given to the constructor stands whatever Initialise set.
void TKeshObjectReferenceCollection::Construct() {
  const TSharedText name = GetSharedName();
  TKeshRenderingCollection::Construct();
  SetName(name);
  // Joined after the name is restored, so the manager receives the collection under its final
  // name.
  if (Manager) Manager->AddCollection(this);
  SetIsStreamed(true);
}

void TKeshObjectReferenceCollection::Finalise() {
  // Comes before the inherited Finalise because each deletion still calls Changed, which uses the
  // base class and the manager.
  ClearItems();
  TKeshRenderingCollection::Finalise();
}

void TKeshObjectReferenceCollection::SetOwnerObject(TKeshObject* owner) {
  TKeshRenderingCollection::SetOwnerObject(owner);
  // References made later get the owner in NewReference; those already in the list have to be told
  // here.
  for (TKeshObjectReference* r : Items) r->SetOwnerObject(owner);
}

// An item whose object cannot be found (a bus group the gateway no longer has, a word the
// project lacks) stays in the collection, reads as none and is written with its OID text
// again: dropping it would lose it at the next save.
TKeshObjectReference* TKeshObjectReferenceCollection::NewReference() {
  // The reference takes the ownership flag as it stands now. No events are connected yet: each
  // caller does that at the point that suits it.
  auto* r = New<TKeshObjectReference>(OwnsObjects, false);
  r->SetHolder(this);
  r->SetKeepUnresolved(true);
  r->SetOwnerObject(KeshObject);
  return r;
}

// The items of every collection share these three handlers, each made once for the process:
// an item finds its collection as its holder (a collection gives them to its own items only).
const TKeshReferenceEvent& TKeshObjectReferenceCollection::ExtractWhenReleased() {
  static const TKeshReferenceEvent handler = HolderHandler<TKeshObjectReferenceCollection>(
      [](TKeshObjectReferenceCollection* holder, TKeshObjectReference* item) {
        holder->ExtractReference(item);
      });
  return handler;
}

const TKeshReferenceEvent& TKeshObjectReferenceCollection::ChangedWhenChanged() {
  static const TKeshReferenceEvent handler = HolderHandler<TKeshObjectReferenceCollection>(
      [](TKeshObjectReferenceCollection* holder, TKeshObjectReference*) { holder->Changed(); });
  return handler;
}

const TKeshReferenceEvent& TKeshObjectReferenceCollection::ResortWhenChanged() {
  static const TKeshReferenceEvent handler = HolderHandler<TKeshObjectReferenceCollection>(
      [](TKeshObjectReferenceCollection* holder, TKeshObjectReference*) {
        holder->ResortIfSorted();
      });
  return handler;
}

int TKeshObjectReferenceCollection::GetCount() {
  AcknowledgeChange();
  // Unresolved items are counted as well; nothing is resolved here.
  return static_cast<int>(Items.size());
}

TKeshObject* TKeshObjectReferenceCollection::GetItem(int index) {
  // Resolving comes before the range check because it may shorten the list. The result is null for
  // an item whose object cannot be found.
  ResolveReferences();
  if (index < 0 || index >= static_cast<int>(Items.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Items[static_cast<size_t>(index)]->GetObject();
}

void TKeshObjectReferenceCollection::SetItem(int index, TKeshObject* object) {
  if (!object) throw EKeshCollectionError("Cannot set or append nil pointer to reference list");
  if (IsSet && FindReference(object))
    throw EKeshCollectionError("Collection does not allow duplicate elements");
  if (index < 0 || index >= static_cast<int>(Items.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  Items[static_cast<size_t>(index)]->SetObject(object);
  ResolveReferences();
  // On a sorted collection the object may therefore end up at another position than index.
  if (SortStyle != fcsNone) Sort();
  Changed();
}

int TKeshObjectReferenceCollection::Add(TKeshObject* object) {
  KEL_ASSERT(object,
             "TKeshObjectReferenceCollection can only be used with TKeshObjects or decendants");
  // An object whose parent is already this collection's owner may be in the list, so it is looked
  // up even when duplicates are allowed. For other objects outside a set the linear search is
  // skipped and a second reference may arise.
  bool ownedHere = OwnsObjects && object->GetParent() == KeshObject;
  if (IsSet || ownedHere) {
    int existing = IndexOf(object);
    if (existing >= 0) return existing;
  }
  TKeshObjectReference* r = NewReference();
  try {
    r->SetObject(object);
  } catch (...) {
    // The reference is not in the list yet, so nobody else would free it; the collection is left
    // as it was.
    FreeObject(r);
    throw;
  }
  int index = static_cast<int>(Items.size());
  if (SortStyle != fcsNone) index = FindInsertPosition(object);
  Items.insert(Items.begin() + index, r);
  // Connected only after the insertion, so that SetObject above cannot fire into a collection that
  // does not hold the item yet. The single Changed below reports the addition.
  r->OnReleased = ExtractWhenReleased();
  r->OnChange = ChangedWhenChanged();
  r->OnTargetChanged = ResortWhenChanged();
  Changed();
  return index;
}

void TKeshObjectReferenceCollection::AddItemsOf(TCustomKeshObjectCollection* other) {
  auto* references = dynamic_cast<TKeshObjectReferenceCollection*>(other);
  for (int i = 0; i < other->GetCount(); ++i) {
    if (TKeshObject* item = other->GetItem(i)) {
      Add(item);
    } else if (references) {
      // An unresolved item has no object to add, so its OID text is carried over instead of losing
      // the entry. AddOID reports nothing itself, hence the Changed after it.
      AddOID(references->Reference(i)->GetOID());
      Changed();
    }
  }
}

TKeshObjectReference* TKeshObjectReferenceCollection::AddOID(const std::string& text) {
  TKeshObjectReference* r = NewReference();
  r->OnReleased = ExtractWhenReleased();
  r->OnChange = ResortWhenChanged();
  r->SetOID(text);
  // The item goes to the end whatever the sort style, since the object whose text decides its
  // place may not be known yet. Its change handler sorts the list again later.
  Items.push_back(r);
  return r;
}

// Drops the slot only: the reference stays alive and nothing is reported, which lets Delete free
// it afterwards and Move keep it in a second slot.
void TKeshObjectReferenceCollection::TakeOut(size_t index) {
  Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(index));
}

void TKeshObjectReferenceCollection::ClearItems() {
  TGuiControllerLock lock;
  // Freeing an item may take others out as well, so each index is checked again. If deleting item
  // 4 of five also removes two more, the size is 2, indexes 3 and 2 are passed over and the walk
  // goes on at 1.
  for (int i = static_cast<int>(Items.size()) - 1; i >= 0; --i)
    if (i < static_cast<int>(Items.size())) Delete(i);
}

void TKeshObjectReferenceCollection::Delete(int index) {
  if (index < 0 || index >= static_cast<int>(Items.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  TKeshObjectReference* r = Items[static_cast<size_t>(index)];
  // The slot goes before the reference is freed, so a release event from the dying item finds
  // nothing in ExtractReference and stops there. Unlike that method, this one leaves the item's
  // ownership flag as it is.
  TakeOut(static_cast<size_t>(index));
  Changed();
  FreeObject(r);
}

void TKeshObjectReferenceCollection::Remove(TKeshObject* object) {
  // Takes out every reference to the object, not just the first, and gives up ownership of it.
  // Changed is called at the end even if nothing matched.
  for (int i = static_cast<int>(Items.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(Items.size())) continue;
    TKeshObjectReference* r = Items[static_cast<size_t>(i)];
    // Resolving may drop a reference that names no object.
    if (r->GetObject() == object && object) ExtractReference(r);
  }
  Changed();
}

int TKeshObjectReferenceCollection::IndexOf(TKeshObject* object) {
  // Pending items are resolved first, so an object known so far only by its OID can be found. A
  // null object matches the first unresolved item.
  ResolveReferences();
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->GetTarget() == object) return static_cast<int>(i);
  return -1;
}

TKeshObjectReference* TKeshObjectReferenceCollection::FindReference(TKeshObject* object) {
  // Unlike IndexOf this resolves nothing: an item that still holds only an OID text is not
  // matched.
  for (TKeshObjectReference* r : Items)
    if (r->GetTarget() == object) return r;
  return nullptr;
}

void TKeshObjectReferenceCollection::Extract(int index) {
  if (index < 0 || index >= static_cast<int>(Items.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  ExtractReference(Items[static_cast<size_t>(index)]);
}

void TKeshObjectReferenceCollection::ExtractReference(TKeshObjectReference* reference) {
  auto it = std::find(Items.begin(), Items.end(), reference);
  if (it == Items.end()) return;
  // Erasing first stops a nested call for the same item at the search above. Ownership is given up
  // before the reference is freed so that the object outlives it, and the holder is cleared so
  // that its last events no longer reach this collection. The caller's pointer is invalid
  // afterwards.
  Items.erase(it);
  reference->SetOwnerObject(nullptr);
  reference->SetOwns(false);
  reference->SetHolder(nullptr);
  FreeObject(reference);
  Changed();
}

void TKeshObjectReferenceCollection::Move(int curIndex, int newIndex) {
  int count = static_cast<int>(Items.size());
  KEL_ASSERT(curIndex >= 0 && curIndex < count && newIndex >= 0 && newIndex < count,
             "Cannot move an object at a \"Current Position\" that doesn't exist");
  TKeshObjectReference* r = Items[static_cast<size_t>(curIndex)];
  // The item briefly stands in two slots, and the index of the old one depends on the direction.
  // In A B C D, moving 3 to 1 inserts D at 1 and removes slot 4, giving A D B C. Moving 0 to 2
  // inserts A at 3 and removes slot 0, giving B C A D. The sort style is not consulted, so a later
  // Sort may undo the move.
  if (newIndex < curIndex) {
    Items.insert(Items.begin() + newIndex, r);
    TakeOut(static_cast<size_t>(curIndex) + 1);
  } else {
    Items.insert(Items.begin() + newIndex + 1, r);
    TakeOut(static_cast<size_t>(curIndex));
  }
  Changed();
}

void TKeshObjectReferenceCollection::ResolveReferences() {
  // Lets repeated reads by index skip the walk when no change is pending. The walk runs backwards
  // with a check because Resolve may drop items.
  if (!ChangePublished) return;
  for (int i = static_cast<int>(Items.size()) - 1; i >= 0; --i)
    if (i < static_cast<int>(Items.size())) Items[static_cast<size_t>(i)]->Resolve();
  AcknowledgeChange();
}

void TKeshObjectReferenceCollection::SetIsSet(bool value) {
  IsSet = value;
  if (!value) return;
  for (size_t i = 0; i < Items.size(); ++i) {
    TKeshObject* object = Items[i]->GetTarget();
    if (!object) continue;  // unresolved items are not the same object
    // The first reference to an object stays and later ones go: A B A A becomes A B. Going down
    // from the end means that an erased slot shifts only items already compared.
    for (size_t j = Items.size() - 1; j > i; --j)
      if (Items[j]->GetTarget() == object) ExtractReference(Items[j]);
  }
}

void TKeshObjectReferenceCollection::SetSortStyle(TKeshCollectionSortStyle style) {
  SortStyle = style;
  // Switching to fcsNone leaves the items in their present order.
  if (style != fcsNone && !Items.empty()) Sort();
}

int TKeshObjectReferenceCollection::Compare(TKeshObject* a, TKeshObject* b) {
  switch (SortStyle) {
    case fcsAscending:
    case fcsDescending: {
      // Unresolved items compare as empty text, so they come first in ascending order and last in
      // descending order.
      int c = AnsiCompareText(a ? a->GetDisplayText() : std::string(),
                              b ? b->GetDisplayText() : std::string());
      return SortStyle == fcsAscending ? c : -c;
    }
    case fcsCustom: {
      int position = 0;
      // Without a handler everything compares equal, and the stable sort leaves the order alone.
      if (OnCustomSort) OnCustomSort(a, b, position);
      return position;
    }
    default: return 0;
  }
}

// A merge sort, stable: items that compare equal keep their order, so that sorting again (on
// every load and save) never swaps them. Each merge stays inside its two runs, so a
// comparison that is no consistent order cannot lead it out of the list.
void TKeshObjectReferenceCollection::MergeSort() {
  // The length is read once, so a custom comparison must not add or remove items while sorting.
  const size_t n = Items.size();
  std::vector<TKeshObjectReference*> merged(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      // Both bounds are cut to n, so an odd run at the end is just copied: with five items and
      // width 1, the last round has lo 4 and mid and hi both 5.
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      // The right item is taken only when it is strictly smaller; on a tie the left one goes
      // first, which is what makes the sort stable.
      while (i < mid && j < hi)
        merged[k++] =
            Compare(Items[j]->GetTarget(), Items[i]->GetTarget()) < 0 ? Items[j++] : Items[i++];
      while (i < mid) merged[k++] = Items[i++];
      while (j < hi) merged[k++] = Items[j++];
    }
    Items.swap(merged);
  }
}

void TKeshObjectReferenceCollection::Sort() {
  if (Items.size() > 1) MergeSort();
  Changed();
}

// After the items that compare equal: a loaded item is added before its sort key is read,
// so its place among equal ones must be the order of the file; and adding then costs no move
// of the list.
int TKeshObjectReferenceCollection::FindInsertPosition(TKeshObject* object) {
  // Requires a list already in order under Compare. Adding c to a c c e: mid 2 is c, not greater,
  // so lo becomes 3; mid 3 is e, so hi becomes 3 and the new item goes in at 3, after both equals.
  size_t lo = 0, hi = Items.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (Compare(object, Items[mid]->GetTarget()) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return static_cast<int>(lo);
}

void TKeshObjectReferenceCollection::ResortIfSorted() {
  if (SortStyle != fcsNone) Sort();
}

void TKeshObjectReferenceCollection::Changed() {
  TKeshRenderingCollection::Changed();
  if (Manager) Manager->Changed();
  // A handler that alters the collection gets here again; the base class and manager are told each
  // time, but the event is not entered twice. The flag is also reset on an exception, or the event
  // would stay silent from then on.
  if (OnChange && !InOnChange) {
    InOnChange = true;
    try {
      OnChange(this);
    } catch (...) {
      InOnChange = false;
      throw;
    }
    InOnChange = false;
  }
}

void TKeshObjectReferenceCollection::AcknowledgeChange() {
  TKeshRenderingCollection::AcknowledgeChange();
  // Acknowledging is passed up, so reading the collection also acknowledges the change on its
  // owner.
  if (KeshObject) KeshObject->AcknowledgeChange();
}

void TKeshObjectReferenceCollection::Activate() {
  TKeshRenderingCollection::Activate();
  if (!CascadeActivate) return;
  // A copy is walked because activating an object may change the list; its references must stay
  // alive until the loop ends. Only owned objects that are already resolved are activated.
  std::vector<TKeshObjectReference*> items = Items;
  for (TKeshObjectReference* r : items)
    if (r->GetOwns() && r->GetTarget()) r->GetTarget()->Activate();
}

TKeshElement* TKeshObjectReferenceCollection::FindElement(const std::string& path) {
  if (path.empty()) return this;
  // For "[2].Name" close is 2, the index text is "2" and ".Name" goes on to item 2. An empty path
  // means the collection itself. A path without a filled pair of brackets gives null, whereas a
  // bad number or an index out of range raises.
  size_t close = path.find(']');
  if (path.size() <= 2 || path[0] != '[' || close == std::string::npos || close < 2) return nullptr;
  std::string text = path.substr(1, close - 1);
  int index;
  if (!TryStrToInt(text, index))
    throw EKeshExpressionError("Invalid Expression \"" + path +
                               "\" index does not evaluate as an integer \"" + text + "\"");
  if (index < 0 || index >= GetCount())
    throw EKeshExpressionError("Invalid Expression \"" + path +
                               "\" Index out of range of collection \"" + text + "\"");
  TKeshObject* item = GetItem(index);
  std::string rest = path.substr(close + 1);
  // An unresolved item ends the search with null, even if more of the path is left.
  if (rest.empty() || !item) return item;
  return item->FindElement(rest);
}

TKeshElement* TKeshObjectReferenceCollection::QualifiedElement(TQualifier* qualifier) {
  auto* q = dynamic_cast<TIntegerQualifier*>(qualifier);
  if (!q) throw EKeshExpressionError("Only Integer qualifiers supported");
  if (q->Value < 0) throw EKeshExpressionError("Qualifer value must be greater than 0");
  int count = GetCount();
  if (q->Value >= count)
    throw EKeshExpressionError("Qualifer value must be less than " + std::to_string(count - 1));
  return GetItem(q->Value);
}

// --- owning collection

TKeshObjectCollection::TKeshObjectCollection(TCollectionManager* manager, TSharedText name)
    : TKeshObjectReferenceCollection(manager, name) {
  // Set before any item exists, because NewReference copies the flag into each reference it makes.
  OwnsObjects = true;
}

int TKeshObjectCollection::Add(TKeshObject* object) {
  // An overriding AddNew may add its object itself; while CreateFromSource is calling it, that
  // addition is refused and -1 returned, so the object comes back without a place in the list.
  if (SuppressAdd) return -1;
  return TKeshObjectReferenceCollection::Add(object);
}

TKeshObject* TKeshObjectCollection::CreateFromSource(IKeshObject* source) {
  TKeshObject* made = nullptr;
  if (TKeshObjectBuilder* builder = GetBuilder(source)) {
    try {
      made = builder->Build();
    } catch (...) {
      FreeObject(builder);
      throw;
    }
    FreeObject(builder);
  } else {
    SuppressAdd = true;
    try {
      made = AddNew();
    } catch (...) {
      SuppressAdd = false;
      throw;
    }
    // Cleared on the failing path as well, since a flag left set would make every later Add do
    // nothing.
    SuppressAdd = false;
  }
  KEL_ASSERT(made, "The collection failed to make an object from its source");
  return made;
}

// Reached from CreateFromSource when GetBuilder gives no builder, so a descendant needs an
// override here or a builder.
TKeshObject* TKeshObjectCollection::AddNew() {
  KEL_ASSERT(false,
             "THIS SHOULD NEVER BE CALLED ... YOU FORGOT TO OVERRIDE YOUR DESCENDANT METHOD!!!!");
  return nullptr;
}

TKeshObjectReference* TKeshObjectCollection::AddDeferred(TKeshWorkSpace* workSpace,
                                                         int32_t sessionID) {
  TKeshObjectReference* r = NewReference();
  try {
    // The item holds a workspace and session number in place of an object. It is appended unsorted
    // and without Changed; once its target changes, the handler connected below sorts the list.
    r->SetDeferredSource(this, workSpace, sessionID);
  } catch (...) {
    FreeObject(r);
    throw;
  }
  r->OnReleased = ExtractWhenReleased();
  r->OnChange = ChangedWhenChanged();
  r->OnTargetChanged = ResortWhenChanged();
  Items.push_back(r);
  return r;
}
