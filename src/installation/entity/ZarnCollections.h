// Look-ups that the bus model's collections share: the first item of a class that passes a
// test, the first named so without regard to case, and the smallest free number of a range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoObject.h"

// Index of the first item of class T that the test accepts; -1 when none.
template <class T, class Test>
int IndexOfItem(TCustomKeshObjectCollection* collection, Test test) {
  for (int i = 0; i < collection->GetCount(); ++i)
    if (T* item = ClassCast<T>(collection->GetItem(i)); item && test(item)) return i;
  return -1;
}

template <class T, class Test>
T* FirstItem(TCustomKeshObjectCollection* collection, Test test) {
  int index = IndexOfItem<T>(collection, test);
  return index >= 0 ? static_cast<T*>(collection->GetItem(index)) : nullptr;
}

// The first item other than except whose tag name equals the text without regard to case.
template <class T>
T* FindByTagNameIgnoringCase(TCustomKeshObjectCollection* collection, const std::string& text,
                             T* except = nullptr) {
  return FirstItem<T>(
      collection, [&](T* item) { return item != except && SameText(item->GetTagName(), text); });
}

// The first item other than except whose address is the number.
template <class T>
T* FindByAddressExcept(TCustomKeshObjectCollection* collection, int32_t number,
                       T* except = nullptr) {
  return FirstItem<T>(collection,
                      [&](T* item) { return item != except && item->GetAddress() == number; });
}

// The number an application or group stands at: the address it holds. One the gateway holds
// without its address (an add cut before its address was written) reads as 255 but stands at no
// number: no look-up by number finds it, and it is never the <Unused> one, so nothing hides it,
// takes it for the <Unused> one, names it or is made on it. A half object the installer kept
// stands at the number it holds, so no second one is made there.
inline std::optional<int32_t> NumberHeld(TQaldoObject* item) {
  if (!item || HeldWithoutAddress(item)) return std::nullopt;
  return item->GetAddress();
}

inline bool HeldAtNumber(TQaldoObject* item, int32_t number) { return NumberHeld(item) == number; }

// Whether the application or group is its kind's <Unused> one, the one at 255 (the number of
// the unused application and of every application's unused group).
inline bool IsUnusedObject(TQaldoObject* item) { return HeldAtNumber(item, 255); }

// A unit bound to an application, group or level that stands at no number: nothing of the unit
// is written, since any number written in its place (255 the likeliest) binds the unit to
// another object than the one the installer was shown. The message names the object, and
// once the write road adds it, the unit.
KEL_EXCEPTION(EHeldWithoutNumber, EQaldoObjectException)

// The number a unit (or a bus command) is given for the application or group it names: none
// where it names nothing, the number the object stands at, else raises EHeldWithoutNumber
// naming the object. Every such number that leaves the program is taken here.
inline int32_t WrittenNumber(TQaldoObject* item, int32_t none = 255) {
  if (!item) return none;
  if (const std::optional<int32_t> number = NumberHeld(item)) return *number;
  throw EHeldWithoutNumber(item->GetGatewayKind() + " \"" + item->GetTagName() +
                           "\", which the gateway holds without its address, has no number "
                           "to write");
}

// The first application or group other than except that the gateway holds at the number.
template <class T>
T* FindHeldAtNumberExcept(TCustomKeshObjectCollection* collection, int32_t number,
                          T* except = nullptr) {
  return FirstItem<T>(collection,
                      [&](T* item) { return item != except && HeldAtNumber(item, number); });
}

// The smallest number from first to last that no item has as its address; -1 when all are.
template <class T>
int32_t FirstFreeAddress(TCustomKeshObjectCollection* collection, int32_t first, int32_t last) {
  for (int32_t number = first; number <= last; ++number)
    if (!FindByAddressExcept<T>(collection, number)) return number;
  return -1;
}
