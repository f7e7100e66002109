/*
 * Keeps integers, each with an object pointer, in one vector, and searches it by halving while the
 * list is sorted. Edits are bracketed by Changing and Changed, which call the handlers only while
 * UpdateCount is zero, so a series of edits can end in a single OnChange. Both loads go through
 * Reload and add their values one by one, so a sorted list stays in order and applies its
 * duplicate rule to them. The object pointers are not owned: removing an item does not free its
 * object, and neither file format stores it.
 */
#include "keshxml/integerlist.h"

#include <fstream>
#include <istream>
#include <ostream>

void TIntList::Changing() {
  if (UpdateCount == 0 && OnChanging) OnChanging(this);
}

void TIntList::Changed() {
  if (UpdateCount == 0 && OnChange) OnChange(this);
}

// A call without an open bracket does nothing. The call that closes the outermost one reports a
// change, even if no item was touched.
void TIntList::EndUpdate() {
  if (UpdateCount > 0 && --UpdateCount == 0) Changed();
}

// A capacity below the item count is raised to it, so no item is lost. reserve does not shrink the
// vector, so a smaller value frees no memory.
void TIntList::SetCapacity(int capacity) {
  if (capacity < Count()) capacity = Count();
  Capacity = capacity;
  Items.reserve(static_cast<size_t>(capacity));
}

void TIntList::Grow() {
  // From empty the capacity runs 4, 8, 12, 28, 44, 60, 76 and then grows by a quarter, to 95.
  int delta = Capacity > 64 ? Capacity / 4 : (Capacity > 8 ? 16 : 4);
  SetCapacity(Capacity + delta);
}

void TIntList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EIntListError("Index out of range");
}

int32_t TIntList::GetItem(int index) const {
  CheckIndex(index);
  return Items[static_cast<size_t>(index)].Value;
}

void TIntList::SetItem(int index, int32_t value) {
  if (Sorted) throw EIntListError("Insert not allowed in sorted list");
  CheckIndex(index);
  Changing();
  Items[static_cast<size_t>(index)].Value = value;
  Changed();
}

TObject* TIntList::GetObject(int index) const {
  CheckIndex(index);
  return Items[static_cast<size_t>(index)].Object;
}

void TIntList::SetObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  Items[static_cast<size_t>(index)].Object = object;
  Changed();
}

// The index must already lie in 0 to Count: InsertObject checks it, and AddObject takes it from
// Count or Find.
void TIntList::InsertItem(int index, int32_t value, TObject* object) {
  if (Count() == Capacity) Grow();
  Changing();
  Items.insert(Items.begin() + index, TIntItem{value, object});
  Changed();
}

int TIntList::Add(int32_t value) { return AddObject(value, nullptr); }

int TIntList::AddObject(int32_t value, TObject* object) {
  int index = Count();
  // Find replaces index with the place that keeps the order, also when the value is new. In an
  // unsorted list the value goes to the end and Duplicates is not consulted.
  if (Sorted && Find(value, index)) {
    if (Duplicates == dupIgnore) return index;
    if (Duplicates == dupError) throw EIntListError("Duplicate integer");
  }
  InsertItem(index, value, object);
  return index;
}

void TIntList::Insert(int index, int32_t value) { InsertObject(index, value, nullptr); }

void TIntList::InsertObject(int index, int32_t value, TObject* object) {
  if (Sorted) throw EIntListError("Insert not allowed in sorted list");
  if (index < 0 || index > Count()) throw EIntListError("Index out of range");
  InsertItem(index, value, object);
}

void TIntList::Delete(int index) {
  CheckIndex(index);
  Changing();
  Items.erase(Items.begin() + index);
  Changed();
}

void TIntList::Clear() {
  if (Items.empty()) return;
  Changing();
  Items.clear();
  Changed();
}

void TIntList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(Items[static_cast<size_t>(index1)], Items[static_cast<size_t>(index2)]);
  Changed();
}

// newIndex counts positions after the item has been taken out: moving 0 to 2 in 5, 6, 7 gives 6,
// 7, 5.
void TIntList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  Changing();
  TIntItem item = Items[static_cast<size_t>(curIndex)];
  Items.erase(Items.begin() + curIndex);
  Items.insert(Items.begin() + newIndex, item);
  Changed();
}

// Needs ascending items. Without a match index is where the value belongs: 6 in 3, 5, 5, 9 gives
// 3. Under dupAccept the search goes on to the left after a match, so 5 gives 1, the first of the
// equal ones.
bool TIntList::Find(int32_t value, int& index) const {
  bool found = false;
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int32_t v = Items[static_cast<size_t>(mid)].Value;
    if (v < value) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (v == value) {
        found = true;
        // This puts lo above hi and ends the loop with index on the match; without dupAccept one
        // match is enough.
        if (Duplicates != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

int TIntList::IndexOf(int32_t value) const {
  if (Sorted) {
    int index;
    return Find(value, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (Items[static_cast<size_t>(i)].Value == value) return i;
  return -1;
}

void TIntList::QuickSort(int lo, int hi) {
  while (lo < hi) {
    int i = lo, j = hi;
    // The pivot is held by value because the swaps may move its item. Both scans stop at an equal
    // value, which keeps them inside the range. Items with equal values may change places.
    int32_t pivot = Items[static_cast<size_t>((lo + hi) / 2)].Value;
    while (i <= j) {
      while (Items[static_cast<size_t>(i)].Value < pivot) ++i;
      while (Items[static_cast<size_t>(j)].Value > pivot) --j;
      if (i <= j) {
        std::swap(Items[static_cast<size_t>(i)], Items[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    }
    if (lo < j) QuickSort(lo, j);
    // The right part is handled by the loop instead of a second recursion.
    lo = i;
  }
}

void TIntList::Sort() {
  if (Count() < 2) return;
  Changing();
  QuickSort(0, Count() - 1);
  Changed();
}

void TIntList::SetSorted(bool sorted) {
  if (sorted == Sorted) return;
  // The items are put in order before the flag is set, since IndexOf and AddObject search by
  // halving once it is.
  if (sorted) Sort();
  Sorted = sorted;
}

void TIntList::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TIntList*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  BeginUpdate();
  Items = other->Items;
  if (Capacity < Count()) SetCapacity(Count());
  // The source may be in another order. For an empty list the upper bound is -1 and QuickSort does
  // nothing.
  if (Sorted) QuickSort(0, Count() - 1);
  EndUpdate();
}

// Closes the update bracket on failure too, or the list would stay silent afterwards. The old
// items are gone by then, and those read before the error remain.
template <class Load>
void TIntList::Reload(Load load) {
  BeginUpdate();
  try {
    Items.clear();
    load();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TIntList::LoadFromStream(std::istream& stream) {
  Reload([&] {
    std::string line;
    while (std::getline(stream, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (line.empty()) continue;
      size_t used = 0;
      long long v = 0;
      try {
        v = std::stoll(line, &used);
      } catch (const std::exception&) {
        // stoll throws for text without digits and for numbers beyond long long; 0 fails the
        // length test below, so both end in EConvertError.
        used = 0;
      }
      // "12a" stops after 2 of 3 characters, and 3000000000 fits long long but not 32 bits; both
      // raise.
      if (used != line.size() || v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("'" + line + "' is not a valid integer value");
      Add(static_cast<int32_t>(v));
    }
  });
}

void TIntList::SaveToStream(std::ostream& stream) const {
  for (const TIntItem& item : Items) stream << item.Value << "\r\n";
}

void TIntList::LoadFromBinaryStream(std::istream& stream) {
  Reload([&] {
    unsigned char b[4];
    // Reading ends at the first group shorter than four bytes, which is dropped. The lowest byte
    // comes first: 1, 2, 0, 0 gives 513.
    while (stream.read(reinterpret_cast<char*>(b), 4))
      Add(static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                               (uint32_t(b[3]) << 24)));
  });
}

void TIntList::SaveToBinaryStream(std::ostream& stream) const {
  for (const TIntItem& item : Items) {
    // Shifting the unsigned form fixes the byte order whatever the machine's own: -2 is written as
    // FE FF FF FF.
    auto v = static_cast<uint32_t>(item.Value);
    char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                 char((v >> 24) & 0xFF)};
    stream.write(b, 4);
  }
}

namespace {

template <class Stream>
Stream OpenOrRaise(const std::string& fileName, std::ios::openmode mode) {
  Stream stream(fileName, mode);
  if (!stream) throw EInOutError("Cannot open file \"" + fileName + "\"");
  return stream;
}

}  // namespace

void TIntList::LoadFromFile(const std::string& fileName) {
  auto stream = OpenOrRaise<std::ifstream>(fileName, std::ios::binary);
  LoadFromStream(stream);
}

void TIntList::SaveToFile(const std::string& fileName) const {
  // Binary mode keeps the CR LF that SaveToStream writes from being translated again on Windows.
  auto stream = OpenOrRaise<std::ofstream>(fileName, std::ios::binary | std::ios::trunc);
  SaveToStream(stream);
  if (!stream.flush()) throw EInOutError("Cannot write file \"" + fileName + "\"");
}

void TIntList::LoadFromBinaryFile(const std::string& fileName) {
  auto stream = OpenOrRaise<std::ifstream>(fileName, std::ios::binary);
  LoadFromBinaryStream(stream);
}

void TIntList::SaveToBinaryFile(const std::string& fileName) const {
  auto stream = OpenOrRaise<std::ofstream>(fileName, std::ios::binary | std::ios::trunc);
  SaveToBinaryStream(stream);
  // Buffered output may fail only when flushed, and the stream's destructor would not report it.
  if (!stream.flush()) throw EInOutError("Cannot write file \"" + fileName + "\"");
}
