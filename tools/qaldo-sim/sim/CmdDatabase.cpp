// Database commands on the tag database of a project: objects addressed by path or by
// "!" and their OID, each holding named values.
#include <string>
#include <string_view>
#include <vector>

#include "sim/Commands.h"
#include "sim/Database.h"
#include "sim/Text.h"

namespace sim {

namespace {

// Splits "object path/ValueName".
bool SplitValuePath(const std::string& path, std::string& object, std::string& name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) return false;
  object = path.substr(0, slash);
  name = path.substr(slash + 1);
  return true;
}

// Resolves a path that must name a database object, answering the error itself.
DbObject* ObjectAt(CommandContext& c, const std::string& path) {
  PathRef ref = c.Resolve(path);
  if (!ref.Ok() || !ref.Object) {
    ReplyBadObject(c.Out, ref, path);
    return nullptr;
  }
  return ref.Object;
}

// The object and value name of "dbget"/"dbset" paths; answers the error itself.
DbObject* ValueTarget(CommandContext& c, std::string& name, std::string_view usage) {
  std::string objectPath;
  if (!SplitValuePath(c.Arg(0), objectPath, name)) {
    ReplySyntax(c.Out, usage);
    return nullptr;
  }
  return ObjectAt(c, objectPath);
}

// Answers the refusal itself when the object would share its new address with a sibling: a
// path names one object, so the database keeps addresses unique among the objects a number
// tells apart. Addresses that are not numbers (a project's name) are not numbered paths.
bool AddressTaken(CommandContext& c, const DbObject& object, std::string_view address) {
  const auto number = ToInt(Trim(address));
  if (!number || !object.Parent || !object.Parent->HolderOfAddress(object, *number)) return false;
  c.Out.Final(408, "Operation failed: Address " + std::to_string(*number) + " in use");
  return true;
}

}  // namespace

void RegisterDatabaseCommands(CommandTable& t) {
  t.Add("dbget", [](CommandContext& c) {
    std::string name;
    DbObject* o = ValueTarget(c, name, "dbget <path>/<name>");
    if (!o) return;
    const std::string* v = o->Value(name);
    // A folder object ("Languages", "TagsLbx") reads as its OID, so clients can test for it.
    DbObject* folder = v ? nullptr : o->ChildOfKind(name);
    if (v)
      c.Out.Final(342, name + "=" + *v);
    else if (folder)
      c.Out.Final(342, name + "=" + folder->Oid);
    else
      c.Out.Final(401, "Bad object or device ID: Object is null");
  });

  t.Add("dbset", [](CommandContext& c) {
    std::string name;
    DbObject* o = ValueTarget(c, name, "dbset <path>/<name> <value>");
    if (!o) return;
    if (IEquals(name, "Address") && AddressTaken(c, *o, c.Rest(1))) return;
    o->SetValue(name, c.Rest(1));
    ReplyOk(c.Out);
  });

  t.Add("dbadd", [](CommandContext& c) {
    const std::string& kind = c.Arg(1);
    if (kind.empty() || kind.find('/') != std::string::npos) {
      ReplySyntax(c.Out, "DBAdd <path> <element>");
      return;
    }
    DbObject* parent = ObjectAt(c, c.Arg(0));
    if (!parent) return;
    DbObject& o = c.Db().AddObject(*parent, kind);
    // A folder of labels or languages is named by its owner's path: the gateway names no OID.
    if (IEquals(kind, "TagsLbx") || IEquals(kind, "Languages"))
      ReplyOk(c.Out);
    else
      c.Out.Final(301, "OID=" + o.Oid);
  });

  t.Add("dbdelete", [](CommandContext& c) {
    DbObject* o = ObjectAt(c, c.Arg(0));
    if (!o) return;
    if (!o->Parent || IEquals(o->Kind, "Project")) {
      c.Out.Final(408, "Operation failed: a project is deleted with project delete");
      return;
    }
    c.Db().DeleteObject(o);
    ReplyOk(c.Out);
  });

  t.Add("dbsave", [](CommandContext& c) {
    if (!c.Current())
      ReplyNoProject(c.Out);
    else
      ReplyOk(c.Out);
  });

  t.Add("dbgetxml", [](CommandContext& c) {
    DbObject* o = ObjectAt(c, c.Arg(0));
    if (!o) return;
    // Commands run one at a time under the server's lock: one buffer serves every connection,
    // and a project read again is written into memory already at hand.
    static std::string xml;
    WriteObjectXml(*o, xml);
    ReplyXml(c.Out, xml);
  });

  // Copies a unit into a network (of this or another project) under a new OID.
  t.Add("dbcopy", [](CommandContext& c) {
    PathRef src = c.Resolve(c.Arg(0));
    if (!src.Ok() || !src.Object || !IEquals(src.Object->Kind, "Unit")) {
      c.Out.Final(401, "Bad object or device ID: Unit not found");
      return;
    }
    PathRef dst = c.Resolve(c.Arg(1));
    if (!dst.Ok() || !dst.Object || !IEquals(dst.Object->Kind, "Network")) {
      c.Out.Final(408, "Operation failed: Destination network not found");
      return;
    }
    DbObject& copy = c.Db().AddObject(*dst.Object, "Unit");
    copy.Values = src.Object->Values;
    copy.Params = src.Object->Params;
    // A copy into a network whose unit holds the address takes none: the client addresses
    // the copy next (a unit cloned beside its original).
    if (auto address = copy.Address(); address && dst.Object->HolderOfAddress(copy, *address))
      std::erase_if(copy.Values, [](const auto& value) { return IEquals(value.first, "Address"); });
    c.Out.Final(301, "OID=" + copy.Oid);
  });

  t.Add("dbrenamenet", [](CommandContext& c) {
    PathRef ref = c.Resolve(c.Arg(0));
    auto to = ToInt(c.Arg(1));
    if (!ref.Ok() || !ref.Object || !IEquals(ref.Object->Kind, "Network") || !to) {
      c.Out.Final(401, "Bad object or device ID: Network not found");
      return;
    }
    if (AddressTaken(c, *ref.Object, c.Arg(1))) return;
    ref.Object->SetValue("Address", std::to_string(*to));
    ref.Object->SetValue("NetworkNumber", std::to_string(*to));
    ReplyOk(c.Out);
  });
}

}  // namespace sim
