// The agents of the top of the bus model. The project agent starts, loads, activates, stops,
// closes, saves, creates, renames, copies, upgrades and deletes a server project and reads its
// networks out of the project database; the installation agent reads the list of projects,
// the projects whose networks are open and the host's description.
#pragma once

#include <string>

#include "qaldo/TQaldoAgent.h"

class TProject;

class TProjectQaldoAgent : public TQaldoAgent {
  KEL_CLASS(TProjectQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;

  void LoadWith(const TRequestList& requests) override;
  // The tag name is not written: a project is saved on the server as a whole.
  void SaveWith(const TRequestList& requests) override;
  void Delete() override;

  TProject* GetProject();
  void StartProject();
  void ActivateProject();
  void StopProject();
  void SaveProject();
  void CreateProject();
  void RenameProject();
  void CopyProject(const TRequestList& requests);
  void UpgradeProject();
  void DeleteProject();
  void LoadNetworks();

 private:
  // The project's name on the server.
  std::string Name();
  // "dbset //<name>/Installation/Project/<value> <name>" for TagName and Address.
  void WriteProjectName(const std::string& name);
};

class TZarnInstallationQaldoAgent : public TQaldoAgent {
  KEL_CLASS(TZarnInstallationQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;

  void LoadWith(const TRequestList& requests) override;

  bool LoadProjectList();
  void LoadProjectsWithOpenNetworks();
  void LoadInstallationDetail();
};

// The server's project XML as object XML: the configuration section cut out, every item of a
// collection wrapped in its collection's element, and 0xFF characters after the first made
// blanks. A reply without a "<Config>" section is taken as it stands.
std::string ConvertProjectXML(const std::string& reply);

// Module start: the bindings of these agents and their verbs.
void InitialiseProjectAgents();
