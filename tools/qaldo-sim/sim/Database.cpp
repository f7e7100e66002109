/*
 * Holds the simulated projects in two forms side by side: a tree of database objects, reached by
 * path or OID, and lists of live units per network. Loading a fixture fills both, Resolve turns a
 * client's path into an object or a live unit, and the writers at the end turn either form into
 * XML. The trees own their objects, while OidIndex holds plain pointers into them. A subtree
 * therefore has to be indexed once its OIDs are set, and unindexed before it is destroyed or
 * replaced.
 */
#include "sim/Database.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "sim/Text.h"

namespace sim {

Param* FindParam(ParamList& list, std::string_view name) {
  for (auto& p : list)
    if (IEquals(p.Name, name)) return &p;
  return nullptr;
}

const Param* FindParam(const ParamList& list, std::string_view name) {
  for (auto& p : list)
    if (IEquals(p.Name, name)) return &p;
  return nullptr;
}

// A list without a "Partname" answers that name with its "UnitName"; a "Partname" of its own wins.
const Param* FindUnitParam(const ParamList& list, std::string_view name) {
  const Param* p = FindParam(list, name);
  if (!p && IEquals(name, "Partname")) p = FindParam(list, "UnitName");
  return p;
}

// Null means the name is absent, which differs from an empty value. The pointer leads into Values,
// so it must not be kept across a change to them.
const std::string* DbObject::Value(std::string_view name) const {
  for (auto& [n, v] : Values)
    if (IEquals(n, name)) return &v;
  return nullptr;
}

// An existing value is replaced in place and keeps its position and spelling; WriteObject writes
// values in this order.
void DbObject::SetValue(std::string_view name, std::string value) {
  for (auto& [n, v] : Values)
    if (IEquals(n, name)) {
      v = std::move(value);
      return;
    }
  Values.emplace_back(std::string(name), std::move(value));
}

// Parsed from the text at each call. A missing or non-numeric address gives no number, and an
// empty optional equals no number, so the lookups by address pass over such objects.
std::optional<long> DbObject::Address() const {
  const std::string* a = Value("Address");
  return a ? ToInt(Trim(*a)) : std::nullopt;
}

DbObject* DbObject::ChildOfKind(std::string_view kind) const {
  for (auto& c : Children)
    if (IEquals(c->Kind, kind)) return c.get();
  return nullptr;
}

// Units and other objects are numbered apart: a network may hold a unit 5 and another child 5, and
// `unit` says which of the two is meant.
DbObject* DbObject::ChildByAddress(long address, bool unit) const {
  for (auto& c : Children) {
    if (IEquals(c->Kind, "Unit") != unit) continue;
    if (c->Address() == address) return c.get();
  }
  return nullptr;
}

// Finds another object that already has the address. The child itself is left out, so an object
// that keeps its own address does not count as a clash, and only objects on the same side of the
// unit/non-unit divide are compared.
DbObject* DbObject::HolderOfAddress(const DbObject& child, long address) const {
  const bool unit = IEquals(child.Kind, "Unit");
  for (auto& c : Children)
    if (c.get() != &child && IEquals(c->Kind, "Unit") == unit && c->Address() == address)
      return c.get();
  return nullptr;
}

// The result points into Units, so it must not be kept while units are added or removed.
LiveUnit* LiveNetwork::FindUnit(long address) {
  for (auto& u : Units)
    if (u.Address == address) return &u;
  return nullptr;
}

DbObject* Project::ProjectObject() const { return Root ? Root->ChildOfKind("Project") : nullptr; }

DbObject* Project::FindNetwork(long number) const {
  DbObject* p = ProjectObject();
  if (!p) return nullptr;
  for (auto& c : p->Children)
    if (IEquals(c->Kind, "Network") && c->Address() == number) return c.get();
  return nullptr;
}

// Creates the network on first use. FindLiveUnit searches with find instead, so that a mere
// question adds no empty network.
LiveNetwork& Project::LiveNet(long number) {
  auto& n = Live[number];
  n.Number = number;
  return n;
}

LiveUnit* Project::FindLiveUnit(long network, long address) {
  auto it = Live.find(network);
  return it == Live.end() ? nullptr : it->second.FindUnit(address);
}

Database::Database() = default;

std::string Database::NewOid() { return std::to_string(NextOid++); }

// An object without an OID is left out, but its children are still visited.
void Database::Index(DbObject& object) {
  if (!object.Oid.empty()) OidIndex[object.Oid] = &object;
  for (auto& c : object.Children) Index(*c);
}

// The entry is erased only if it points to this very object; another object registered under the
// same OID stays reachable.
void Database::Unindex(DbObject& object) {
  auto it = OidIndex.find(object.Oid);
  if (it != OidIndex.end() && it->second == &object) OidIndex.erase(it);
  for (auto& c : object.Children) Unindex(*c);
}

DbObject* Database::FindOid(std::string_view oid) const {
  auto it = OidIndex.find(std::string(oid));
  return it == OidIndex.end() ? nullptr : it->second;
}

Project* Database::FindProject(std::string_view name) const {
  for (auto& p : Projects)
    if (IEquals(p->Name, name)) return p.get();
  return nullptr;
}

Project& Database::CreateProject(const std::string& name) {
  auto p = std::make_unique<Project>();
  p->Name = name;
  p->Root = std::make_unique<DbObject>();
  p->Root->Kind = "Installation";
  p->Root->Oid = NewOid();
  // Has to be set before AddObject, which copies the owner from the parent. The address stays
  // right when `p` is moved into Projects, because only the pointer moves.
  p->Root->Owner = p.get();
  Index(*p->Root);
  DbObject& proj = AddObject(*p->Root, "Project");
  proj.SetValue("TagName", name);
  proj.SetValue("Address", name);
  Projects.push_back(std::move(p));
  return *Projects.back();
}

void Database::DeleteProject(Project* p) {
  auto it = std::find_if(Projects.begin(), Projects.end(), [&](auto& q) { return q.get() == p; });
  // A pointer that is not in the list, null included, returns here before it is dereferenced.
  if (it == Projects.end()) return;
  // Done while the tree still exists; the erase destroys it and would leave the index pointing at
  // freed objects.
  Unindex(*p->Root);
  Projects.erase(it);
}

// Copies a whole subtree with new parent and owner links and leaves OidIndex alone, so a caller
// that wants the copy found by OID has to index it. With keepOids the copy shares its source's
// OIDs, and the index has room for only one object per OID: the two must not be indexed together.
std::unique_ptr<DbObject> Database::Clone(const DbObject& source, Project* owner, DbObject* parent,
                                          bool keepOids) {
  auto o = std::make_unique<DbObject>();
  o->Kind = source.Kind;
  o->Oid = keepOids ? source.Oid : NewOid();
  o->Values = source.Values;
  o->Params = source.Params;
  o->Parent = parent;
  o->Owner = owner;
  for (auto& c : source.Children) o->Children.push_back(Clone(*c, owner, o.get(), keepOids));
  return o;
}

// Keeps one snapshot per project name, the newest replacing the one before. It has no owner and is
// not indexed, so FindOid cannot reach it. Only the database tree is saved, not the live units.
void Database::SaveProject(const Project& project) {
  Saved[project.Name] = Clone(*project.Root, nullptr, nullptr, true);
}

// Hands the snapshots over and leaves Saved empty, ready for RestoreSaved to take them back.
std::map<std::string, std::unique_ptr<DbObject>> Database::TakeSaved() {
  return std::exchange(Saved, {});
}

// Puts snapshots back into projects that exist under the same name; a project without a snapshot
// keeps its tree, and a snapshot without a project creates none. Live networks are not touched.
void Database::RestoreSaved(std::map<std::string, std::unique_ptr<DbObject>> saved) {
  for (auto& p : Projects) {
    auto found = saved.find(p->Name);
    if (found == saved.end()) continue;
    // The old tree has to leave the index before the assignment below destroys it.
    Unindex(*p->Root);
    // A clone, so the snapshot itself stays whole and can be restored again.
    p->Root = Clone(*found->second, p.get(), nullptr, true);
    Index(*p->Root);
  }
  // Restored trees may carry higher OIDs than the counter has reached. With NextOid 1000 and a
  // restored OID 1042, top goes from 999 to 1042 and the next OID is 1043. Starting at NextOid - 1
  // keeps the counter from ever going back.
  long top = NextOid - 1;
  for (const auto& [oid, object] : OidIndex)
    if (auto n = ToInt(oid)) top = std::max(top, *n);
  NextOid = top + 1;
  Saved = std::move(saved);
}

Project& Database::CopyProject(const Project& source, const std::string& newName) {
  auto p = std::make_unique<Project>();
  p->Name = newName;
  p->NeedsTransform = source.NeedsTransform;
  p->Root = Clone(*source.Root, p.get(), nullptr);
  p->Live = source.Live;
  // The copy takes over the live units as they are, but its interfaces start closed whatever the
  // source's state.
  for (auto& [n, net] : p->Live) net.InterfaceState = "closed";
  Index(*p->Root);
  Projects.push_back(std::move(p));
  return *Projects.back();
}

// The new object gets its OID before Index, which skips objects without one. The returned
// reference survives later additions to the parent, since Children holds pointers and not the
// objects.
DbObject& Database::AddObject(DbObject& parent, const std::string& kind) {
  auto o = std::make_unique<DbObject>();
  o->Kind = kind;
  o->Oid = NewOid();
  o->Parent = &parent;
  o->Owner = parent.Owner;
  Index(*o);
  parent.Children.push_back(std::move(o));
  return *parent.Children.back();
}

void Database::DeleteObject(DbObject* object) {
  if (!object || !object->Parent) return;  // a project's root goes only with its project
  // Covers the whole subtree, and must come before the erase that frees it.
  Unindex(*object);
  auto& siblings = object->Parent->Children;
  siblings.erase(
      std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == object; }));
}

namespace {

// Depth first, the object before its children. A unit of the type without parameters is passed
// over, as it has no list to give.
const ParamList* DbUnitOfType(const DbObject& o, std::string_view type) {
  if (IEquals(o.Kind, "Unit") && !o.Params.empty())
    if (const std::string* t = o.Value("UnitType"); t && IEquals(*t, type)) return &o.Params;
  for (auto& c : o.Children)
    if (auto* found = DbUnitOfType(*c, type)) return found;
  return nullptr;
}

}  // namespace

// Looks for a unit of the type that has parameters, project by project: the live units first, then
// the database tree. The first one found is the source, so a live unit in an earlier project comes
// before anything in a later one. Unit specs are asked last, and an unknown type gives an empty
// list.
ParamList Database::TypeParameters(std::string_view type) const {
  const ParamList* source = nullptr;
  for (auto& p : Projects) {
    for (auto& [n, net] : p->Live)
      for (auto& u : net.Units)
        if (!source && !u.Params.empty() && IEquals(u.Type, type)) source = &u.Params;
    if (!source) source = DbUnitOfType(*p->Root, type);
  }
  // A unit spec gives its values as they stand: it is the type's list, not a unit's copy.
  if (!source)
    if (auto spec = UnitSpecs.find(Lower(type)); spec != UnitSpecs.end()) return spec->second;
  ParamList result;
  if (source)
    for (auto& p : *source)
      result.push_back({p.Name, p.Default.value_or(std::string()), p.Default});
  return result;
}

// Lock and session names are compared exactly, unlike project names and object kinds.
ProgLock* Database::FindLock(std::string_view name) {
  for (auto& l : Locks)
    if (l.Name == name) return &l;
  return nullptr;
}

ProgSession* Database::FindSession(std::string_view name) {
  for (auto& s : Sessions)
    if (s.Name == name) return &s;
  return nullptr;
}

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Adds the numbers LiveUnitOf needs to a path that ended on a database unit. The network number is
// the address of the unit's parent; an address that is no number leaves its field as it was.
void FillUnitAddress(PathRef& r) {
  DbObject* o = r.Object;
  if (!o || !IEquals(o->Kind, "Unit")) return;
  if (auto a = o->Address()) r.Unit = *a;
  if (o->Parent)
    if (auto n = o->Parent->Address()) r.Network = *n;
}

}  // namespace

// Walks the path segment by segment, with `cur` as the object reached so far and `proj` as the
// project it belongs to. A failure sets Missing to the part that was not found, or NoProject when
// there is nothing to start from, and leaves Proj and Object unset. The "/db/" prefix is only
// noted in the result and does not change the walk.
PathRef Database::Resolve(Project* current, std::string_view path) const {
  PathRef r;
  std::string_view p = path;
  if (StartsWith(p, "/db/")) {
    r.Database = true;
    p.remove_prefix(4);
  }
  Project* proj = current;
  // "//HOME/254/p/5" selects project HOME in place of the current one and leaves "254/p/5" to be
  // walked.
  if (StartsWith(p, "//")) {
    p.remove_prefix(2);
    size_t slash = p.find('/');
    std::string_view name = p.substr(0, slash);
    proj = FindProject(name);
    if (!proj) {
      r.Missing = std::string(name);
      return r;
    }
    p = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
  }
  auto segs = Split(p, '/', true);
  if (segs.empty()) {
    r.Missing = std::string(path);
    return r;
  }
  DbObject* cur = proj ? proj->Root.get() : nullptr;
  for (size_t i = 0; i < segs.size(); ++i) {
    const std::string& seg = segs[i];
    // An OID leads straight to its object, whatever was reached before, and takes the project from
    // that object's owner. It therefore works without a current project too.
    if (seg[0] == '!') {
      cur = FindOid(seg.substr(1));
      if (!cur) {
        r.Missing = seg;
        return r;
      }
      proj = cur->Owner;
      continue;
    }
    // A project is named by its address text (its name) while the client has no OID for it.
    if (i == 0 && !IEquals(seg, "p") && !IsDigits(seg) && !IEquals(seg, "Installation")) {
      if (Project* named = FindProject(seg)) {
        proj = named;
        cur = named->ProjectObject();
        continue;
      }
    }
    if (!cur) {
      r.NoProject = true;
      return r;
    }
    if (IEquals(seg, "p")) {
      // "p/<network>/<unit>" from the top, "<network>/p/<unit>" below a network.
      DbObject* net = IEquals(cur->Kind, "Network") ? cur : nullptr;
      long netNo;
      if (net) {
        netNo = net->Address().value_or(-1);
      } else {
        auto n = i + 1 < segs.size() ? ToInt(segs[i + 1]) : std::nullopt;
        if (!n) {
          r.Missing = seg;
          return r;
        }
        netNo = *n;
        net = proj->FindNetwork(netNo);
        ++i;
      }
      auto u = i + 1 < segs.size() ? ToInt(segs[i + 1]) : std::nullopt;
      if (!u) {
        r.Missing = seg;
        return r;
      }
      ++i;
      // `net` may be null, as a network can exist among the live ones without being in the
      // database; netNo still names it for the live lookup.
      DbObject* unit = net ? net->ChildByAddress(*u, true) : nullptr;
      if (!unit) {
        bool last = i + 1 == segs.size();
        // A unit that is only on the bus resolves to its numbers, with Object left unset. This
        // holds only at the end of the path, since there is no object from which to go further.
        if (last && proj->FindLiveUnit(netNo, *u)) {
          r.Proj = proj;
          r.Network = netNo;
          r.Unit = *u;
          return r;
        }
        r.Missing = segs[i];
        return r;
      }
      cur = unit;
      continue;
    }
    if (auto n = ToInt(seg)) {
      // Networks hang off the Project object, so a number straight below the root is looked up
      // there: "254/56" finds network 254 and then its child 56. Units are left out of this search
      // and are reached through "p" or an OID.
      DbObject* scope = cur == proj->Root.get() ? proj->ProjectObject() : cur;
      DbObject* next = scope ? scope->ChildByAddress(*n, false) : nullptr;
      if (!next) {
        r.Missing = seg;
        return r;
      }
      cur = next;
      continue;
    }
    if (cur == proj->Root.get() && IEquals(seg, cur->Kind)) continue;  // "Installation/..."
    DbObject* next = cur->ChildOfKind(seg);
    if (!next) {
      r.Missing = seg;
      return r;
    }
    cur = next;
  }
  r.Proj = proj;
  r.Object = cur;
  FillUnitAddress(r);
  return r;
}

// --- fixture ---------------------------------------------------------------------------

namespace {

// Gathers what can be settled only after the last project is read: the OIDs the fixture gives, the
// objects that still need one, and a duplicate OID, which LoadFixtureText reports at the end.
struct FixtureLoader {
  Database& Db;
  std::set<std::string> Oids;
  std::vector<DbObject*> Unnumbered;
  std::string Error;

  // The default serves only an absent attribute. A present one is true for "yes", "true" or "1" in
  // either case, and false for other text even when the default is true.
  bool Yes(const pugi::xml_attribute& a, bool def) {
    if (!a) return def;
    std::string v = Lower(a.value());
    return v == "yes" || v == "true" || v == "1";
  }

  void ReadParams(const pugi::xml_node& node, ParamList& out) {
    for (auto p : node.children("param")) {
      Param param{p.attribute("name").value(), p.attribute("value").value(), std::nullopt};
      // Without the attribute Default stays unset, which is not the same as a default that is
      // empty.
      if (auto d = p.attribute("default")) param.Default = d.value();
      out.push_back(std::move(param));
    }
  }

  // Builds the object of `node` below `parent`; simulator settings are the lower-case
  // attributes, every other attribute is a named value.
  void Build(const pugi::xml_node& node, DbObject& parent, Project& proj, long network) {
    std::string kind = node.name();
    bool isUnit = kind == "Unit";
    // The number is -1 outside a network; a unit there gets a database object but no live unit.
    if (isUnit && network >= 0) {
      LiveUnit live;
      live.Address = ToInt(node.attribute("Address").value()).value_or(-1);
      live.Type = node.attribute("UnitType").value();
      live.Version = node.attribute("FirmwareVersion").value();
      live.Serial = node.attribute("SerialNumber").value();
      ReadParams(node, live.Params);
      // <status index="5" value="42"/>: the status byte getstatus reads at that index.
      for (auto st : node.children("status"))
        live.Status[st.attribute("index").as_int()] = st.attribute("value").as_int();
      // <answer name="Zone" value="9"/>: a live value that get reads before the parameters;
      // without a value get finds no such parameter.
      for (auto a : node.children("answer")) {
        std::optional<std::string> value;
        if (auto v = a.attribute("value")) value = v.value();
        live.Answers.emplace_back(a.attribute("name").value(), std::move(value));
      }
      // <identify parameter="30" response="..."/>: the answer to that identify query.
      for (auto id : node.children("identify"))
        live.Identify[static_cast<int>(std::strtol(id.attribute("parameter").value(), nullptr,
                                                   16))] = id.attribute("response").value();
      // A unit missing from the project database is, unless said otherwise, one the gateway
      // has not taken into its network model yet either: a search for new units finds it.
      live.Modelled = Yes(node.attribute("in-model"), Yes(node.attribute("in-db"), true));
      // The two switches are independent: on-bus="no" leaves a unit in the database alone,
      // in-db="no" leaves it on the bus alone. The live unit has to be added first, since a unit
      // kept out of the database ends at the return below.
      if (Yes(node.attribute("on-bus"), true)) proj.LiveNet(network).Units.push_back(live);
      if (!Yes(node.attribute("in-db"), true)) return;
    }
    auto o = std::make_unique<DbObject>();
    o->Kind = kind;
    o->Parent = &parent;
    o->Owner = &proj;
    for (auto a : node.attributes()) {
      std::string n = a.name();
      // Tested before the lower-case rule, which would otherwise skip "oid" as a simulator
      // setting.
      if (n == "oid") {
        o->Oid = a.value();
        if (!Oids.insert(o->Oid).second) Error = "duplicate oid " + o->Oid;
      } else if (n.empty() || std::islower(static_cast<unsigned char>(n[0]))) {
        continue;  // simulator settings
      } else {
        o->Values.emplace_back(n, a.value());
      }
    }
    // The pointer stays good after the move below, because the object itself does not move.
    if (o->Oid.empty()) Unnumbered.push_back(o.get());
    if (isUnit) ReadParams(node, o->Params);
    // Children of a network get its address as their network number; below other objects the
    // number is passed on unchanged.
    long childNetwork = network;
    if (kind == "Network") {
      childNetwork = o->Address().value_or(-1);
      // Called even when no unit follows, so a network without units still has a live side and a
      // state.
      LiveNetwork& live = proj.LiveNet(childNetwork);
      if (auto s = node.attribute("live-state")) live.InterfaceState = s.value();
    }
    // Taken before the move, after which `o` is empty; the children need their parent's address.
    DbObject& self = *o;
    parent.Children.push_back(std::move(o));
    for (auto c : node.children()) {
      if (c.type() != pugi::node_element || std::string_view(c.name()) == "param" ||
          std::string_view(c.name()) == "status" || std::string_view(c.name()) == "answer" ||
          std::string_view(c.name()) == "identify")
        continue;
      Build(c, self, proj, childNetwork);
    }
  }
};

}  // namespace

// Returns an empty string on success and the error text otherwise. The XML and its root element
// are checked before anything is cleared, so those two errors leave the loaded data as it was.
std::string Database::LoadFixtureText(std::string_view xml) {
  pugi::xml_document doc;
  auto res = doc.load_buffer(xml.data(), xml.size());
  if (!res) return std::string("fixture is not valid XML: ") + res.description();
  pugi::xml_node top = doc.child("qaldo-sim");
  if (!top) return "fixture has no <qaldo-sim> root element";

  Projects.clear();
  UnitSpecs.clear();
  OidIndex.clear();
  Locks.clear();
  Sessions.clear();
  Files.clear();
  FixtureLoader loader{*this, {}, {}, {}};
  for (auto pn : top.children("project")) {
    std::string name = pn.attribute("name").value();
    if (name.empty() || name.find(' ') != std::string::npos) return "project without a valid name";
    if (FindProject(name)) return "duplicate project " + name;
    auto p = std::make_unique<Project>();
    p->Name = name;
    p->NeedsTransform = loader.Yes(pn.attribute("needs-transform"), false);
    p->Root = std::make_unique<DbObject>();
    p->Root->Kind = "Installation";
    p->Root->Owner = p.get();
    // The Installation root takes no OID from the fixture, so it is numbered with the others at
    // the end.
    loader.Unnumbered.push_back(p->Root.get());
    auto projObj = std::make_unique<DbObject>();
    projObj->Kind = "Project";
    projObj->Parent = p->Root.get();
    projObj->Owner = p.get();
    projObj->SetValue("TagName", name);
    projObj->SetValue("Address", name);
    if (auto oid = pn.attribute("oid")) {
      projObj->Oid = oid.value();
      loader.Oids.insert(projObj->Oid);
    } else {
      loader.Unnumbered.push_back(projObj.get());
    }
    DbObject& po = *projObj;
    p->Root->Children.push_back(std::move(projObj));
    for (auto c : pn.children()) {
      if (c.type() != pugi::node_element) continue;
      // The installation detail hangs off the installation; everything else off the project.
      DbObject& parent = std::string_view(c.name()) == "InstallationDetail" ? *p->Root : po;
      // No network yet: Build sets the number when it enters a Network element.
      loader.Build(c, parent, *p, -1);
    }
    Projects.push_back(std::move(p));
  }
  if (!loader.Error.empty()) return loader.Error;
  // <unit-spec type="PC_SERIAL4 PC_USB4"><param name=".." value=".."/>: what the server reads
  // into a session for a database unit of one of the types that has no parameters of its own.
  for (auto spec : top.children("unit-spec")) {
    std::vector<std::string> types = SplitWords(spec.attribute("type").value());
    if (types.empty()) return "unit-spec without a type";
    ParamList params;
    loader.ReadParams(spec, params);
    // One list serves each type named, under its lowered name, as TypeParameters looks it up. A
    // later spec for the same type replaces the earlier one.
    for (const std::string& type : types) UnitSpecs[Lower(type)] = params;
  }
  for (auto fn : top.children("file")) {
    std::string name = fn.attribute("name").value();
    std::string bytes = fn.text().get();
    // The attribute, when present, takes the place of the element's text.
    if (auto b64 = fn.attribute("base64")) {
      auto d = Base64Decode(b64.value());
      if (!d) return "file " + name + " has invalid base64 content";
      bytes = *d;
    }
    // Keyed by the lowered name, while the entry keeps the name as written; a later file whose
    // name differs only in case replaces the earlier one.
    Files[Lower(name)] = {name, bytes};
  }
  // New OIDs start above the highest numeric one in the fixture: with 1200 as the highest the next
  // is 1201, and with none above 999 it is 1000. OIDs that are not numbers do not count.
  long top_oid = 999;
  for (auto& oid : loader.Oids)
    if (auto n = ToInt(oid)) top_oid = std::max(top_oid, *n);
  NextOid = top_oid + 1;
  // Has to wait for NextOid above, and has to come before Index, which would skip objects that
  // have no OID yet.
  for (DbObject* o : loader.Unnumbered) o->Oid = NewOid();
  for (auto& p : Projects) Index(*p->Root);
  return {};
}

// Reads the bytes unchanged in binary mode and leaves parsing to LoadFixtureText; an empty result
// means success here too.
std::string Database::LoadFixtureFile(const std::string& path) {
  pugi::xml_document doc;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "cannot open fixture " + path;
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return LoadFixtureText(text);
}

// --- server XML ------------------------------------------------------------------------

namespace {

// Label tag holders are containers without an identity of their own in the server's XML.
bool IsContainer(const DbObject& o) { return IEquals(o.Kind, "TagsLbx") && o.Values.empty(); }

// Written in place: a whole project's text is built here in one reply.
void WriteObject(const DbObject& o, std::string& out) {
  // A Level carries its Value as an attribute of the opening tag, so the loop over the values
  // leaves it out to avoid writing it twice. A Level without a Value is written like other
  // objects.
  bool level = IEquals(o.Kind, "Level");
  const std::string* levelValue = level ? o.Value("Value") : nullptr;
  out.append("<").append(o.Kind);
  if (levelValue) {
    out.append(" Value=\"");
    AppendXmlEscaped(out, *levelValue);
    out.append("\"");
  }
  out += '>';
  if (IEquals(o.Kind, "Project")) out += "<Config><DBVersion>4</DBVersion></Config>";
  if (!IsContainer(o)) {
    out += "<OID>";
    AppendXmlEscaped(out, o.Oid);
    out += "</OID>";
  }
  for (auto& [n, v] : o.Values) {
    if (levelValue && IEquals(n, "Value")) continue;
    out.append("<").append(n).append(">");
    AppendXmlEscaped(out, v);
    out.append("</").append(n).append(">");
  }
  for (auto& c : o.Children) WriteObject(*c, out);
  out.append("</").append(o.Kind).append(">");
}

// An absent parameter and an empty one both give an empty string, which UnitTreeXml turns into its
// fallback texts.
std::string ParamText(const LiveUnit& u, std::string_view name) {
  const Param* p = FindParam(u.Params, name);
  return p ? p->Value : std::string();
}

}  // namespace

// Replaces what `out` held; WriteObject itself only appends, as its recursion needs.
void WriteObjectXml(const DbObject& object, std::string& out) {
  out.clear();
  WriteObject(object, out);
}

// Built from the live units and their parameters, not from the database tree, so the two may
// differ.
std::string UnitTreeXml(const LiveNetwork& net) {
  std::string out = "<Network><Address>" + std::to_string(net.Number) + "</Address>";
  for (auto& u : net.Units) {
    // The tree is the gateway's model of the network: a unit on the bus that no sync has taken
    // in yet is not in it, and a search for new units is what reports it.
    if (!u.Modelled) continue;
    // Applications travel as "primary,secondary"; an unused secondary (255) is left out.
    auto apps = SplitWords(ParamText(u, "Application"));
    std::string app = apps.empty() ? std::string() : apps[0];
    // "56 255" gives "56" and "56 202" gives "56,202"; words after the second are ignored.
    if (apps.size() > 1 && apps[1] != "255") app += "," + apps[1];
    std::string groups;
    // "1 255 4" becomes "1,4": the comma depends on what was already taken, so a skipped slot
    // leaves no gap.
    for (auto& g : SplitWords(ParamText(u, "GroupAddress")))
      if (g != "255") groups += (groups.empty() ? "" : ",") + g;  // 255 marks an unused slot
    std::string voltage = ParamText(u, "NetVoltage");
    out += "<Unit><Address>" + std::to_string(u.Address) + "</Address>";
    out += "<Type>" + XmlEscape(u.Type) + "</Type><Version>" + XmlEscape(u.Version) + "</Version>";
    out += "<SerialNo>" + XmlEscape(u.Serial.empty() ? "{none}" : u.Serial) + "</SerialNo>";
    out += "<Application>" + XmlEscape(app) + "</Application><Groups>" + XmlEscape(groups) +
           "</Groups>";
    out += "<Voltage>" + XmlEscape(voltage.empty() ? "36.0" : voltage) + "</Voltage>";
    // Only the exact text "1" counts as yes; a missing parameter reads as no.
    out += std::string("<Burden>") + (ParamText(u, "Burden") == "1" ? "yes" : "no") + "</Burden>";
    out += std::string("<Clock>") + (ParamText(u, "ClockGenEnable") == "1" ? "yes" : "no") +
           "</Clock>";
    out += "</Unit>";
  }
  out += "</Network>";
  return out;
}

}  // namespace sim
