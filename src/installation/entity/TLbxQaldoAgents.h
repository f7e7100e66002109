// The agents of the labelling data: a network's language entries and the label tags of groups
// and levels are written into the project database; label flavours and label languages are
// sent to the labelling units on the network with the application label command.
#pragma once

#include <string>

#include "installation/entity/TZarnApplicationQaldoAgent.h"
#include "qaldo/TGroupLanguage.h"

class TZarnGroup;
class TLevel;

// The group a label belongs to (the level's group for a level's label) and the level, if any.
struct TLabelTarget {
  TZarnGroup* Group = nullptr;
  TLevel* Level = nullptr;
};
// For the group or level that owns the labels; no group for anything else.
TLabelTarget LabelTargetOf(TQaldoObject* groupOrLevel);

class TNetworkLanguageTypeQaldoAgent : public TQaldoAgent {
  KEL_CLASS(TNetworkLanguageTypeQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;
  void SaveWith(const TRequestList& requests) override;
  void Delete() override;
};

class TGroupTagLbxQaldoAgent : public TQaldoAgent {
  KEL_CLASS(TGroupTagLbxQaldoAgent, TQaldoAgent)
 public:
  using inherited::inherited;
  void SaveWith(const TRequestList& requests) override;
  void Delete() override;
};

// "SaveLbxLabel": one flavour of a group's or level's label to the network.
class TGroupLanguageFlavourQaldoAgent : public TQaldoLbxAgent {
  KEL_CLASS(TGroupLanguageFlavourQaldoAgent, TQaldoLbxAgent)
 public:
  using inherited::inherited;
  void LoadWith(const TRequestList& requests) override {}
  void SaveWith(const TRequestList& requests) override;
  void Delete() override {}

  // The value field of a label: a text in double quotes with its quotes escaped, an icon as it
  // stands, a dynamic label with its size and bits.
  static std::string ValueField(const std::string& typeField, TGroupLanguageFlavour* flavour);

 private:
  void SendFlavour(const TLabelTarget& target, const std::string& language,
                   const std::string& flavourField, const std::string& typeField,
                   const std::string& valueField);
};

// "SaveLbxLanguage", "ClearGroupLanguageLbxTag" or "EraseGroupLanguageEEPROM", the first of
// them requested, for a group's or level's label language.
class TGroupLanguageQaldoAgent : public TQaldoLbxAgent {
  KEL_CLASS(TGroupLanguageQaldoAgent, TQaldoLbxAgent)
 public:
  using inherited::inherited;
  void LoadWith(const TRequestList& requests) override {}
  void SaveWith(const TRequestList& requests) override;
  void Delete() override {}
};

// Module start: the bindings of these agents and their verbs.
void InitialiseLbxAgents();
