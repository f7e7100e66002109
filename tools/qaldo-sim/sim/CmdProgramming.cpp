// Programming-parameter commands: locks on a network (live or its database copy), named
// sessions under a lock, loading a unit's parameters into a session, reading and writing
// them, saving them back and ending. Locks and sessions belong to the server, so every
// connection sees them; a lock held by one connection cannot be taken by another.
#include <algorithm>
#include <cstdio>

#include "sim/Commands.h"
#include "sim/Text.h"

namespace sim {

namespace {

void SessionNotFound(Reply& r) { r.Final(408, "Operation failed: Programming session not found"); }

// The session named by the first argument; answers the not-found reply when there is none.
ProgSession* SessionArg(CommandContext& c) {
  // Names are looked up server-wide. On null the reply has already been sent, so a caller must
  // return without answering again.
  ProgSession* s = c.Db().FindSession(c.Arg(0));
  if (!s) SessionNotFound(c.Out);
  return s;
}

// The parameters of the unit a path names: the database copy after "/db/", else the unit on
// the bus. `type` receives the unit type.
ParamList* UnitParams(CommandContext& c, const std::string& path, std::string& type) {
  PathRef ref = c.Resolve(path);
  if (!ref.Ok()) return nullptr;
  // A database path is settled inside this branch, so an object of another kind yields null and
  // never falls through to the bus.
  if (ref.Database) {
    if (!ref.Object || !IEquals(ref.Object->Kind, "Unit")) return nullptr;
    // A unit without a UnitType gets an empty type, which pp save takes as compatible with
    // whatever was loaded.
    const std::string* t = ref.Object->Value("UnitType");
    type = t ? *t : std::string();
    // The pointer leads to the unit's own list, not a copy, so pp save changes the unit by writing
    // through it.
    return &ref.Object->Params;
  }
  LiveUnit* live = LiveUnitOf(ref);
  if (!live) return nullptr;
  type = live->Type;
  return &live->Params;
}

// Units store names in sixbit characters (blank to underscore).
bool IsSixbit(std::string_view s) {
  // The range 0x20 to 0x5F holds 64 characters. "KITCHEN" passes, while "Kitchen" fails at 'i'
  // (0x69). An empty string passes, since all_of is true for an empty range.
  return std::all_of(s.begin(), s.end(), [](char ch) { return ch >= 0x20 && ch <= 0x5F; });
}

// pp set applies the sixbit check to these two names alone, in either case; values of other
// parameters pass unchecked.
bool IsSixbitParameter(std::string_view name) {
  return IEquals(name, "UnitName") || IEquals(name, "Project");
}

std::string ParameterLine(const Param& p) { return p.Name + "=" + p.Value; }

// The object and database flag a lock path names, to tell whether two paths name one network.
std::pair<const DbObject*, bool> NetworkKey(CommandContext& c, const std::string& path) {
  // The flag keeps a network's live side and its database copy apart, so cancelling locks on one
  // leaves those on the other. A path that does not lead to a network gives a null object, which
  // callers must test first.
  PathRef ref = c.Resolve(path);
  if (!ref.Ok() || !ref.Object || !IEquals(ref.Object->Kind, "Network")) return {nullptr, false};
  return {ref.Object, ref.Database};
}

}  // namespace

// The handlers depend on each other through server state: pp start needs a lock, pp load needs a
// session, pp get and pp save need a loaded session, and pp unlock needs the sessions under the
// lock to be ended. pp cancel_lock is the way round that order.
void RegisterProgrammingCommands(CommandTable& t) {
  t.Add("pp lock", [](CommandContext& c) {
    const std::string& name = c.Arg(0);
    if (name.empty() || c.Arg(1).empty()) {
      ReplySyntax(c.Out, "pp lock <name> <network>");
      return;
    }
    // The network is checked before the lock name, so even a holder taking its lock again must
    // give a path that resolves.
    if (!NetworkKey(c, c.Arg(1)).first) {
      c.Out.Final(401, "Bad object or device ID: Network not found");
      return;
    }
    // The lock name alone decides a conflict. Two different names can therefore lock one network,
    // and pp cancel_lock drops both.
    if (ProgLock* held = c.Db().FindLock(name)) {
      if (held->Connection != c.Conn.Id) {
        c.Out.Final(425, "Lock failed: " + name + " is held by another connection");
        return;
      }
      ReplyOk(c.Out);  // the holder may take its own lock again
      return;
    }
    // The target is stored as the path text that was typed; pp cancel_lock resolves it again when
    // it compares networks.
    c.Db().Locks.push_back({name, c.Arg(1), c.Conn.Id});
    ReplyOk(c.Out);
  });

  t.Add("pp unlock", [](CommandContext& c) {
    const std::string& name = c.Arg(0);
    auto& locks = c.Db().Locks;
    auto it = std::find_if(locks.begin(), locks.end(), [&](auto& l) { return l.Name == name; });
    if (it == locks.end()) {
      c.Out.Final(426, "Unlock failed: no lock " + name);
      return;
    }
    auto& sessions = c.Db().Sessions;
    // Sessions refer to their lock by name, so removing it now would leave them pointing at a lock
    // that no longer exists.
    if (std::any_of(sessions.begin(), sessions.end(), [&](auto& s) { return s.Lock == name; })) {
      c.Out.Final(426, "Unlock failed: programming sessions are open under " + name);
      return;
    }
    locks.erase(it);
    ReplyOk(c.Out);
  });

  // Drops every lock on the network, with the sessions under them, whoever holds them.
  t.Add("pp cancel_lock", [](CommandContext& c) {
    auto key = NetworkKey(c, c.Arg(0));
    if (!key.first) {
      c.Out.Final(408, "Operation failed: Network not found");
      return;
    }
    auto& locks = c.Db().Locks;
    auto& sessions = c.Db().Sessions;
    // The iterator advances by hand: erase returns the next element, and an extra increment after
    // it would skip a lock.
    for (auto it = locks.begin(); it != locks.end();) {
      // The key is known to be non-null here, so a lock whose stored path no longer resolves does
      // not match and stays.
      if (NetworkKey(c, it->Target) != key) {
        ++it;
        continue;
      }
      std::string name = it->Name;
      sessions.erase(
          std::remove_if(sessions.begin(), sessions.end(), [&](auto& s) { return s.Lock == name; }),
          sessions.end());
      it = locks.erase(it);
    }
    ReplyOk(c.Out);
  });

  t.Add("pp start", [](CommandContext& c) {
    const std::string &session = c.Arg(0), &lock = c.Arg(1);
    if (session.empty() || lock.empty()) {
      ReplySyntax(c.Out, "pp start <session> <lock>");
      return;
    }
    if (!c.Db().FindLock(lock)) {
      c.Out.Final(408, "Operation failed: Unable to create programming session: no lock " + lock);
      return;
    }
    // Session names must be unique across all locks, because the later commands find a session by
    // name only.
    if (c.Db().FindSession(session)) {
      c.Out.Final(
          408, "Operation failed: Unable to create programming session: " + session + " is open");
      return;
    }
    // The new session only records its name, lock and connection. It is pp load that fills the
    // parameters and sets Loaded.
    ProgSession& s = c.Db().Sessions.emplace_back();
    s.Name = session;
    s.Lock = lock;
    s.Connection = c.Conn.Id;
    ReplyOk(c.Out);
  });

  t.Add("pp end", [](CommandContext& c) {
    auto& sessions = c.Db().Sessions;
    auto it =
        std::find_if(sessions.begin(), sessions.end(), [&](auto& s) { return s.Name == c.Arg(0); });
    if (c.Arg(0).empty()) {
      ReplySyntax(c.Out, "pp end <session>");
    } else if (it == sessions.end()) {
      SessionNotFound(c.Out);
    } else {
      // Values set in the session but not written with pp save are lost here. The lock stays until
      // pp unlock or pp cancel_lock.
      sessions.erase(it);
      ReplyOk(c.Out);
    }
  });

  t.Add("pp units", [](CommandContext& c) {
    auto& sessions = c.Db().Sessions;
    if (sessions.empty()) {
      c.Out.Final(122, "no open sessions");
      return;
    }
    std::vector<std::string> lines;
    for (auto& s : sessions) lines.push_back("name=" + s.Name + " lock=" + s.Lock);
    c.Out.List(121, lines);
  });

  t.Add("pp load", [](CommandContext& c) {
    ProgSession* s = SessionArg(c);
    if (!s) return;
    std::string type;
    ParamList* params = UnitParams(c, c.Arg(1), type);
    if (!params) {
      c.Out.Final(408, "Operation failed: No such address " + c.Arg(1));
      return;
    }
    // The session works on a copy, so pp set does not touch the unit. A unit with no parameters of
    // its own starts from the server's list for its type.
    s->Params = params->empty() ? c.Db().TypeParameters(type) : *params;
    // True only when both the unit and its type list were empty; pp set may then create parameters
    // under new names.
    s->AnyName = s->Params.empty();
    // Kept so that pp save can refuse a destination of another type.
    s->SourceType = type;
    s->Loaded = true;
    // Progress counts the unit's own parameters: three give "read 1/3" to "read 3/3", and a
    // session filled from the type list gets no progress lines.
    std::string total = std::to_string(params->size());
    for (size_t i = 0; i < params->size(); ++i)
      c.Out.More(120, "read " + std::to_string(i + 1) + "/" + total);
    ReplyOk(c.Out);
  });

  t.Add("pp get", [](CommandContext& c) {
    ProgSession* s = SessionArg(c);
    if (!s) return;
    const std::string& name = c.Arg(1);
    // A loaded session with AnyName set also answers this way until pp set adds its first
    // parameter.
    if (!s->Loaded || s->Params.empty()) {  // nothing was read, or a type the server has no list of
      c.Out.Final(408, "Operation failed: No valid or current value for parameter " + name);
      return;
    }
    if (name == "*") {
      std::vector<std::string> lines;
      for (auto& p : s->Params) lines.push_back(ParameterLine(p));
      c.Out.List(315, lines);
      return;
    }
    const Param* p = FindParam(s->Params, name);
    if (!p)
      c.Out.Final(460, "No such parameter: " + name);
    else
      c.Out.Final(315, ParameterLine(*p));
  });

  t.Add("pp set", [](CommandContext& c) {
    ProgSession* s = SessionArg(c);
    if (!s) return;
    const std::string& name = c.Arg(1);
    // Before a load the lookup is skipped.
    Param* p = s->Loaded ? FindParam(s->Params, name) : nullptr;
    if (!p && s->AnyName && !name.empty())
      p = &s->Params.emplace_back(Param{name, {}, std::nullopt});
    std::string value = c.Rest(2);
    if (name.empty()) {
      ReplySyntax(c.Out, "pp set <session> <parameter> <value>");
    } else if (!p) {
      c.Out.Final(460, "No such parameter: " + name);
    } else if (IsSixbitParameter(name) && !IsSixbit(value)) {
      c.Out.Final(462, "Character out of sixbit range");
    } else {
      // p points into the session's list, so nothing may be added to that list between finding p
      // and this write.
      p->Value = value;
      ReplyOk(c.Out);
    }
  });

  t.Add("pp save", [](CommandContext& c) {
    ProgSession* s = SessionArg(c);
    if (!s) return;
    if (!s->Loaded) {
      c.Out.Final(408, "Operation failed: No valid or current value for parameter *");
      return;
    }
    std::string type;
    ParamList* params = UnitParams(c, c.Arg(1), type);
    // The destination need not be the unit that was loaded, which lets one unit's parameters be
    // written to another of the same type.
    if (!params) {
      c.Out.Final(408, "Operation failed: No such address " + c.Arg(1));
      return;
    }
    // Types are compared only when both are known, and case is ignored. The test comes before the
    // first write, so a refused save leaves the destination unchanged.
    if (!type.empty() && !s->SourceType.empty() && !IEquals(type, s->SourceType)) {
      c.Out.Final(408, "Operation failed: Destination version or type do not match source");
      return;
    }
    std::string total = std::to_string(s->Params.size());
    for (size_t i = 0; i < s->Params.size(); ++i) {
      // This merges instead of replacing: a parameter the destination has takes only the new value
      // and keeps its own default, a missing one is appended whole, and those the session lacks
      // stay as they are.
      const Param& from = s->Params[i];
      if (Param* to = FindParam(*params, from.Name))
        to->Value = from.Value;
      else
        params->push_back(from);
      c.Out.More(120, "saved " + std::to_string(i + 1) + "/" + total);
    }
    ReplyOk(c.Out);
  });

  t.Add("pp quickget", [](CommandContext& c) {
    std::string type;
    // This reads the unit directly, without a session, so a value changed by pp set shows here
    // only after pp save.
    ParamList* params = UnitParams(c, c.Arg(0), type);
    if (!params) {
      c.Out.Final(401, "Bad object or device ID: Element " + c.Arg(0) + " not found");
      return;
    }
    const Param* p = FindUnitParam(*params, c.Arg(1));
    if (!p)
      c.Out.Final(460, "Parameter not found: " + c.Arg(1));
    else
      c.Out.Final(315, c.Arg(1) + "=" + p->Value);
  });

  t.Add("pp reset_to_defaults", [](CommandContext& c) {
    ProgSession* s = SessionArg(c);
    if (!s) return;
    // Only the session's copy changes, and pp save is needed to reach a unit. Parameters without a
    // default, such as those pp set created, keep their value.
    for (auto& p : s->Params)
      if (p.Default) p.Value = *p.Default;
    ReplyOk(c.Out);
  });
}

}  // namespace sim
