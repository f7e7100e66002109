#include "qaldo/TQaldoObject.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_BusValues.h"
#include "kel_common/Kel_Class.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshObjectList.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "kel_common/Kel_Strings.h"
#include "platform/WaitingCall.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoAgent.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcDB.h"

namespace {

const char* const PlaceholderMark = "BLANK";

std::string HexText(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

// --- TQaldoAddressAttribute

void TQaldoAddressAttribute::Initialise() {
  inherited::Initialise();
  Stale = true;
}

// Whoever hears of the change reads the new address, not the one cached before it.
void TQaldoAddressAttribute::Clear() {
  Stale = true;
  inherited::Clear();
  Stale = true;
}

void TQaldoAddressAttribute::ParseString(const std::string& text) {
  Stale = true;
  inherited::ParseString(text);
  Stale = true;
}

int32_t TQaldoAddressAttribute::GetValue() {
  if (!Stale) return CachedValue;
  std::string text = GetAsString();
  if (text == "NA") return 0;
  if (text.empty()) return 255;
  size_t slash = text.rfind('/');
  if (slash != std::string::npos && slash > 0) text.erase(0, slash + 1);
  CachedValue = StrToInt(text);
  Stale = false;
  return CachedValue;
}

std::string TQaldoAddressAttribute::GetHexText() { return HexText(GetValue()); }

std::string TQaldoAddressAttribute::GetDecimalText() {
  if (IsEmpty()) return "Undefined";
  return FormatBusValue(GetValue(), false);
}

// --- TQaldoObject

namespace {
// Every bus object's tag name goes to its object the same way: one handler, shared by all,
// that finds the object as the attribute's owner.
const TValueChangingEvent<std::string>& TagNameChangingHandler() {
  static const TValueChangingEvent<std::string> handler = [] {
    TValueChangingEvent<std::string> made;
    made = [](TKeshAttribute* sender, const std::string& oldValue, std::string& newValue,
              bool& allow) {
      if (auto* object = ClassCast<TQaldoObject>(sender->GetKeshObject()))
        object->NormaliseTagName(sender, oldValue, newValue, allow);
    };
    return made;
  }();
  return handler;
}
}  // namespace

void TQaldoObject::Initialise() {
  inherited::Initialise();
  SetName("QaldoObject");
  TagName = New<TKelTagAttribute>(Attributes(), "TagName", "", true);
  TagName->MaxLength = 32;
  TagName->OnChanging = TagNameChangingHandler();
  Address = New<TQaldoAddressAttribute>(Attributes(), "Address");
  Description = New<TStringAttribute>(Attributes(), "Description");
}

std::string TQaldoObject::GetQualifiedAddress() { return Address->GetAsString(); }

std::string TQaldoObject::GetAddressAndTag() {
  return FormatBusValue(GetAddress(), false) + " " + TagName->GetAsString();
}

void TQaldoObject::NormaliseTagName(TKeshAttribute*, const std::string&, std::string& NewValue,
                                    bool&) {
  NewValue = Trim(NewValue);
}

TQaldoCommunicator* TQaldoObject::GetCommunicator() {
  auto* workSpace = dynamic_cast<TQaldoWorkSpace*>(TCustomKeshObject::GetWorkSpace());
  return workSpace ? workSpace->Communicator : nullptr;
}

std::string TQaldoObject::DoGetDisplayText() { return ClassName() + ": " + TagName->GetAsString(); }

bool TQaldoObject::HasPlaceholderOid() {
  return GetOIDText().find(PlaceholderMark) != std::string::npos;
}

void SaveNewOrTakeOutThrough(TQaldoObject*& object, const std::function<void()>& save) {
  try {
    save();
  } catch (...) {
    if (object->HasPlaceholderOid()) FreeAndNil(object);
    throw;
  }
}

void DeleteThenTakeOut(TQaldoObject* object, const std::function<void()>& takeOut) {
  try {
    object->Delete();
  } catch (const EQaldoUnitSavedThenFailed&) {
    takeOut();
    throw;
  }
  takeOut();
}

TQaldoObjectChange::TQaldoObjectChange(TQaldoObject* object, const std::string& only)
    : Object(object), Only(only) {
  TakeBefore();
}

namespace {

bool IsPlainValue(kelAttrType kind) {
  return kind == catString || kind == catInteger || kind == catFloat || kind == catBoolean ||
         kind == catMemo;
}

// Visits what an object holds beyond its identity, and the same of every object it owns (the
// object of an object attribute, the items of a list that owns them), each by its path.
struct TWholeVisitor {
  std::function<void(TKelAttribute*, const std::string&)> Value;
  std::function<void(TObjectReferenceAttribute*, const std::string&)> Reference;
  std::function<void(TKeshObjectReferenceCollection*, const std::string&)> List;
  // A list that owns its items, before them.
  std::function<void(TKeshObjectReferenceCollection*, const std::string&)> Owned;
};

void VisitWhole(TKeshObject* object, const std::string& path, const TWholeVisitor& visit) {
  if (!object) return;
  TAttributeManager* attributes = object->Attributes();
  for (int i = 0; attributes && i < attributes->GetCount(); ++i) {
    TKelAttribute* attribute = attributes->GetAttribute(i);
    if (!attribute || attribute == object->GetOIDAttribute()) continue;
    const std::string name = path + attribute->GetName();
    if (IsPlainValue(attribute->Kind)) {
      visit.Value(attribute, name);
    } else if (auto* reference = dynamic_cast<TObjectReferenceAttribute*>(attribute)) {
      visit.Reference(reference, name);
    } else if (auto* held = dynamic_cast<TObjectAttribute*>(attribute)) {
      VisitWhole(held->GetMadeObject(), name + "/", visit);
    }
  }
  TCollectionManager* collections = object->Collections();
  for (int i = 0; collections && i < collections->GetCount(); ++i) {
    auto* list = dynamic_cast<TKeshObjectReferenceCollection*>(collections->GetCollection(i));
    if (!list) continue;
    const std::string name = path + list->GetName();
    if (!list->GetOwnsObjects()) {
      visit.List(list, name);
      continue;
    }
    visit.Owned(list, name);
    // By identity: an item another read added or took out moves no other item's values.
    for (int item = 0; item < list->ReferenceCount(); ++item)
      VisitWhole(list->Reference(item)->GetTarget(),
                 name + "[" + list->Reference(item)->GetOID() + "]/", visit);
  }
}

std::vector<std::string> ListedOids(TKeshObjectReferenceCollection* list) {
  std::vector<std::string> oids;
  for (int item = 0; item < list->ReferenceCount(); ++item)
    oids.push_back(list->Reference(item)->GetOID());
  return oids;
}

}  // namespace

TQaldoObjectChange::TQaldoObjectChange(TQaldoObject* object) : Object(object) { TakeBefore(); }

void TQaldoObjectChange::TakeBefore() {
  Before.clear();
  Taken.clear();
  // An object the gateway does not hold yet is added by the save: all of it is written.
  TakenPath = Object->HasPlaceholderOid() ? std::string() : "!" + Object->GetOIDText();
  TAttributeManager* attributes = Object->Attributes();
  for (int i = 0; attributes && i < attributes->GetCount(); ++i) {
    TKelAttribute* attribute = attributes->GetAttribute(i);
    // Values only: the identity stays, and references are the model's own business.
    if (!attribute || attribute == Object->GetOIDAttribute()) continue;
    if (IsPlainValue(attribute->Kind)) Taken.emplace_back(attribute, attribute->GetAsString());
  }
  if (Only.empty()) {
    Before = Taken;
  } else if (TKelAttribute* attribute = attributes->FindAttribute(Only)) {
    Before.emplace_back(attribute, attribute->GetAsString());
  }
}

TQaldoObjectState::TQaldoObjectState(TQaldoObject* object) : Object(object) {
  VisitWhole(Object, "",
             {[this](TKelAttribute* value, const std::string& path) {
                Values[path] = value->GetAsString();
              },
              [this](TObjectReferenceAttribute* reference, const std::string& path) {
                References[path] = reference->GetReference()->GetOID();
              },
              [this](TKeshObjectReferenceCollection* list, const std::string& path) {
                Lists[path] = ListedOids(list);
              },
              [this](TKeshObjectReferenceCollection* list, const std::string& path) {
                Owned[path] = ListedOids(list);
              }});
}

TQaldoObjectState TQaldoObjectState::Typed() const {
  TQaldoObjectState now(Object);
  TQaldoObjectState typed;
  typed.Object = Object;
  auto differing = [](const auto& current, const auto& taken, auto& into) {
    for (const auto& [path, value] : current)
      if (auto found = taken.find(path); found == taken.end() || found->second != value)
        into[path] = value;
  };
  differing(now.Values, Values, typed.Values);
  differing(now.References, References, typed.References);
  differing(now.Lists, Lists, typed.Lists);
  return typed;
}

std::vector<std::string> TQaldoObjectState::GiveBack() { return PutInto(Object); }

void TQaldoObjectState::Put(const TQaldoObjectState& values) { values.PutInto(Object); }

std::vector<std::string> TQaldoObjectState::PutInto(TQaldoObject* object) const {
  std::vector<std::string> missed;
  auto miss = [&missed](const std::string& path) {
    if (std::find(missed.begin(), missed.end(), path) == missed.end()) missed.push_back(path);
  };
  // Inside the object's own update: a reference put back moves nothing with it (a unit's
  // groups following its application), as when a read fills the object.
  TUpdateBracket update(object);
  // What one value put back moves with it in the model is put back in the next pass; a pass
  // that finds everything as it stood ends it.
  for (int pass = 0; pass < 3; ++pass) {
    bool changed = false;
    VisitWhole(
        object, "",
        {[&](TKelAttribute* value, const std::string& path) {
           auto found = Values.find(path);
           if (found == Values.end() || value->GetAsString() == found->second) return;
           value->SetAsString(found->second);
           changed = true;
         },
         [&](TObjectReferenceAttribute* reference, const std::string& path) {
           auto found = References.find(path);
           if (found == References.end() || reference->GetReference()->GetOID() == found->second)
             return;
           // Looked up by its path as a load looks it up.
           if (found->second.empty())
             reference->SetObject(nullptr);
           else
             reference->SetXMLValue(found->second);
           if (!found->second.empty() && !reference->GetObject()) {
             // The object it named left the model: nothing is left to name.
             miss(path);
             return;
           }
           changed = true;
         },
         [&](TKeshObjectReferenceCollection* list, const std::string& path) {
           auto found = Lists.find(path);
           if (found == Lists.end() || ListedOids(list) == found->second) return;
           list->ClearItems();
           for (const std::string& oid : found->second) list->AddOID(oid);
           changed = true;
         },
         [&](TKeshObjectReferenceCollection* list, const std::string& path) {
           auto found = Owned.find(path);
           if (found != Owned.end() && ListedOids(list) != found->second) miss(path);
         }});
    if (!changed) break;
  }
  return missed;
}

void TQaldoObjectState::TakeAsStored(const std::string& name, const std::string& text) {
  if (auto found = Values.find(name); found != Values.end()) found->second = text;
}

namespace {

// The gateway's value of one of the object's values; false when it holds none. A lost
// connection passes on.
bool ReadGatewayValue(TQaldoCommunicator* communicator, const std::string& oid,
                      const std::string& name, std::string& value) {
  TOwned<TqdcDBGet> read(New<TqdcDBGet>(communicator));
  read->Path = "!" + oid + "/" + name;
  try {
    if (read->Execute() != TQaldoCommand::erCompleted || read->ResultCode != qrcDone) return false;
  } catch (const EQaldoCommandError&) {
    return false;
  }
  value = read->Value;
  return true;
}

// After a save that failed part way the model takes what the gateway holds of each value the
// change touched: a part the gateway took stays, a part it refused or never got is the
// gateway's again. Where the gateway cannot be read (the connection gone), or left the save
// unanswered (askNow false: a read now would wait out its silence a second time), the values
// are given back now and read once the gateway answers again.
void ReadBackChange(TQaldoObject* object,
                    const std::vector<std::pair<TKelAttribute*, std::string>>& before,
                    bool askNow = true) {
  std::vector<std::pair<TKelAttribute*, std::string>> touched;
  for (const auto& [attribute, text] : before)
    if (attribute->GetAsString() != text) touched.emplace_back(attribute, text);
  TQaldoCommunicator* communicator = object->GetCommunicator();
  if (touched.empty() || object->HasPlaceholderOid() || !communicator) {
    for (auto& [attribute, text] : touched) attribute->SetAsString(text);
    return;
  }
  const std::string oid = object->GetOIDText();
  std::vector<std::string> names;
  for (auto& [attribute, text] : touched) names.push_back(attribute->GetName());
  auto readBack = [oid, names, workSpace = object->TCustomKeshObject::GetWorkSpace()](
                      TQaldoCommunicator* communicator) {
    auto* found =
        workSpace ? dynamic_cast<TQaldoObject*>(workSpace->FindObjectByOID(oid)) : nullptr;
    if (!found) return;
    for (const std::string& name : names) {
      std::string value;
      TKelAttribute* attribute = found->Attributes()->FindAttribute(name);
      if (attribute && ReadGatewayValue(communicator, oid, name, value) &&
          attribute->GetAsString() != value)
        attribute->SetAsString(value);
    }
  };
  // The gateway may have taken a new address before the connection dropped.
  THeldObject held = HeldObjectOf(object);
  for (auto& [attribute, text] : touched) attribute->SetAsString(text);
  for (const std::string& address : HeldObjectOf(object).Addresses)
    if (std::find(held.Addresses.begin(), held.Addresses.end(), address) == held.Addresses.end())
      held.Addresses.push_back(address);
  auto hold = [&] {
    std::string values;
    for (const std::string& name : names) values += (values.empty() ? "" : ", ") + name;
    const std::string tag = object->TagName ? object->GetTagName() : std::string();
    HoldReadBack(communicator, held,
                 "the " + values + " of the " + LowerCase(object->GetGatewayKind()) +
                     (tag.empty() ? "" : " \"" + tag + "\""),
                 readBack, ReadBackGoneStep(object));
  };
  if (!askNow) {
    hold();
    return;
  }
  try {
    readBack(communicator);
  } catch (const std::exception& e) {
    if (!IsConnectionLoss(e)) throw;
    hold();
  }
}

}  // namespace

// The object of the gateway's database the model holds under the OID; none where it holds
// none (a unit on the bus alone that carries its copy's OID is none).
TQaldoObject* DatabaseObjectByOID(TKeshWorkSpace* space, const std::string& oid) {
  auto stored = [](TKeshObject* object) {
    auto* found = dynamic_cast<TQaldoObject*>(object);
    return found && found->InTheGatewaysDatabase() ? found : nullptr;
  };
  if (TQaldoObject* found = stored(space->FindObjectByOID(oid))) return found;
  TIndexedKeshObjectList* objects = space->GetObjectList();
  for (int i = 0; objects && i < objects->GetCount(); ++i) {
    IKeshObject* item = objects->Item(i);
    if (!item || item->GetOID() != oid) continue;
    TKeshObject* object = item->GetObject();
    if (object && object->GetState() != fosDestroying)
      if (TQaldoObject* found = stored(object)) return found;
  }
  return nullptr;
}

std::string GatewayFolderOf(const std::string& kind) {
  static const std::pair<const char*, const char*> folders[] = {{"Language", "Languages"},
                                                                {"TagLbx", "TagsLbx"}};
  for (const auto& [item, folder] : folders)
    if (kind == item) return folder;
  return {};
}

THeldObject HeldObjectOf(TQaldoObject* object) {
  THeldObject held{object->GetOIDText(), object->GetGatewayKind(), {}, {}, false, {}, {}, {}};
  if (auto* parent = dynamic_cast<TQaldoObject*>(object->GetParent())) {
    held.Parent = parent->GetObjectPath();
    if (const std::string folder = GatewayFolderOf(held.Kind); !folder.empty())
      held.Parent += "/" + folder;
  }
  try {
    if (!object->Address->GetAsString().empty() && object->Address->GetAsString() != "NA")
      held.Addresses = {object->GetAddressDecimal()};
  } catch (const std::exception&) {
    // A project's address is its name: the gateway holds it as no address.
  }
  held.AnyAddress = held.Addresses.empty();
  if (object->HasPlaceholderOid()) held.Path = object->GetObjectPath();
  held.Connection = object->AddedOnConnection;
  return held;
}

namespace {

std::function<void(TQaldoObject*)>& ModelReader() {
  static std::function<void(TQaldoObject*)> read;
  return read;
}

}  // namespace

void SetModelReadAgain(std::function<void(TQaldoObject*)> read) { ModelReader() = std::move(read); }

void ReadModelAgainIfOlder(TQaldoObject* object) {
  // A copy: the reader may be set anew while it runs.
  if (const auto read = ModelReader(); read && object) read(object);
}

namespace {

// The values left alone by the edits being saved, innermost last.
thread_local std::vector<const TValuesLeftAlone*> ValuesLeftAlone;

}  // namespace

TValuesLeftAlone::TValuesLeftAlone(std::vector<std::string> paths, TValues values)
    : Paths(std::move(paths)), Values(std::move(values)), Depth(plat::WaitDepth()) {
  ValuesLeftAlone.push_back(this);
}

TValuesLeftAlone::~TValuesLeftAlone() {
  ValuesLeftAlone.erase(std::find(ValuesLeftAlone.begin(), ValuesLeftAlone.end(), this));
}

bool TValuesLeftAlone::LeavesAlone(const std::string& path, const std::string& name,
                                   const std::string& written) const {
  if (Depth != plat::WaitDepth() || std::find(Paths.begin(), Paths.end(), path) == Paths.end())
    return false;
  // A write of any other value than the one found changes the gateway, whatever the model's
  // value says: it goes out.
  return std::any_of(Values.begin(), Values.end(), [&](const auto& value) {
    return value.first->GetName() == name && value.second == written &&
           value.first->GetAsString() == value.second;
  });
}

bool LeaveWriteAlone(const std::string& path, const std::string& name,
                     const std::string& written) {
  if (std::none_of(ValuesLeftAlone.begin(), ValuesLeftAlone.end(),
                   [&](const TValuesLeftAlone* values) {
                     return values->LeavesAlone(path, name, written);
                   }))
    return false;
  TSendWatch::NoteLeftAlone();
  return true;
}

std::unique_ptr<TValuesLeftAlone> TQaldoObjectChange::LeftAlone() const {
  if (TakenPath.empty()) return nullptr;
  // The one value a change is about is written whatever it holds: the write is the change,
  // and it meets an object another program deleted.
  TValuesLeftAlone::TValues values;
  for (const auto& value : Taken)
    if (Only.empty() || value.first->GetName() != Only) values.push_back(value);
  return std::make_unique<TValuesLeftAlone>(std::vector<std::string>{TakenPath}, std::move(values));
}

void TQaldoObjectChange::Save(const TRequestList& requests, const std::function<void()>& put,
                              const std::vector<TQaldoObjectChange>* savedWith) {
  // A gateway found again runs its held repairs here: one run after put would read the
  // gateway's old values over the new ones, or write them back, and the save would send them.
  if (TQaldoCommunicator* communicator = Object->GetCommunicator())
    BeforeQaldoCommand(communicator);
  // What the program shows and judges by is read again first where the link was found anew
  // since it was read; after put it would undo the installer's values.
  ReadModelAgainIfOlder(Object);
  TakeBefore();
  // From the put to the gateway's answer nothing held runs, wherever the connection is found.
  THeldRepairsWait wait;
  try {
    put();
  } catch (...) {
    // Nothing was sent: the model takes back what it held.
    GiveBack();
    throw;
  }
  // Only from the put on: a held repair that writes a value back runs before it, unfiltered.
  std::vector<std::unique_ptr<TValuesLeftAlone>> leftAlone;
  leftAlone.push_back(LeftAlone());
  if (savedWith)
    for (const TQaldoObjectChange& owned : *savedWith) leftAlone.push_back(owned.LeftAlone());
  SaveTaken(requests);
}

void TQaldoObjectChange::SaveTaken(const TRequestList& requests) {
  try {
    Object->SaveWith(requests);
  } catch (const EQaldoChangeStoodInPart& e) {
    // What stood is the gateway's; the rest is read back as after a failed save.
    std::vector<std::pair<TKelAttribute*, std::string>> notStood;
    for (const auto& value : Before)
      if (std::find(e.NotStood.begin(), e.NotStood.end(), value.first->GetName()) !=
          e.NotStood.end())
        notStood.push_back(value);
    try {
      ReadBackChange(Object, notStood);
    } catch (...) {
      // The save's own failure is the one to tell.
    }
    throw;
  } catch (const EQaldoUnitSavedThenFailed&) {
    // The values stood; only what follows their save failed.
    throw;
  } catch (const EQaldoObjectGone&) {
    // The gateway holds nothing to read back: the object leaves the model.
    throw;
  } catch (const EQaldoCommandTimeOut&) {
    ReadBack(false);
    throw;
  } catch (...) {
    ReadBack();
    throw;
  }
}

void TQaldoObjectChange::ReadBack(bool askNow) {
  try {
    ReadBackChange(Object, Before, askNow);
  } catch (...) {
    // The save's own failure is the one to tell.
  }
}

void TQaldoObjectChange::GiveBack() {
  for (const auto& [attribute, text] : Before)
    if (attribute->GetAsString() != text) attribute->SetAsString(text);
}

std::string TQaldoObject::GetObjectPath() {
  return HasPlaceholderOid() ? GetQualifiedAddress() : "!" + GetOIDText();
}
