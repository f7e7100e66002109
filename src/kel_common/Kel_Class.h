// Class references for a code base that handles classes as values: registries keyed by
// class, factories that construct "any descendant of", XML element names taken from the
// class name. One TMetaClass per class, reached through StaticClass() or ClassType().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

class TObject;

struct TMetaClass {
  const char* Name;
  const TMetaClass* Parent;
  // Builds an instance through the two-phase road (see New); empty for abstract classes.
  std::function<TObject*()> Factory;

  const std::string& ClassName() const { return NameText; }
  bool InheritsFrom(const TMetaClass* ancestor) const {
    for (const TMetaClass* c = this; c; c = c->Parent)
      if (c == ancestor) return true;
    return false;
  }
  // The class's own factory; raises EAbstractClass when the class has none.
  TObject* Create() const;

  TMetaClass(const char* name, const TMetaClass* parent, std::function<TObject*()> factory)
      : Name(name), Parent(parent), Factory(std::move(factory)), NameText(name) {}

 private:
  std::string NameText;
};

using TClass = const TMetaClass*;

// Root of every class that is handled by class reference. A class whose construction or
// destruction must run virtual code puts it into AfterConstruction / BeforeDestruction,
// which New and FreeObject run once the object is complete.
class TObject {
 public:
  virtual ~TObject() = default;
  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassType()->ClassName(); }
  bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }
  template <class T>
  bool Is() const {
    return dynamic_cast<const T*>(this) != nullptr;
  }

  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
};

// dynamic_cast for classes declared with KEL_CLASS: the walk up the class references costs a
// few compares where the runtime's search of a deep hierarchy costs hundreds, which counts in
// look-ups that test every item of a collection.
template <class T>
T* ClassCast(TObject* object) {
  static_assert(std::is_same_v<typename T::TKelOwnClass, T>, "T needs a KEL_CLASS of its own");
  return object && object->InheritsFrom(T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}

// Builds T and runs its after-construction hooks.
template <class T, class... Args>
T* New(Args&&... args) {
  T* obj = new T(std::forward<Args>(args)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    delete obj;
    throw;
  }
  return obj;
}

// Runs the before-destruction hooks, then deletes. Accepts nullptr.
inline void FreeObject(TObject* obj) {
  if (!obj) return;
  obj->BeforeDestruction();
  delete obj;
}

// FreeAndNil
template <class T>
void FreeAndNil(T*& obj) {
  T* tmp = obj;
  obj = nullptr;
  FreeObject(tmp);
}

struct TObjectDeleter {
  void operator()(TObject* obj) const { FreeObject(obj); }
};
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

template <class T, class... Args>
TOwned<T> MakeOwned(Args&&... args) {
  return TOwned<T>(New<T>(std::forward<Args>(args)...));
}

namespace kel::detail {
template <class T>
std::function<TObject*()> FactoryFor() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
    return {};
  else
    return [] { return static_cast<TObject*>(New<T>()); };
}
}  // namespace kel::detail

// In the class body: KEL_CLASS(TThing, TParent)
// The class gets StaticClass(), ClassType() and, when default-constructible and concrete,
// a factory on its metaclass.
#define KEL_CLASS(Cls, ParentCls)                                   \
 public:                                                            \
  using inherited = ParentCls;                                      \
  using TKelOwnClass = Cls;                                         \
  static TClass StaticClass() {                                     \
    static_assert(std::is_base_of_v<ParentCls, Cls>);               \
    static const TMetaClass meta(#Cls, ParentCls::StaticClass(),    \
                                 ::kel::detail::FactoryFor<Cls>()); \
    return &meta;                                                   \
  }                                                                 \
  TClass ClassType() const override { return StaticClass(); }       \
                                                                    \
 private:

// Same, for a class whose name as data differs from its C++ name (kept for aliases).
#define KEL_CLASS_NAMED(Cls, Name, ParentCls)                       \
 public:                                                            \
  using inherited = ParentCls;                                      \
  using TKelOwnClass = Cls;                                         \
  static TClass StaticClass() {                                     \
    static_assert(std::is_base_of_v<ParentCls, Cls>);               \
    static const TMetaClass meta(Name, ParentCls::StaticClass(),    \
                                 ::kel::detail::FactoryFor<Cls>()); \
    return &meta;                                                   \
  }                                                                 \
  TClass ClassType() const override { return StaticClass(); }       \
                                                                    \
 private:
