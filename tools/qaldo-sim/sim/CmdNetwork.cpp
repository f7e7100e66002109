// Network commands: listing, opening and closing the interface, scans, unit searches,
// learning, unravel, project identity, the unit tree and the power calculator.
#include <algorithm>
#include <cstdio>
#include <set>

#include "sim/Commands.h"
#include "sim/Text.h"

namespace sim {

namespace {

struct NetRef {
  Project* Proj = nullptr;
  long Number = -1;
  LiveNetwork* Live = nullptr;
  explicit operator bool() const { return Live != nullptr; }
};

// A network named by its path ("!" and OID, or its number); a network the server runs
// without a database copy is found by number.
NetRef FindNet(CommandContext& c, const std::string& path) {
  NetRef n;
  PathRef ref = c.Resolve(path);
  if (ref.Ok() && ref.Object && IEquals(ref.Object->Kind, "Network")) {
    n.Proj = ref.Proj;
    n.Number = ref.Object->Address().value_or(-1);
  } else if (auto num = ToInt(path); num && c.Current() && c.Current()->Live.count(*num)) {
    n.Proj = c.Current();
    n.Number = *num;
  }
  if (n.Proj && n.Number >= 0) n.Live = &n.Proj->LiveNet(n.Number);
  return n;
}

void NetworkNotFound(Reply& r) { r.Final(401, "Bad object or device ID: Network not found"); }

// Runs `body` with the network of the first argument, answering the not-found reply itself.
template <typename F>
void WithNet(CommandContext& c, F body) {
  NetRef n = FindNet(c, c.Arg(0));
  if (!n) {
    NetworkNotFound(c.Out);
    return;
  }
  body(n);
}

// A listing, or the empty reply when there is nothing to list.
void ReplyList(Reply& r, int code, const std::vector<std::string>& lines, int emptyCode,
               std::string_view emptyText) {
  if (lines.empty())
    r.Final(emptyCode, emptyText);
  else
    r.List(code, lines);
}

std::string UnitFoundText(const LiveUnit& u) {
  return "address=" + std::to_string(u.Address) + " type=" + u.Type + " version=" + u.Version +
         " serial=" + (u.Serial.empty() ? std::string("{none}") : u.Serial);
}

// Addresses that more than one unit on the bus answers at, in ascending order.
std::set<long> SharedAddresses(const LiveNetwork& net) {
  std::set<long> seen, shared;
  for (auto& u : net.Units)
    if (!seen.insert(u.Address).second) shared.insert(u.Address);
  return shared;
}

// Every unit but the first at `address` moves to the lowest free address.
void Unravel(LiveNetwork& net, long address, Reply& out) {
  out.More(120, "Unravelling address " + std::to_string(address));
  std::set<long> used;
  for (auto& u : net.Units) used.insert(u.Address);
  bool first = true;
  for (auto& u : net.Units) {
    if (u.Address != address) continue;
    if (first) {
      first = false;
      continue;
    }
    long to = 1;
    while (used.count(to) && to < 255) ++to;
    if (to == 255) {
      out.More(120, "No free address for unit " + u.Serial);
      continue;
    }
    used.insert(to);
    u.Address = to;
    out.More(120, "Unit " + (u.Serial.empty() ? u.Type : u.Serial) + " moved to address " +
                      std::to_string(to));
  }
}

bool InDatabase(const NetRef& n, long address) {
  DbObject* net = n.Proj->FindNetwork(n.Number);
  return net && net->ChildByAddress(address, true);
}

}  // namespace

void RegisterNetworkCommands(CommandTable& t) {
  t.Add("net list", [](CommandContext& c) {
    Project* p = c.Current();
    if (!p) {
      ReplyNoProject(c.Out);
      return;
    }
    std::vector<std::string> lines;
    if (DbObject* po = p->ProjectObject())
      for (auto& net : po->Children) {
        if (!IEquals(net->Kind, "Network")) continue;
        long num = net->Address().value_or(-1);
        const std::string* tag = net->Value("TagName");
        lines.push_back("network=" + std::to_string(num) + " name=" + (tag ? *tag : std::string()) +
                        " interfaceState=" + p->LiveNet(num).InterfaceState);
      }
    ReplyList(c.Out, 131, lines, 132, "no networks found");
  });

  t.Add("net list_all", [](CommandContext& c) {
    std::vector<std::string> lines;
    for (auto& p : c.Db().Projects)
      if (DbObject* po = p->ProjectObject())
        for (auto& net : po->Children) {
          if (!IEquals(net->Kind, "Network")) continue;
          long num = net->Address().value_or(-1);
          lines.push_back("project=" + p->Name + " network=" + std::to_string(num) +
                          " interfaceState=" + p->LiveNet(num).InterfaceState);
        }
    ReplyList(c.Out, 135, lines, 136, "no networks found");
  });

  t.Add("net open", [](CommandContext& c) {
    NetRef n = FindNet(c, c.Arg(0));
    if (!n) {
      c.Out.Final(408, "Operation failed: Open failed: Network not found");
      return;
    }
    n.Live->InterfaceState = "running";
    ReplyOk(c.Out);
  });

  t.Add("net close", [](CommandContext& c) {
    WithNet(c, [&](NetRef& n) {
      n.Live->InterfaceState = "closed";
      ReplyOk(c.Out);
    });
  });

  t.Add("net flush", [](CommandContext& c) { WithNet(c, [&](NetRef&) { ReplyOk(c.Out); }); });

  t.Add("net delete", [](CommandContext& c) {
    WithNet(c, [&](NetRef& n) {
      n.Proj->Live.erase(n.Number);
      ReplyOk(c.Out);
    });
  });

  t.Add("net rename", [](CommandContext& c) {
    WithNet(c, [&](NetRef& n) {
      auto to = ToInt(c.Arg(1));
      if (!to || *to < 1 || *to > 254) {
        ReplySyntax(c.Out, "net rename <network> <number>");
        return;
      }
      if (*to != n.Number && n.Proj->Live.count(*to)) {
        c.Out.Final(408, "Operation failed: Network " + std::to_string(*to) + " already exists");
        return;
      }
      LiveNetwork moved = std::move(*n.Live);
      n.Proj->Live.erase(n.Number);
      moved.Number = *to;
      n.Proj->Live[*to] = std::move(moved);
      ReplyOk(c.Out);
    });
  });

  t.Add("net load db", [](CommandContext& c) {
    Project* p = c.Current();
    if (!p) {
      ReplyNoProject(c.Out);
      return;
    }
    // The running side takes each network of the database it does not run yet, closed.
    if (DbObject* po = p->ProjectObject())
      for (auto& net : po->Children)
        if (IEquals(net->Kind, "Network"))
          if (auto num = net->Address(); num && !p->Live.count(*num)) p->LiveNet(*num);
    ReplyOk(c.Out);
  });

  t.Add("net save db", [](CommandContext& c) {
    if (!c.Current())
      c.Out.Final(440, "There is no network controller for this project");
    else
      ReplyOk(c.Out);
  });

  t.Add("net sync", [](CommandContext& c) {
    WithNet(c, [&](NetRef& n) {
      if (n.Live->InterfaceState != "running") {
        c.Out.Final(408, "Operation failed: Network not open");
        return;
      }
      auto& units = n.Live->Units;
      for (auto& u : units) u.Modelled = true;
      std::string count = std::to_string(units.size());
      c.Out.More(120, "Unit count: " + count);
      for (size_t i = 0; i < units.size(); ++i) {
        c.Out.More(120, "Synchronizing unit " + std::to_string(i + 1) + " of " + count);
        c.Out.More(120, "Unit found: " + UnitFoundText(units[i]));
      }
      c.Out.More(120, "Network sync finished");
      ReplyOk(c.Out);
    });
  });

  // Units on the bus that the network model does not hold yet are the new ones; once
  // reported they are in the model, and the next search does not report them again.
  t.Add("net syncnew", [](CommandContext& c) {
    WithNet(c, [&](NetRef& n) {
      std::vector<LiveUnit*> found;
      if (!c.Arg(1).empty()) {
        auto a = ToInt(c.Arg(1));
        LiveUnit* u = a ? n.Live->FindUnit(*a) : nullptr;
        if (!u) {
          c.Out.Final(408, "Operation failed: Unit at given address not found");
          return;
        }
        if (u->Modelled || InDatabase(n, u->Address)) {
          c.Out.Final(408, "Operation failed: Unit already in model");
          return;
        }
        found.push_back(u);
      } else {
        for (auto& u : n.Live->Units)
          if (!u.Modelled && !InDatabase(n, u.Address)) found.push_back(&u);
      }
      if (found.empty()) {
        c.Out.Final(408, "Operation failed: No new units found");
        return;
      }
      std::vector<std::string> lines;
      for (auto* u : found) {
        lines.push_back("New Unit Found " + UnitFoundText(*u));
        u->Modelled = true;
      }
      c.Out.List(303, lines);
    });
  });

  t.Add("net learn", [](CommandContext& c) { WithNet(c, [&](NetRef&) { ReplyOk(c.Out); }); });

  t.Add("net pingu", [](CommandContext& c) {
    WithNet(c, [&](NetRef& n) {
      if (n.Live->InterfaceState != "running") {
        c.Out.Final(408, "Operation failed: Network not open");
        return;
      }
      std::string units;
      for (auto& u : n.Live->Units) units += (units.empty() ? "" : " ") + std::to_string(u.Address);
      c.Out.Final(200, "OK Units=" + units);
    });
  });

  // "net check_unravel <network> <mmi count> 1": one progress line per MMI run, then the
  // addresses that more than one unit answers at, blank-separated.
  t.Add("net check_unravel", [](CommandContext& c) {
    WithNet(c, [&](NetRef& n) {
      c.Out.More(120, "Checking unit addresses");
      long runs = std::max(1L, ToInt(c.Arg(1)).value_or(1));
      std::string total = std::to_string(runs);
      for (long k = 1; k <= runs; ++k)
        c.Out.More(120, "Completed MMI " + std::to_string(k) + " of " + total + ".");
      std::string errors;
      for (long address : SharedAddresses(*n.Live))
        errors += (errors.empty() ? "" : " ") + std::to_string(address);
      if (!errors.empty()) c.Out.More(120, "Unit errors at: " + errors);
      ReplyOk(c.Out);
    });
  });

  // The identification commands make a unit's indicators blink: nothing to keep.
  t.Add("identify", [](CommandContext& c) { ReplyOk(c.Out); });
  t.Add("new group", [](CommandContext& c) { ReplyOk(c.Out); });

  t.Add("net set_project_identify", [](CommandContext& c) {
    WithNet(c, [&](NetRef& n) {
      if (n.Live->Units.empty()) {
        c.Out.Final(408, "Operation failed: Can't find unit to set project name in");
        return;
      }
      for (auto& u : n.Live->Units) {
        if (Param* p = FindParam(u.Params, "Project"))
          p->Value = c.Arg(1);
        else
          u.Params.push_back({"Project", c.Arg(1), std::nullopt});
      }
      ReplyOk(c.Out);
    });
  });

  t.Add("treexml", [](CommandContext& c) {
    WithNet(c, [&](NetRef& n) { ReplyXml(c.Out, UnitTreeXml(*n.Live)); });
  });

  t.Add("calculator test", [](CommandContext& c) {
    WithNet(c, [&](NetRef& n) {
      // A fixed supply and a fixed draw per unit; enough to tell a loaded network apart.
      const long supply = 1000, perUnit = 25, impedance = 600;
      long units = static_cast<long>(n.Live->Units.size());
      long consumption = perUnit * units;
      c.Out.More(300, std::string("Result: ") + (consumption <= supply ? "OK" : "FAILED"));
      c.Out.More(300, "Supply(mA)=" + std::to_string(supply));
      c.Out.More(300, "Consumption(mA)=" + std::to_string(consumption));
      c.Out.More(300, "Impedance(Ohms)=" + std::to_string(impedance));
      c.Out.More(300, "Units_Calculated=" + std::to_string(units));
      c.Out.More(300, "Units_Not_Calculated=0");
      ReplyOk(c.Out);
    });
  });

  // "DO <network> unravel <address>" and "do <unit> sync|Psync|qsync|ResetOpStats|
  // readrawvalues" (the last has a measurement unit sample its inputs: nothing to change here).
  t.Add("do", [](CommandContext& c) {
    std::string verb = Lower(c.Arg(1));
    if (verb == "unravel") {
      WithNet(c, [&](NetRef& n) {
        auto a = ToInt(c.Arg(2));
        if (!a || !n.Live->FindUnit(*a)) {
          c.Out.Final(408, "Operation failed: no unit located at address " + c.Arg(2));
          return;
        }
        Unravel(*n.Live, *a, c.Out);
        c.Out.Final(202, "Done");
      });
      return;
    }
    if (verb != "sync" && verb != "psync" && verb != "qsync" && verb != "resetopstats" &&
        verb != "readrawvalues") {
      ReplySyntax(c.Out, "unknown unit operation " + c.Arg(1));
      return;
    }
    PathRef ref = c.Resolve(c.Arg(0));
    LiveUnit* live = ref.Ok() ? LiveUnitOf(ref) : nullptr;
    if (!live) {
      c.Out.Final(401, "Bad object or device ID: Unit not found");
      return;
    }
    // The synchronise commands bring the database copy up to the unit on the bus.
    DbObject* dbUnit = ref.Object;
    if (!dbUnit && ref.Proj)
      if (DbObject* net = ref.Proj->FindNetwork(ref.Network))
        dbUnit = net->ChildByAddress(ref.Unit, true);
    if (dbUnit && verb != "resetopstats" && verb != "readrawvalues") {
      dbUnit->Params = live->Params;
      if (verb == "sync") {
        dbUnit->SetValue("UnitType", live->Type);
        dbUnit->SetValue("FirmwareVersion", live->Version);
      }
    }
    c.Out.Final(202, "Done");
  });
}

}  // namespace sim
