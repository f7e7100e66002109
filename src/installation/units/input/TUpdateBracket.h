// Whether a unit is inside an update of its own, and what that allows. The update bracket is
// the base object's (kel_common/Kel_ScopeEnd.h).
#pragma once

#include "kel_common/Kel_ScopeEnd.h"
#include "keshxml/Kel_TCustomKeshObject.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_ObjectXML.h"
#include "keshxml/Kel_TKeshEntityManager.h"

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
