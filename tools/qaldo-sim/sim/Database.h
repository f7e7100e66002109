// The server's data: projects with their tag database (a tree of objects with OIDs and
// named values), the live side of each network (interface state, units on the bus, group
// levels), the file area, and the programming locks and sessions shared by all connections.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

struct Project;

struct Param {
  std::string Name;
  std::string Value;
  std::optional<std::string> Default;
};
using ParamList = std::vector<Param>;
// Parameter names are compared without regard to case, as the server's clients do.
Param* FindParam(ParamList& list, std::string_view name);
const Param* FindParam(const ParamList& list, std::string_view name);
// A unit's parameter as the server's reads name it: "Partname" is the unit's name.
const Param* FindUnitParam(const ParamList& list, std::string_view name);

struct DbObject {
  std::string Kind;  // element name: Installation, Project, Network, Application, Group, ...
  std::string Oid;
  std::vector<std::pair<std::string, std::string>> Values;
  ParamList Params;  // programming parameters of a unit's database copy
  std::vector<std::unique_ptr<DbObject>> Children;
  DbObject* Parent = nullptr;
  Project* Owner = nullptr;

  const std::string* Value(std::string_view name) const;
  void SetValue(std::string_view name, std::string value);
  std::optional<long> Address() const;
  DbObject* ChildOfKind(std::string_view kind) const;
  // A child addressed by number: a unit when `unit` is set, otherwise any other kind.
  DbObject* ChildByAddress(long address, bool unit) const;
  // The sibling that holds the address among those a path tells apart from `child` by number
  // (units among units, the other kinds among each other); none when it is free. Addresses
  // are unique there, as a path names one object.
  DbObject* HolderOfAddress(const DbObject& child, long address) const;
};

struct LiveUnit {
  long Address = 0;
  std::string Type, Version, Serial;
  ParamList Params;
  std::map<int, int> Status;  // status bytes read with getstatus; another index is refused
  // What the unit itself answers to a get (an amplifier's live zone and its own firmware),
  // before its parameters of the same name; no value: the unit has no such value.
  std::vector<std::pair<std::string, std::optional<std::string>>> Answers;
  // What the unit answers to "send" identify queries, by parameter: hexadecimal bytes.
  std::map<int, std::string> Identify;
  // The server's network model holds the unit: it has a database copy, or a sync or a search
  // for new units has reported it. A search for new units reports only the others.
  bool Modelled = true;
};

struct LiveNetwork {
  long Number = 0;
  std::string InterfaceState = "closed";
  std::vector<LiveUnit> Units;
  std::map<std::pair<long, long>, int> GroupLevels;  // (application, group) -> level

  LiveUnit* FindUnit(long address);
};

struct Project {
  std::string Name;
  bool NeedsTransform = false;
  bool Open = false;               // loaded or started, until stopped or closed
  std::unique_ptr<DbObject> Root;  // the Installation object of the project's database
  std::map<long, LiveNetwork> Live;

  DbObject* ProjectObject() const;
  DbObject* FindNetwork(long number) const;
  LiveNetwork& LiveNet(long number);
  LiveUnit* FindLiveUnit(long network, long address);
};

struct ProgLock {
  std::string Name;
  std::string Target;  // the network path the lock was taken on
  int Connection = 0;
};

struct ProgSession {
  std::string Name;
  std::string Lock;
  int Connection = 0;
  bool Loaded = false;
  // Loaded from a unit of a type the server knows no parameters of: every name is accepted.
  bool AnyName = false;
  ParamList Params;
  std::string SourceType;  // unit type the parameters were loaded from
};

// What a path names. A unit on the bus without a database copy leaves `Object` empty and
// fills `Network` and `Unit`.
struct PathRef {
  bool Database = false;  // the path began with "/db/"
  Project* Proj = nullptr;
  DbObject* Object = nullptr;
  long Network = -1;
  long Unit = -1;
  bool NoProject = false;  // a relative path and no project in use
  std::string Missing;     // the piece of the path that named nothing
  bool Ok() const { return !NoProject && Missing.empty(); }
};

class Database {
 public:
  Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Replaces the content by the fixture; returns an error text, empty on success.
  std::string LoadFixtureFile(const std::string& path);
  std::string LoadFixtureText(std::string_view xml);

  Project* FindProject(std::string_view name) const;
  Project& CreateProject(const std::string& name);
  void DeleteProject(Project* p);
  Project& CopyProject(const Project& source, const std::string& newName);
  // "project save": what a restart of the server loads again for the project.
  void SaveProject(const Project& project);
  // The projects' database as last saved, by project name; one never saved is not there.
  std::map<std::string, std::unique_ptr<DbObject>> TakeSaved();
  // After a restart: each project saved before takes its saved database (its OIDs with it),
  // and the next OID follows the highest held, as on a server that loaded its saved projects.
  void RestoreSaved(std::map<std::string, std::unique_ptr<DbObject>> saved);

  DbObject& AddObject(DbObject& parent, const std::string& kind);
  void DeleteObject(DbObject* object);
  DbObject* FindOid(std::string_view oid) const;

  PathRef Resolve(Project* current, std::string_view path) const;

  std::vector<std::unique_ptr<Project>> Projects;
  std::vector<ProgLock> Locks;
  std::vector<ProgSession> Sessions;
  // The file area; names are compared without regard to case, as on the original host.
  std::map<std::string, std::pair<std::string, std::string>> Files;  // lower name -> (name, bytes)

  // The parameter lists of unit types that the server knows without holding a unit of them
  // (<unit-spec type="..."> of the fixture), by lower-case type.
  std::map<std::string, ParamList> UnitSpecs;

  // The parameter names of a unit type, taken from any unit of that type that has some, with
  // their defaults as values, else the type's unit spec; empty when neither has any.
  ParamList TypeParameters(std::string_view type) const;

  ProgLock* FindLock(std::string_view name);
  ProgSession* FindSession(std::string_view name);

 private:
  std::string NewOid();
  void Index(DbObject& object);
  void Unindex(DbObject& object);
  std::unique_ptr<DbObject> Clone(const DbObject& source, Project* owner, DbObject* parent,
                                  bool keepOids = false);

  std::map<std::string, DbObject*> OidIndex;
  std::map<std::string, std::unique_ptr<DbObject>> Saved;
  long NextOid = 1000;
};

// The object's server XML, in the form the client's project and network loads parse.
// Replaces `out` with the object's XML; `out` keeps its capacity, so that a large project asked
// for again is written into memory already at hand.
void WriteObjectXml(const DbObject& object, std::string& out);
// The unit tree of a live network as "TreeXML" returns it.
std::string UnitTreeXml(const LiveNetwork& net);

}  // namespace sim
