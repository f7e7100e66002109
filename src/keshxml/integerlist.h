// A list of (integer, object) pairs, sorted or unsorted: the free-slot list and the
// session-ID index of the workspace object lists are built on it.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TPersistent.h"

KEL_EXCEPTION(EIntListError, EListError)

enum TIntListDuplicates : uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

class TIntList : public TPersistent {
  KEL_CLASS(TIntList, TPersistent)
 public:
  std::function<void(TObject* Sender)> OnChange;
  std::function<void(TObject* Sender)> OnChanging;
  TIntListDuplicates Duplicates = dupIgnore;

  int Count() const { return static_cast<int>(Items.size()); }
  int GetCapacity() const { return Capacity; }
  void SetCapacity(int capacity);
  bool GetSorted() const { return Sorted; }
  void SetSorted(bool sorted);

  int32_t GetItem(int index) const;
  // Refused in a sorted list.
  void SetItem(int index, int32_t value);
  TObject* GetObject(int index) const;
  void SetObject(int index, TObject* object);

  // Sorted: at the searched position (an equal value is ignored, accepted or refused);
  // unsorted: appended. Answers the index.
  int Add(int32_t value);
  int AddObject(int32_t value, TObject* object);
  // Refused in a sorted list.
  void Insert(int index, int32_t value);
  void InsertObject(int index, int32_t value, TObject* object);
  void Delete(int index);
  void Clear();
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  // Binary search of a sorted list; with duplicates accepted the first equal value.
  bool Find(int32_t value, int& index) const;
  int IndexOf(int32_t value) const;
  void Sort();

  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate();

  void Assign(TPersistent* Source) override;

  // One decimal integer per line (CR LF).
  void LoadFromStream(std::istream& stream);
  void SaveToStream(std::ostream& stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  // 4-byte little-endian integers.
  void LoadFromBinaryStream(std::istream& stream);
  void SaveToBinaryStream(std::ostream& stream) const;
  void LoadFromBinaryFile(const std::string& fileName);
  void SaveToBinaryFile(const std::string& fileName) const;

 private:
  struct TIntItem {
    int32_t Value;
    TObject* Object;
  };

  void Changing();
  void Changed();
  void Grow();
  void CheckIndex(int index) const;
  void InsertItem(int index, int32_t value, TObject* object);
  void QuickSort(int lo, int hi);
  template <class Load>
  void Reload(Load load);

  std::vector<TIntItem> Items;
  int Capacity = 0;
  bool Sorted = false;
  int UpdateCount = 0;
};
