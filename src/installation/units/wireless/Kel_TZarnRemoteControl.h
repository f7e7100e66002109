// Wireless remote controls: bus units of their own in the network's unit list, without
// applications, whose key positions map to the key codes the remote sends. A wireless input
// unit keeps the network's remotes in a TZarnRemoteControlCollection to pair with them.
#pragma once

#include <string>
#include <vector>

#include "installation/entity/TZarnUnit.h"

class TZarnRemoteControl : public TZarnUnit {
  KEL_CLASS(TZarnRemoteControl, TZarnUnit)
 public:
  using inherited::inherited;
  // The tag name.
  std::string DoGetDisplayText() override { return GetTagName(); }
  // "<Unused>": a remote has no applications.
  std::string GetApplicationName() override;
  std::string GetApplication2Name() override;
  // The key code a key position sends; 0 here.
  virtual int KeyCodeAt(int position) { return 0; }
  // 0 here.
  virtual int KeyCount() { return 0; }
};

// Refers to remotes of the network's unit list; remotes it makes itself (AddNew) belong to
// it, since nothing else holds them.
class TZarnRemoteControlCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TZarnRemoteControlCollection, TKeshObjectReferenceCollection)
 public:
  explicit TZarnRemoteControlCollection(TCollectionManager* manager = nullptr,
                                        std::string name = "Remotes");
  TZarnRemoteControl* RemoteAt(int index) {
    return dynamic_cast<TZarnRemoteControl*>(GetItem(index));
  }
  // Adds new remotes or takes out the last items until the count is n.
  virtual void SetCount(int n);
  // A remote made in the workspace of the collection's owner, appended.
  virtual TZarnRemoteControl* AddNew();
  // The first remote whose serial number is not empty and, trimmed, equals the trimmed text
  // exactly (case matters); none without one.
  TZarnRemoteControl* FindBySerialNumber(const std::string& text);

 protected:
  void Construct() override;
  void Finalise() override;

 private:
  std::vector<TZarnRemoteControl*> Made;  // owned
};
