// The label explorer of one group or one level: a row per flavour of each of its languages,
// saved on OK to the database and, when the network has a labelling unit on the bus, to the
// network.
#pragma once

#include "installation/gui/Kel_TddLanguageTagLbxExplorer.h"

class TGroupLanguageCollection;
class TLevel;
class TZarnGroup;
class TZarnNetwork;

class TddGroupLbxExplorer : public TddLanguageTagLbxExplorer {
  KEL_CLASS(TddGroupLbxExplorer, TddLanguageTagLbxExplorer)
 public:
  enum : uint8_t { gmGroup = 0, gmLevel = 1 };
  uint8_t Mode = gmGroup;

  void SetGroup(TZarnGroup* group);
  void SetLevel(TLevel* level);
  TZarnNetwork* Network();
  TProject* Project() override;
  void SetNetworkReady(bool value) override;
  void CreateForm() override;
  void FillGroupPanels();
  void FillLevelPanels();
  void SaveClick();

 private:
  void FillPanels(TGroupLanguageCollection* languages, const char* showText);

  TLevel* Level = nullptr;
  TZarnGroup* Group = nullptr;
};
