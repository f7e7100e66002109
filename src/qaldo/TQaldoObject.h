// The bases of the bus model's framework objects: persisted objects, helpers that are never
// persisted, typed collections, and the bus object with a tag name, an address and a
// description that is addressed on the gateway server by its address while its OID is a
// placeholder and by "!" and its OID afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TPersistableObject.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "qaldo/TQaldoAttribute.h"

class TKelAttribute;
class TKeshWorkSpace;
class TQaldoCommunicator;

class TZarnObject : public TPersistableObject {
  KEL_CLASS(TZarnObject, TPersistableObject)
 public:
  using inherited::inherited;
};

class TZarnNonPersistantObject : public TKeshObject {
  KEL_CLASS(TZarnNonPersistantObject, TKeshObject)
 public:
  using inherited::inherited;
};

class TQaldoObjectManager : public TKelCollection {
  KEL_CLASS(TQaldoObjectManager, TKelCollection)
 public:
  using inherited::inherited;
};

// A new T in the workspace of the collection's owner, appended to the collection.
template <class T>
T* AddNewInOwnerWorkSpace(TKeshObjectCollection* collection) {
  TKeshObject* owner = collection->GetKeshObject();
  KEL_ASSERT(owner, "Collection has no owner object");
  T* item = New<T>(owner->TCustomKeshObject::GetWorkSpace());
  collection->Add(item);
  return item;
}

// An address held as text ("7", "254/56/7", "$1F", "NA"), read as an integer through a cache
// that every change of the text makes stale.
class TQaldoAddressAttribute : public TStringAttribute {
  KEL_CLASS(TQaldoAddressAttribute, TStringAttribute)
 public:
  using inherited::inherited;

  // "NA" reads 0 and an empty text 255; otherwise the part after the last slash (a slash in
  // first place does not count), "$" for hexadecimal. Other text raises EConvertError.
  int32_t GetValue();
  // At least two upper-case hexadecimal digits.
  std::string GetHexText();
  // "Undefined" for an empty text, else at least three decimal digits.
  std::string GetDecimalText();

  void Clear() override;
  void ParseString(const std::string& text) override;

 protected:
  void Initialise() override;

 private:
  int32_t CachedValue = 0;
  bool Stale = true;
};

class TQaldoObject : public TZarnObject {
  KEL_CLASS(TQaldoObject, TZarnObject)
 public:
  using inherited::inherited;

  TKelTagAttribute* TagName = nullptr;        // owned by the attribute manager
  TQaldoAddressAttribute* Address = nullptr;  // owned by the attribute manager
  TStringAttribute* Description = nullptr;    // owned by the attribute manager

  // The object's path on the server; the bus model's classes give their full paths.
  virtual std::string GetQualifiedAddress();
  // "007 Kitchen"
  virtual std::string GetAddressAndTag();
  // The tag name's changing handler: the new text loses its blanks at both ends.
  virtual void NormaliseTagName(TKeshAttribute* Sender, const std::string& OldValue,
                                std::string& NewValue, bool& Allow);
  // The communicator of the object's gateway workspace; none in any other workspace.
  virtual TQaldoCommunicator* GetCommunicator();
  // The element the gateway's database holds the object as ("Application", "Unit", ...); the
  // model's own name where the two are the same.
  virtual std::string GetGatewayKind() { return GetName(); }
  // Whether the object stands in the gateway's database: one on the bus alone may carry the
  // OID of its database copy for a while, and is no object of the database under it.
  virtual bool InTheGatewaysDatabase() { return true; }

  // "<class name>: <tag name>"
  std::string DoGetDisplayText() override;

  int32_t GetAddress() { return Address->GetValue(); }
  std::string GetAddressDecimal() { return std::to_string(GetAddress()); }
  std::string GetAddressHex() { return Address->GetHexText(); }
  void SetAddress(int32_t address) { Address->SetAsString(std::to_string(address)); }
  std::string GetDescription() { return Description->GetAsString(); }
  void SetDescription(const std::string& text) { Description->SetAsString(text); }
  std::string GetTagName() { return TagName->GetAsString(); }
  // The OID still holds the placeholder the workspace gave it.
  bool HasPlaceholderOid();
  // The connection on which this program's add was given the OID (TQaldoCommunicator::
  // ConnectionNumber); none for an object read from the gateway.
  uint32_t AddedOnConnection = 0;
  // The qualified address while the OID is a placeholder, else "!" and the OID.
  std::string GetObjectPath();

  // The names other parts of the code base use for the same two paths.
  std::string GetAddressText() { return GetQualifiedAddress(); }
  std::string ResolveObjectPath() { return GetObjectPath(); }

 protected:
  void Initialise() override;
};

// The object of the gateway's database the model holds under the OID; none where it holds
// none (a unit on the bus alone that carries its copy's OID is none).
TQaldoObject* DatabaseObjectByOID(TKeshWorkSpace* space, const std::string& oid);
// The folder below its owner in which the gateway keeps an object of the kind ("Languages" for
// a network's "Language" entries, "TagsLbx" for a group's or level's "TagLbx" label tags): the
// parent a held object names is that folder. None for the kinds held right below their owner.
std::string GatewayFolderOf(const std::string& kind);

// Saves an object the program has just made and put into the model (its SaveWith, or through
// the save given). The gateway holds it once it gave it an OID; when the save fails before
// that (refused, or the gateway gone), the object leaves the model again: freed, which takes
// it out of its collection and every view, and the pointer is nil before the failure passes
// on. An object the gateway took stays, as the gateway holds it. Every add of the bus model
// and its browser goes through here.
void SaveNewOrTakeOutThrough(TQaldoObject*& object, const std::function<void()>& save);
template <class T>
void SaveNewOrTakeOutThrough(T*& object, const std::function<void()>& save) {
  TQaldoObject* saved = object;
  try {
    ::SaveNewOrTakeOutThrough(saved, save);
  } catch (...) {
    if (!saved) object = nullptr;
    throw;
  }
}
template <class T>
void SaveNewOrTakeOut(T*& object, const TRequestList& requests) {
  T* target = object;
  SaveNewOrTakeOutThrough(object, [target, requests] { target->SaveWith(requests); });
}

// Deletes an object the gateway holds (its Delete), and takes it out of the model (takeOut)
// once the gateway took the delete, also where a step after it failed (the project's save:
// EQaldoUnitSavedThenFailed, which passes on): the model never lists what the gateway let go.
// A delete that did not stand leaves the object in the model.
void DeleteThenTakeOut(TQaldoObject* object, const std::function<void()>& takeOut);

// The values an edit being saved found on an object, each as it found it, and the paths the
// object goes by on the gateway ("!" and an OID): while it lives, a database write of one of
// them to one of the paths, the value still as found and the write carrying it as found, is
// not sent (LeaveWriteAlone), so that
// what another program wrote there meanwhile stands. It holds only for the writes made in the
// wait it was made in: a write that input taken inside one of the save's waits starts is
// another action's, and goes out as it is.
class TValuesLeftAlone {
 public:
  using TValues = std::vector<std::pair<TKelAttribute*, std::string>>;
  TValuesLeftAlone(std::vector<std::string> paths, TValues values);
  ~TValuesLeftAlone();
  TValuesLeftAlone(const TValuesLeftAlone&) = delete;
  TValuesLeftAlone& operator=(const TValuesLeftAlone&) = delete;
  bool LeavesAlone(const std::string& path, const std::string& name,
                   const std::string& written) const;

 private:
  std::vector<std::string> Paths;
  TValues Values;
  size_t Depth;
};

// Whether a write of the value named to the object at the path, carrying written, is one an edit
// being saved left as it found it: it is not sent, and the send watches under way note it (TSendWatch).
bool LeaveWriteAlone(const std::string& path, const std::string& name, const std::string& written);

// Reads the model that holds the object again where it was read on an earlier connection than
// the one that stands: another program, or the gateway restarted on other data, may have changed
// it while the link was down, and nothing the program judges or saves by may be older than the
// connection it is found on. The bus model's library sets the reader; none is a model read once.
void SetModelReadAgain(std::function<void(TQaldoObject*)> read);
void ReadModelAgainIfOlder(TQaldoObject* object);

// A change the program makes to an object the gateway holds: the values of its attributes as
// they stood when the change began. When the save of the change fails (refused, the gateway
// gone or silent), they are given back before the failure passes on, so that the model holds
// what the gateway holds. Every edit of the bus model's objects in the browser's dialogs saves so.
class TQaldoObjectChange {
 public:
  explicit TQaldoObjectChange(TQaldoObject* object);
  // A change of the one value named: the others it moves with it in the model follow it back.
  TQaldoObjectChange(TQaldoObject* object, const std::string& only);
  // Puts the new values into the model (put) and saves them. What a lost gateway left held
  // (a read-back, a take-back) runs before put, never between put and the writes, and so does
  // the read of a model older than the connection (ReadModelAgainIfOlder): the values are
  // saved against what the gateway holds, whatever put judges (a name another object holds)
  // is judged on the model as the gateway holds it, and a change the gateway did not take
  // leaves the model again whole. A put that raises sends nothing. The save writes only the
  // values put changed: one it left as it was stays on the gateway as the gateway holds it,
  // whoever changed it there meanwhile (LeaveWriteAlone). savedWith: the changes of owned
  // objects saved with this one (taken in put), whose values are written likewise.
  void Save(const TRequestList& requests, const std::function<void()>& put,
            const std::vector<TQaldoObjectChange>* savedWith = nullptr);
  // A change saved with another one that failed: the model takes what the gateway holds of
  // each value the change touched, as after a failed save of its own. What the read meets is
  // not told: the failed save is. askNow false: the gateway left the save unanswered, and is
  // not asked before it answers again (the values are given back now).
  void ReadBack(bool askNow = true);
  // The values as they stood when the change began, given back without asking the gateway.
  void GiveBack();
  // What the save leaves alone of the change: every value but the one named, as it stood when
  // the change began; none of an object the gateway did not hold then.
  std::unique_ptr<TValuesLeftAlone> LeftAlone() const;

 private:
  void TakeBefore();
  void SaveTaken(const TRequestList& requests);

  TQaldoObject* Object;
  std::string Only;
  // The values given back where the save fails: those of the one value named, else all.
  std::vector<std::pair<TKelAttribute*, std::string>> Before;
  // Every value as it stood when the change began, and the path the object had then (empty
  // for one the gateway did not hold yet).
  std::vector<std::pair<TKelAttribute*, std::string>> Taken;
  std::string TakenPath;
};

// The whole of an object (but for its identity) as the gateway told it, kept where the model
// holds the installer's values before they are saved (a dialog that puts them in as typed), so
// that they can be given back: its values, the objects its references and lists name, and the
// same of every object it owns, owned list items by their OIDs ("Channels[<oid>]/Level").
class TQaldoObjectState {
 public:
  explicit TQaldoObjectState(TQaldoObject* object);
  // What the model holds now where it differs from what was taken: the installer's values.
  TQaldoObjectState Typed() const;
  // Puts back what was taken, inside the object's own update. What cannot be put back is
  // answered, each in words ("Application"): a reference to an object the model no longer
  // holds (left empty), an owned list whose items came or went (its items as they are, for
  // the gateway to be read again). Empty: the object is as it was taken.
  std::vector<std::string> GiveBack();
  // Puts the values of the other state (as Typed answered them) into the object.
  void Put(const TQaldoObjectState& values);
  // The attribute named so counts as holding the text as taken: a value kept by another store
  // than the object's own, which holds it so.
  void TakeAsStored(const std::string& name, const std::string& text);

 private:
  TQaldoObjectState() = default;
  std::vector<std::string> PutInto(TQaldoObject* object) const;

  TQaldoObject* Object = nullptr;
  // A reference holds its object's path (empty for none); a list that does not own its items,
  // their paths; a list that owns them, their OIDs.
  std::map<std::string, std::string> Values;
  std::map<std::string, std::string> References;
  std::map<std::string, std::vector<std::string>> Lists;
  std::map<std::string, std::vector<std::string>> Owned;
};
