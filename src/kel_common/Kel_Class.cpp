/*
 * Gives the root class a metaclass without a parent and has metaclasses build instances, refusing
 * those without a factory.
 */
#include "kel_common/Kel_Class.h"

#include "kel_common/Kel_Exception.h"

TClass TObject::StaticClass() {
  static const TMetaClass meta("TObject", nullptr, [] { return New<TObject>(); });
  return &meta;
}

TObject* TMetaClass::Create() const {
  if (!Factory) throw EAbstractClass("Cannot create an instance of abstract class " + NameText);
  return Factory();
}
