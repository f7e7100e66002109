// Project commands: the server keeps projects by name and lists, loads, uses, starts,
// stops, closes, saves, creates, renames, copies, deletes and transforms them.
#include "sim/Commands.h"
#include "sim/Text.h"

namespace sim {

namespace {

void ProjectNotFound(Reply& r) { r.Final(408, "Operation failed: Project not found"); }

// Runs `body` with the named project, or answers the not-found reply.
template <typename F>
void WithProject(CommandContext& c, F body) {
  if (c.Arg(0).empty()) {
    ReplySyntax(c.Out, "project name expected");
    return;
  }
  // Lookup is by the first argument; commands with a second name check that one inside the body.
  Project* p = c.Db().FindProject(c.Arg(0));
  if (!p) {
    ProjectNotFound(c.Out);
    return;
  }
  // The body receives the server's own project, so its changes take effect at once, and it must
  // send the reply itself.
  body(*p);
}

void CloseNetworks(Project& p) {
  // Only the interface state changes; live units and group levels are kept. After this, "get
  // <network> State" answers "closed".
  for (auto& [n, net] : p.Live) net.InterfaceState = "closed";
}

// new, rename and copy refuse a target name that is taken.
bool TargetNameFree(CommandContext& c, const std::string& name) {
  if (name.empty()) {
    ReplySyntax(c.Out, "new project name expected");
    return false;
  }
  // On false the reply has already been sent, so the caller just returns.
  if (c.Db().FindProject(name)) {
    c.Out.Final(408, "Operation failed: Project " + name + " already exists");
    return false;
  }
  return true;
}

}  // namespace

// Open is set by use, load and start and cleared by stop and close, but only start and stop refuse
// on its present value. The connection's current project is separate and changes only in use,
// rename and delete.
void RegisterProjectCommands(CommandTable& t) {
  t.Add("project dir", [](CommandContext& c) {
    auto& ps = c.Db().Projects;
    if (ps.empty()) {
      c.Out.Final(124, "no projects");
      return;
    }
    std::vector<std::string> lines;
    for (auto& p : ps) lines.push_back("name=" + p->Name);
    c.Out.List(123, lines);
  });

  t.Add("project use", [](CommandContext& c) {
    WithProject(c, [&](Project& p) {
      // An already open project is accepted, so a connection can switch to one that another
      // connection opened.
      p.Open = true;
      c.Conn.CurrentProject = p.Name;
      ReplyOk(c.Out);
    });
  });

  t.Add("project load", [](CommandContext& c) {
    if (c.Arg(0).empty()) {
      ReplySyntax(c.Out, "project name expected");
      return;
    }
    // The lookup is done here instead of through WithProject because load has its own not-found
    // text.
    Project* p = c.Db().FindProject(c.Arg(0));
    if (!p) {
      c.Out.Final(408, "Operation failed: project load failed: Project not found");
    } else if (p->NeedsTransform) {
      c.Out.Final(
          408,
          "Operation failed: Database version is out of date, please perform a transform project");
    } else {
      // Loading does not select the project; the connection still needs project use for that.
      p->Open = true;
      ReplyOk(c.Out);
    }
  });

  t.Add("project start", [](CommandContext& c) {
    WithProject(c, [&](Project& p) {
      // Unlike load, start refuses an open project, so a start straight after a load fails with
      // "Project not closed".
      if (p.Open) {
        c.Out.Final(408, "Operation failed: Project not closed");
        return;
      }
      p.Open = true;
      ReplyOk(c.Out);
    });
  });

  t.Add("project stop", [](CommandContext& c) {
    WithProject(c, [&](Project& p) {
      // A second stop in a row fails here, whereas project close succeeds on a project that is
      // already closed.
      if (!p.Open) {
        c.Out.Final(408, "Operation failed: Project not open");
        return;
      }
      p.Open = false;
      CloseNetworks(p);
      ReplyOk(c.Out);
    });
  });

  t.Add("project close", [](CommandContext& c) {
    WithProject(c, [&](Project& p) {
      p.Open = false;
      CloseNetworks(p);
      ReplyOk(c.Out);
    });
  });

  t.Add("project save", [](CommandContext& c) {
    WithProject(c, [&](Project& p) {
      c.Db().SaveProject(p);
      ReplyOk(c.Out);
    });
  });

  t.Add("project new", [](CommandContext& c) {
    if (!TargetNameFree(c, c.Arg(0))) return;
    c.Db().CreateProject(c.Arg(0));
    ReplyOk(c.Out);
  });

  t.Add("project rename", [](CommandContext& c) {
    WithProject(c, [&](Project& p) {
      // Renaming a project to its present name is refused too, because the lookup finds the
      // project itself.
      if (!TargetNameFree(c, c.Arg(1))) return;
      // The connection remembers its project by name, so it must follow the rename. This has to
      // run before p.Name changes, as the comparison needs the old name.
      if (IEquals(c.Conn.CurrentProject, p.Name)) c.Conn.CurrentProject = c.Arg(1);
      p.Name = c.Arg(1);
      ReplyOk(c.Out);
    });
  });

  t.Add("project copy", [](CommandContext& c) {
    WithProject(c, [&](Project& p) {
      if (!TargetNameFree(c, c.Arg(1))) return;
      c.Db().CopyProject(p, c.Arg(1));
      ReplyOk(c.Out);
    });
  });

  t.Add("project delete", [](CommandContext& c) {
    WithProject(c, [&](Project& p) {
      // The name must be read before the delete, since p is not to be used afterwards. Clearing it
      // keeps this connection from naming a deleted project.
      if (IEquals(c.Conn.CurrentProject, p.Name)) c.Conn.CurrentProject.clear();
      c.Db().DeleteProject(&p);
      ReplyOk(c.Out);
    });
  });

  t.Add("transform project", [](CommandContext& c) {
    bool test = c.Arg(0) == "--test";
    // The option shifts the name by one: "transform project --test HOME" takes HOME from the
    // second argument, "transform project HOME" from the first.
    std::string name = c.Arg(test ? 1 : 0);
    if (name.empty()) {
      ReplySyntax(c.Out, "project name expected");
      return;
    }
    Project* p = c.Db().FindProject(name);
    if (!p) {
      ProjectNotFound(c.Out);
      return;
    }
    if (!p->NeedsTransform) {
      c.Out.Final(199, "DBVersions match");
      return;
    }
    // With --test the reply is the same but the flag stays set, so project load keeps refusing the
    // project until a real transform.
    if (!test) p->NeedsTransform = false;
    c.Out.Final(199, "Transform from DBVersion 3 to DBVersion 4");
  });
}

}  // namespace sim
