// Holds an object inside one update for the bracket's lifetime, so that a failure on the way
// still ends the update: the object then tells its change once, when the bracket closes.
#pragma once

#include <exception>

#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TCustomKeshObject.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_ObjectXML.h"
#include "keshxml/Kel_TKeshEntityManager.h"

class TUpdateBracket {
 public:
  explicit TUpdateBracket(TBASEObject* object) : Object(object) { Object->BeginUpdate(); }
  ~TUpdateBracket() noexcept(false) {
    // A failure of the closing notification is dropped while another one unwinds.
    if (std::uncaught_exceptions() > Unwinding) {
      try {
        Object->EndUpdate();
      } catch (...) {}
    } else {
      Object->EndUpdate();
    }
  }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TBASEObject* Object;
  int Unwinding = std::uncaught_exceptions();
};

// Whether the object is inside an update of its own: an attribute's change brackets its owner
// too, so only a bracket beyond those of its attributes counts.
inline bool IsInOwnUpdate(TCustomKeshObject* object) {
  return object->GetUpdateCount() > object->Attributes()->GetUpdateCount();
}

// Whether a change of application may re-bind the unit's groups now: only a built unit does,
// and not while it is read from XML or while an agent's read fills it inside its update (the
// read sets every group itself), so that reading never makes groups.
inline bool MayRebindGroupsOf(TKeshObject* unit) {
  return unit->GetState() == fosAlive && !IsInOwnUpdate(unit) && !IsReadingObjectXML();
}
