// Lists of objects that own them by default: the base of the error and preference managers,
// the framework's entity managers, factories and listener managers.
#pragma once

#include <initializer_list>
#include <vector>

#include "kel_common/Kel_TBaseObject.h"

class TCustomObjectManager : public TBASEObject {
  KEL_CLASS(TCustomObjectManager, TBASEObject)
 public:
  TCustomObjectManager() = default;
  TCustomObjectManager(const TCustomObjectManager&) = delete;
  TCustomObjectManager& operator=(const TCustomObjectManager&) = delete;
  // A manager that was deleted without FreeObject still frees what it owns.
  ~TCustomObjectManager() override;

  // When set, Clear and Delete free the objects. First, where it takes no room of its own:
  // every object of the model holds two managers.
  bool OwnsObjects = true;
  // The managed objects in insertion order.
  std::vector<TObject*> Items;

  // Appends without a duplicate check; answers the new index.
  int Add(TObject* obj);
  TObject* GetItem(int index) const;

  virtual int GetCount() const;
  // A hook for descendants.
  virtual void Refresh();
  virtual void Clear();
  virtual void DeleteLast();
  virtual void Delete(TObject* obj);

  void BeforeDestruction() override;

 private:
  void FreeItems();
};

class TObjectManager : public TCustomObjectManager {
  KEL_CLASS(TObjectManager, TCustomObjectManager)
};

// Typed access for a manager that holds one kind of object. The class reference stays that
// of Base, so a descendant declares KEL_CLASS(TMyManager, TTypedObjectManager<TMyItem>).
template <class T, class Base = TObjectManager>
class TTypedObjectManager : public Base {
 public:
  using Base::Base;

  int Add(T* obj) { return Base::Add(obj); }
  T* GetItem(int index) const { return static_cast<T*>(Base::GetItem(index)); }
  T* operator[](int index) const { return GetItem(index); }

  struct iterator {
    std::vector<TObject*>::const_iterator It;
    T* operator*() const { return static_cast<T*>(*It); }
    iterator& operator++() {
      ++It;
      return *this;
    }
    bool operator==(const iterator&) const = default;
  };
  iterator begin() const { return {this->Items.begin()}; }
  iterator end() const { return {this->Items.end()}; }
};

// Index of the first element that is obj itself, -1 when none.
template <class Range>
int IndexOfObject(const TObject* obj, const Range& objects) {
  int i = 0;
  for (const auto* o : objects) {
    if (o == obj) return i;
    ++i;
  }
  return -1;
}
int IndexOfObject(const TObject* obj, std::initializer_list<const TObject*> objects);

// Index of the first class that obj's class is or descends from, -1 when none (or no object).
int IndexOfInheritedClass(const TObject* obj, const std::vector<TClass>& classes);
int IndexOfInheritedClass(const TObject* obj, std::initializer_list<TClass> classes);
