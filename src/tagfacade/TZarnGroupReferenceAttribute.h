// An attribute with which an application object refers to one group of the bus project: a
// network, an application in it and a group in that, kept as three tag-database paths so
// that the reference survives while the gateway server cannot be reached. The numbers are
// read back from the paths; a path that does not parse gives 255.
//
// The paths are held apart from the three reference attributes (which bound controls bind
// to): a reference that fails to resolve, or whose target goes, gives its path up, and the
// attribute must not lose the group with it.
//
// Reading a reference never writes to the gateway: an application or group it names that the
// bus project lacks shows as missing (its number, marked) and keeps its path, until the
// installer has it made (MakeMissing) or binds another.
#pragma once

#include <cstdint>
#include <string>

#include "keshxml/Kel_TObjectAttribute.h"

class TTagZarnApplication;
class TTagZarnGroup;
class TTagZarnNetwork;

class TZarnGroupReferenceAttribute : public TKeshAttribute {
  KEL_CLASS(TZarnGroupReferenceAttribute, TKeshAttribute)
 public:
  explicit TZarnGroupReferenceAttribute(TAttributeManager* manager = nullptr, std::string name = {},
                                        std::string description = {}, bool active = true,
                                        bool keepBound = false)
      : TKeshAttribute(manager, std::move(name), std::move(description), active) {}

  TObjectReferenceAttribute* GetNetworkReference() const { return NetworkReference; }
  TObjectReferenceAttribute* GetApplicationReference() const { return ApplicationReference; }
  TObjectReferenceAttribute* GetGroupReference() const { return GroupReference; }

  // The referenced facade objects, resolved; none when a path does not resolve.
  TTagZarnGroup* GetGroup();
  TTagZarnApplication* GetApplication();
  TTagZarnNetwork* GetNetwork();
  // Binding one reference directly leaves the other two as they are.
  void SetGroup(TTagZarnGroup* group);
  void SetNetwork(TTagZarnNetwork* network);

  int32_t GetNetworkAddress();
  int32_t GetApplicationAddress();
  int32_t GetGroupAddress();
  // The three paths together; each number 0..255.
  void SetAddresses(int32_t network, int32_t application, int32_t group);
  // Moves the reference to another network, keeping the application and group it names; a
  // reference that names none gets the network alone, to offer its applications, and still
  // names none (it saves empty).
  void SetNetworkAddress(int32_t network);
  void SetApplicationAddress(int32_t application);
  void SetGroupAddress(int32_t group);

  // The application or group path (the most specific one set) whose object the bus project
  // lacks, while its network is there; empty when nothing is missing or it cannot be told
  // (no gateway). Reads only.
  std::string GetMissingPath();
  // What GetMissingPath names, made in the tag database (as the facade names what it makes)
  // and bound; the gateway's refusals pass.
  void MakeMissing();

  // The referenced group's display text; a missing group's (or application's) number, marked.
  std::string GetAsString() override;
  // Text goes to the referenced group (which refuses it).
  void ParseString(const std::string& text) override;
  void SetAsVariant(const TVariant& value) override;
  // One path: the most specific one set, whether it resolves or not; empty while the
  // reference names no group.
  std::string GetXMLContent() override;
  // A network, application or group path; the numbers it lacks are kept where the reference
  // names them.
  void SetXMLValue(const std::string& text) override;
  // A facade group is bound; anything else is ignored.
  void AssignElement(TKeshElement* element) override;
  // The three paths emptied, without a notification.
  void Clear() override;
  bool IsEmpty() override;

  bool SupportsPropertyCalls() override { return true; }
  bool SupportsCollectionPropertyCalls() override { return true; }
  // GROUP, NETWORK, APPLICATION, APPLICATIONS and GROUPS.
  TKeshElement* FindElement(const std::string& path) override;
  TKeshElement* PropertyCall(const std::string& name) override;

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  TObjectReferenceAttribute* NewReference(std::string TZarnGroupReferenceAttribute::*path);
  // The reference's object, found by the path while the reference holds none; none when the
  // path names nothing now.
  TKeshObject* Resolve(TObjectReferenceAttribute* reference, const std::string& path);
  template <class T>
  T* ResolveAs(TObjectReferenceAttribute* reference, const std::string& path) {
    return dynamic_cast<T*>(Resolve(reference, path));
  }
  // The network's path and, for numbers of 0 and above, the application's and the group's;
  // a negative number leaves its path (and the group's after it) empty. A reference that
  // names nothing may be given a network alone, for its lists.
  void SetNumbers(int32_t network, int32_t application, int32_t group, bool namesNothing = false);
  void SetPaths(const std::string& networkPath, const std::string& applicationPath,
                const std::string& groupPath, bool namesNothing = false);
  // After a part was bound from outside: the others brought into line with it.
  void FollowChoice(std::string TZarnGroupReferenceAttribute::*chosen);
  TObjectReferenceAttribute* ReferenceOf(std::string TZarnGroupReferenceAttribute::*path) const;
  // The application and the group the paths name now, or -1.
  int32_t NamedApplication() const;
  int32_t NamedGroup() const;
  // Null for a name that is none of the five; found is false then.
  TKeshElement* NamedElement(const std::string& upperName, bool& found);
  // The path's number as a missing object shows; empty when the path names nothing missing.
  static std::string MissingText(const std::string& path, bool group);

  TObjectReferenceAttribute* NetworkReference = nullptr;      // owned
  TObjectReferenceAttribute* ApplicationReference = nullptr;  // owned
  TObjectReferenceAttribute* GroupReference = nullptr;        // owned
  std::string NetworkPath, ApplicationPath, GroupPath;
  bool SettingAddresses = false;
  // The network path was given to a reference that named nothing, for its lists alone.
  bool NamesNothing = false;
};
