/*
 * Keeps a list of remotes in which some items are only referred to and others are owned. AddNew
 * records what it makes in Made, and SetCount and Finalise free only what is recorded there.
 * Remotes of the network's unit list therefore outlive the collection.
 */
#include "installation/units/wireless/Kel_TZarnRemoteControl.h"

#include <algorithm>

#include "installation/entity/TStandardZarnApplications.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"

std::string TZarnRemoteControl::GetApplicationName() { return UnusedText; }

std::string TZarnRemoteControl::GetApplication2Name() { return UnusedText; }

TZarnRemoteControlCollection::TZarnRemoteControlCollection(TCollectionManager* manager,
                                                           std::string name)
    : TKeshObjectReferenceCollection(manager, std::move(name)) {}

void TZarnRemoteControlCollection::Construct() {
  inherited::Construct();
  TagText = "Remotes";
}

void TZarnRemoteControlCollection::Finalise() {
  // The references go first, so the list holds no pointer to a freed remote.
  Clear();
  for (TZarnRemoteControl* remote : Made) FreeObject(remote);
  Made.clear();
  inherited::Finalise();
}

void TZarnRemoteControlCollection::SetCount(int n) {
  while (GetCount() < n) AddNew();
  while (GetCount() > n) {
    TKeshObject* last = GetItem(GetCount() - 1);
    Delete(GetCount() - 1);
    // Only a remote found in Made is freed, and only after it has left the list.
    if (auto made = std::find(Made.begin(), Made.end(), last); made != Made.end()) {
      Made.erase(made);
      FreeObject(last);
    }
  }
  KEL_ASSERT(GetCount() == n, "Assertion failure");
}

TZarnRemoteControl* TZarnRemoteControlCollection::AddNew() {
  TKeshObject* owner = GetKeshObject();
  KEL_ASSERT(owner, "Collection has no owner object");
  auto* remote = New<TZarnRemoteControl>(owner->TCustomKeshObject::GetWorkSpace());
  Made.push_back(remote);
  Add(remote);
  return remote;
}

TZarnRemoteControl* TZarnRemoteControlCollection::FindBySerialNumber(const std::string& text) {
  const std::string wanted = Trim(text);
  for (int i = 0; i < GetCount(); ++i) {
    TZarnRemoteControl* remote = RemoteAt(i);
    if (!remote) continue;
    const std::string serial = Trim(remote->GetSerialNumber());
    // A blank search text finds nothing, because remotes with a blank serial number are passed
    // over.
    if (!serial.empty() && serial == wanted) return remote;
  }
  return nullptr;
}
