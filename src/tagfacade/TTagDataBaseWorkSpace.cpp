#include "TTagDataBaseWorkSpace.h"

#include "keshxml/Kel_TOIDAttribute.h"

TTagDataBaseWorkSpace::TTagDataBaseWorkSpace() {
  Version = "1.0";
  SaveInStudio = true;
}

void TTagDataBaseWorkSpace::SetID(const std::string&) {
  throw ETagKeshFacadeError("Cannot Set the ID of a TTagDataBaseWorkSpace");
}

TOIDAttribute* TTagDataBaseWorkSpace::CreateOIDAttribute(TCustomKeshObject*) {
  return New<TStringOid>(nullptr, "OID", "", false);
}
