/*
 * Copying is dispatched twice: Assign hands the work to the source's AssignTo, whose root version
 * calls the destination's AssignError, so an unmatched pair ends in an exception.
 */
#include "kel_common/Kel_TPersistent.h"

#include "kel_common/Kel_Exception.h"

void TPersistent::Assign(TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  std::string sourceName = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}
