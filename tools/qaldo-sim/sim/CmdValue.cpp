// Value and status commands: get (the server's own version among them), getstatus, set,
// switching and ramping groups, level triggers, labels and the serial port list.
#include <cstdio>

#include "sim/Commands.h"
#include "sim/Text.h"

namespace sim {

namespace {

void UnitNotFound(Reply& r) { r.Final(401, "Bad object or device ID: Unit not found"); }
void ParameterNotFound(Reply& r, const std::string& name) {
  r.Final(402, "Parameter " + name + " not found");
}

// Null means the unit lacks the parameter, which callers can tell from one that is present but
// empty.
const std::string* LiveParam(const LiveUnit& u, std::string_view name) {
  const Param* p = FindParam(u.Params, name);
  return p ? &p->Value : nullptr;
}

// "1" and "yes" in either case give "yes"; null, "0" and "true" give "no". A missing flag thus
// reads as off, not as an error.
std::string YesNo(const std::string* v) {
  return v && (*v == "1" || IEquals(*v, "yes")) ? "yes" : "no";
}

// A live read of a unit; nullopt when the unit has no such value.
std::optional<std::string> UnitValue(const LiveUnit& u, const std::string& name) {
  // The unit's listed answers come first, so an entry here overrides each built-in name and
  // derived value below.
  for (const auto& [answered, value] : u.Answers)
    if (IEquals(answered, name)) return value;
  if (IEquals(name, "state")) return std::string("ok");
  // The unit's serial number, under both names the server answers to.
  if (IEquals(name, "serialnumber") || IEquals(name, "serial")) return u.Serial;
  // A unit without this parameter still answers, with a fixed 36.0.
  if (IEquals(name, "NetVoltage")) {
    const std::string* v = LiveParam(u, "NetVoltage");
    return v ? *v : std::string("36.0");
  }
  // The flag is read from a parameter of another name, and a unit without it answers "no" instead
  // of being reported as lacking the value.
  if (IEquals(name, "BurdenActive")) return YesNo(LiveParam(u, "Burden"));
  if (IEquals(name, "ClockGenActive") || IEquals(name, "GeneratingClock"))
    return YesNo(LiveParam(u, "ClockGenEnable"));
  // The programming parameter "Application" holds primary and secondary; reads give one each.
  if (IEquals(name, "Application") || IEquals(name, "Application2")) {
    // A separate Application2 parameter wins over the second word of Application.
    if (IEquals(name, "Application2"))
      if (const std::string* v = LiveParam(u, "Application2")) return *v;
    const std::string* both = LiveParam(u, "Application");
    // With "56 202", Application reads 56 and Application2 reads 202. With "56" alone the second
    // reads 255, and with no parameter both do.
    auto words = SplitWords(both ? *both : std::string());
    if (IEquals(name, "Application")) return words.empty() ? std::string("255") : words[0];
    return words.size() > 1 ? words[1] : std::string("255");
  }
  // The value comes from GroupAddress; without it the answer is an empty string, which still
  // counts as answered.
  if (IEquals(name, "SlotGroups")) {
    const std::string* v = LiveParam(u, "GroupAddress");
    return v ? *v : std::string();
  }
  const Param* p = FindUnitParam(u.Params, name);
  if (!p) return std::nullopt;
  // Yes-or-no flags read back as words, as the flag queries expect.
  if (name.size() > 6 && IEquals(name.substr(name.size() - 6), "Active")) return YesNo(&p->Value);
  return p->Value;
}

// "get <network>/p/* <parameter>": one line per unit on the bus.
void GetEveryUnit(CommandContext& c, const std::string& target, const std::string& name) {
  std::string prefix = target.substr(0, target.size() - 1);      // without the asterisk
  PathRef ref = c.Resolve(prefix.substr(0, prefix.size() - 3));  // without "/p/"
  if (!ref.Ok() || !ref.Object || !IEquals(ref.Object->Kind, "Network")) {
    c.Out.Final(401, "Bad object or device ID: Network not found");
    return;
  }
  LiveNetwork& net = ref.Proj->LiveNet(ref.Object->Address().value_or(-1));
  std::vector<std::string> lines;
  // Units without the value are left out of the list. Unit 12 asked for its state gives "254/p/12:
  // state=ok".
  for (auto& u : net.Units)
    if (auto v = UnitValue(u, name))
      lines.push_back(prefix + std::to_string(u.Address) + ": " + name + "=" + *v);
  if (lines.empty()) {
    c.Out.Final(402, "Operation not supported: no unit has " + name);
    return;
  }
  c.Out.List(300, lines);
}

// "get <unit>/<n> RawValue": the last sampled reading of input n of a measurement unit, from
// the unit's fixture value "RawValue<n>".
void GetRawValue(CommandContext& c, const std::string& target) {
  // "254/p/20/1" splits at its last slash into the unit path "254/p/20" and input 1, which is read
  // from RawValue1.
  const size_t slash = target.rfind('/');
  const auto input = slash == std::string::npos ? std::nullopt : ToInt(target.substr(slash + 1));
  PathRef ref = slash == std::string::npos ? PathRef{} : c.Resolve(target.substr(0, slash));
  if (ref.NoProject) {
    ReplyNoProject(c.Out);
    return;
  }
  // A missing slash or an input that is not a number leaves live null, so the use of *input below
  // is reached only with a value.
  LiveUnit* live = input && ref.Ok() ? LiveUnitOf(ref) : nullptr;
  if (!live) {
    UnitNotFound(c.Out);
    return;
  }
  const std::string name = "RawValue" + std::to_string(*input);
  if (const std::string* v = LiveParam(*live, name))
    c.Out.Final(300, "RawValue=" + *v);
  else
    ParameterNotFound(c.Out, "RawValue");
}

void Get(CommandContext& c) {
  const std::string& target = c.Arg(0);
  const std::string& name = c.Arg(1);
  if (target.empty() || name.empty()) {
    ReplySyntax(c.Out, "get <object> <parameter>");
    return;
  }
  // The server's own target is handled before paths are resolved, so it needs no current project.
  if (IEquals(target, "qaldo")) {
    if (IEquals(name, "version"))
      c.Out.Final(300,
                  name + "=v" + c.State.Config.Version + " (build " + c.State.Config.Build + ")");
    else
      ParameterNotFound(c.Out, name);
    return;
  }
  // This must come before Resolve, because the asterisk stands for many units and not for one
  // address. It also comes before the RawValue case, so a wildcard read of that name goes through
  // UnitValue.
  if (target.size() > 4 && target.substr(target.size() - 4) == "/p/*") {
    GetEveryUnit(c, target, name);
    return;
  }
  // This target ends in an input number after the unit, so it has to be split before it is
  // resolved.
  if (IEquals(name, "RawValue")) {
    GetRawValue(c, target);
    return;
  }
  PathRef ref = c.Resolve(target);
  if (ref.NoProject) {
    ReplyNoProject(c.Out);
    return;
  }
  // The text test catches unit paths that did not resolve, so they get "Unit not found" and not
  // the general bad-object reply.
  bool unit = ref.Unit >= 0 || target.find("/p/") != std::string::npos;
  if (unit) {
    LiveUnit* live = ref.Ok() ? LiveUnitOf(ref) : nullptr;
    if (!live) {
      UnitNotFound(c.Out);
      return;
    }
    if (auto v = UnitValue(*live, name))
      c.Out.Final(300, name + "=" + *v);
    else
      ParameterNotFound(c.Out, name);
    return;
  }
  if (!ref.Ok() || !ref.Object) {
    ReplyBadObject(c.Out, ref, target);
    return;
  }
  DbObject& o = *ref.Object;
  // Two names are answered from the live network; others fall through to the stored object value
  // at the end.
  if (IEquals(o.Kind, "Network")) {
    LiveNetwork& net = ref.Proj->LiveNet(o.Address().value_or(-1));
    if (IEquals(name, "InterfaceState")) {
      c.Out.Final(300, name + "=" + net.InterfaceState);
      return;
    }
    if (IEquals(name, "State")) {
      // Only "running" reads as ok; other interface states, not just "closed", read as closed.
      c.Out.Final(300, name + "=" + (net.InterfaceState == "running" ? "ok" : "closed"));
      return;
    }
  }
  // The level is kept on the live network two parents up, so both parents must exist; otherwise
  // the name is looked up as a stored value.
  if (IEquals(o.Kind, "Group") && IEquals(name, "level") && o.Parent && o.Parent->Parent) {
    LiveNetwork& net = ref.Proj->LiveNet(o.Parent->Parent->Address().value_or(-1));
    // A group that was never switched reads 0, because indexing creates a zero entry.
    int level = net.GroupLevels[{o.Parent->Address().value_or(-1), o.Address().value_or(-1)}];
    c.Out.Final(300, name + "=" + std::to_string(level));
    return;
  }
  if (const std::string* v = o.Value(name))
    c.Out.Final(300, name + "=" + *v);
  else
    ParameterNotFound(c.Out, name);
}

// Sets the level of a group on its network. Groups are named by path ("!" and OID, or
// network/application/group).
void SetGroupLevel(CommandContext& c, int level) {
  PathRef ref = c.Resolve(c.Arg(0));
  // Parent is tested before its own parent is followed. The network, application and group
  // addresses together locate the level.
  if (!ref.Ok() || !ref.Object || !IEquals(ref.Object->Kind, "Group") || !ref.Object->Parent ||
      !ref.Object->Parent->Parent) {
    ReplyBadObject(c.Out, ref, c.Arg(0));
    return;
  }
  DbObject& g = *ref.Object;
  LiveNetwork& net = ref.Proj->LiveNet(g.Parent->Parent->Address().value_or(-1));
  // The key is application address, then group address, and must match the one Get reads with. The
  // range is not checked here: on and off pass 255 and 0, and ramp checks its own level.
  net.GroupLevels[{g.Parent->Address().value_or(-1), g.Address().value_or(-1)}] = level;
  ReplyOk(c.Out);
}

}  // namespace

void RegisterValueCommands(CommandTable& t) {
  t.Add("get", Get);

  t.Add("getstatus", [](CommandContext& c) {
    PathRef ref = c.Resolve(c.Arg(0));
    LiveUnit* live = ref.Ok() ? LiveUnitOf(ref) : nullptr;
    if (!live) {
      UnitNotFound(c.Out);
      return;
    }
    const std::string& index = c.Arg(1);
    unsigned byte = 0;
    // The length test admits exactly "$" and two characters. "$1F" gives byte 31.
    if (index.size() != 3 || index[0] != '$' || std::sscanf(index.c_str() + 1, "%2x", &byte) != 1) {
      ReplySyntax(c.Out, "getstatus <unit> $<hex index>");
      return;
    }
    // A unit answers only the status bytes it has.
    const auto status = live->Status.find(static_cast<int>(byte));
    if (status == live->Status.end()) {
      c.Out.Final(522, "Status " + index + " not available");
      return;
    }
    // The index is echoed as typed, but the value is decimal: a status of 16 at $1F reads "status
    // $1F=(16)".
    c.Out.Final(300, "status " + index + "=(" + std::to_string(status->second) + ")");
  });

  t.Add("set", [](CommandContext& c) {
    PathRef ref = c.Resolve(c.Arg(0));
    // Only the address changes a unit here; other parameters go to the check of the target further
    // down.
    if (IEquals(c.Arg(1), "address")) {
      LiveUnit* live = ref.Ok() ? LiveUnitOf(ref) : nullptr;
      auto to = ToInt(c.Arg(2));
      // A new address that is not a number gets the same reply as a missing unit. Both tests guard
      // the dereferences that follow.
      if (!live || !to) {
        UnitNotFound(c.Out);
        return;
      }
      LiveNetwork& net = ref.Proj->LiveNet(ref.Network);
      // Addresses stay unique within a network, yet setting a unit to the address it already has
      // succeeds.
      if (*to != live->Address && net.FindUnit(*to)) {
        c.Out.Final(408, "Operation failed: Address " + c.Arg(2) + " in use");
        return;
      }
      // The address lives in two places: the number that lookups use and, where the unit has it,
      // the UnitAddress parameter. Both must change together, or programming reads would show the
      // old one.
      live->Address = *to;
      if (Param* p = FindParam(live->Params, "UnitAddress")) p->Value = c.Arg(2);
      ReplyOk(c.Out);
      return;
    }
    // A target may be a database object or a unit found only on the bus, so either one is enough.
    if (!ref.Ok() || (!ref.Object && !LiveUnitOf(ref))) {
      ReplyBadObject(c.Out, ref, c.Arg(0));
      return;
    }
    ReplyOk(c.Out);
  });

  t.Add("on", [](CommandContext& c) { SetGroupLevel(c, 255); });
  t.Add("off", [](CommandContext& c) { SetGroupLevel(c, 0); });
  t.Add("ramp", [](CommandContext& c) {
    auto level = ToInt(c.Arg(1));
    // The range is checked before the value is narrowed to int, and the empty test must precede
    // back(). "ramp <group> 128 4s" passes.
    if (!level || *level < 0 || *level > 255 || c.Arg(2).empty() || c.Arg(2).back() != 's') {
      ReplySyntax(c.Out, "ramp <group> <level> <seconds>s [force]");
      return;
    }
    // The level takes its final value at once, so a get straight after the ramp already reads the
    // target.
    SetGroupLevel(c, static_cast<int>(*level));
  });

  t.Add("trigger event", [](CommandContext& c) {
    PathRef ref = c.Resolve(c.Arg(0));
    if (!ref.Ok() || !ref.Object) {
      ReplyBadObject(c.Out, ref, c.Arg(0));
      return;
    }
    ReplyOk(c.Out);
  });

  // "<kind> LABEL <target> ...": labels are accepted and only logged.
  for (const char* kind : {"lighting label", "enable label", "trigger label"})
    t.Add(kind, [](CommandContext& c) { ReplyOk(c.Out); });

  t.Add("port list", [](CommandContext& c) {
    // More sends a line with others to follow and Final ends the reply, so the last port must go
    // through Final.
    c.Out.More(125, "port=/dev/ttyS0 serial port");
    c.Out.Final(125, "port=/dev/ttyS1 serial port");
  });
}

}  // namespace sim
