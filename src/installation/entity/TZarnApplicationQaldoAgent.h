// The agents of the middle of the bus model: applications, groups, levels and the network's
// interface with its properties. Each writes its object into the server's project database
// (added first while its OID is a placeholder) and saves the project after the change; some
// carry live commands to the bus (group levels, trigger events, label languages).
#pragma once

#include <string>

#include "qaldo/TQaldoAgent.h"

class TZarnApplication;

// The agent's object leaves the gateway, then its network's project is saved. Once the gateway
// took the delete, the object is gone there whatever follows: a failed project save is told as
// following it (ERoadSavedThenFailed), so that whoever holds the object lets it go all the same.
// goneIsDone: an object the gateway answered it no longer holds is gone as wanted (an entry a
// delete whose project save was lost took already), and the project is saved.
void DeleteThenSaveProject(TQaldoAgent& agent, bool goneIsDone = false);

// The base of the agents that send label commands.
class TQaldoLbxAgent : public TQaldoAgent {
  KEL_CLASS(TQaldoLbxAgent, TQaldoAgent)
 public:
  using inherited::inherited;

  // "ENABLE" for the network's application 203, "TRIGGER" for 202, else "LIGHTING"; asking
  // makes the network's applications 203 and 202 when they are missing.
  static std::string GetApplicationKind(TZarnApplication* application);
  // The object's address in decimal, a hyphen for none.
  static std::string GetAddressOrDash(TQaldoObject* object);
  // A label goes out on the bus: a group or application the gateway holds without its address
  // has no number there, and raises EHeldWithoutNumber before anything is sent.
  static std::string LabelNumber(TQaldoObject* object);
  static std::string LabelPath(TZarnApplication* application);
  // One application label command: kind " LABEL " target, language, group, third, flavour and
  // text, separated by blanks; its result is not tested.
  void SendLabel(const std::string& kind, const std::string& target, const std::string& language,
                 const std::string& group, const std::string& third, const std::string& flavour,
                 const std::string& text);
};

class TZarnApplicationQaldoAgent : public TQaldoLbxAgent {
  KEL_CLASS(TZarnApplicationQaldoAgent, TQaldoLbxAgent)
 public:
  using inherited::inherited;
  void SaveWith(const TRequestList& requests) override;
  void Delete() override;
};

class TZarnGroupQaldoAgent : public TQaldoAgent {
  KEL_CLASS(TZarnGroupQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;
  void LoadWith(const TRequestList& requests) override;
  void SaveWith(const TRequestList& requests) override;
  void Delete() override;
  // The group's target level to the network: ramp, on or off.
  void TargetLevelSave();
  // The group's level on the bus into its current level; -1 when it cannot be read.
  void GroupPhysicalLevel();
};

class TLevelQaldoAgent : public TQaldoAgent {
  KEL_CLASS(TLevelQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;
  void SaveWith(const TRequestList& requests) override;
  void Delete() override;
};

class TNetworkInterfaceQaldoAgent : public TQaldoAgent {
  KEL_CLASS(TNetworkInterfaceQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;
  void SaveWith(const TRequestList& requests) override;
};

class TNetworkInterfacePropertyQaldoAgent : public TQaldoAgent {
  KEL_CLASS(TNetworkInterfacePropertyQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;
  void SaveWith(const TRequestList& requests) override;
};

// Module start: the bindings of these agents and their verbs.
void InitialiseZarnApplicationAgents();
