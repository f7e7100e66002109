// The class library's object with assignment support: Assign asks the source to copy
// itself into the destination, and a pair that does not know each other refuses.
#pragma once

#include "kel_common/Kel_Class.h"

class TPersistent : public TObject {
  KEL_CLASS(TPersistent, TObject)
 public:
  // Copies Source into this object; nil or an unknown class raises EConvertError.
  virtual void Assign(TPersistent* Source);
  // Copies this object into Dest; the root refuses every destination.
  virtual void AssignTo(TPersistent* Dest);

 protected:
  // Raises EConvertError "Cannot assign a <source class> to a <this class>".
  [[noreturn]] void AssignError(TPersistent* Source);
};
