// The scenes of a wireless input unit: each names an enable group and level, a ramp rate and
// a vector of (group, level) commands. The unit's scene director holds the scenes and vectors.
#pragma once

#include <cstdint>

#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnUnit.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TObjectAttribute.h"

class TSorrelSceneCollection;
class TSorrelSceneVector;
class TSorrelSceneVectorCollection;
class TSorrelSceneCommandCollection;

class TSorrelScene : public TZarnNonPersistantObject {
  KEL_CLASS(TSorrelScene, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* EnableGroup = nullptr;
  TObjectReferenceAttribute* EnableGroupLevel = nullptr;
  TEnumeratedTypeAttribute* RampRate = nullptr;  // TZarnRampRate
  TObjectReferenceAttribute* Vector = nullptr;
  // Its index in the scene list when it was made; not kept up to date.
  int32_t Index = 0;
  TSorrelSceneCollection* Collection = nullptr;  // not owned

  TZarnGroup* GetEnableGroup() { return dynamic_cast<TZarnGroup*>(EnableGroup->GetObject()); }
  void SetEnableGroup(TZarnGroup* group) { EnableGroup->SetObject(group); }
  TLevel* GetEnableGroupLevel() { return dynamic_cast<TLevel*>(EnableGroupLevel->GetObject()); }
  void SetEnableGroupLevel(TLevel* level) { EnableGroupLevel->SetObject(level); }
  int32_t GetRampRate() { return RampRate->GetValue(); }
  void SetRampRate(int32_t ordinal) { RampRate->SetValue(ordinal); }
  TSorrelSceneVector* GetVector();
  void SetVector(TSorrelSceneVector* vector);
  // "Scene n" when its vector has commands, else "Remote Scene n".
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TSorrelSceneCommand : public TZarnNonPersistantObject {
  KEL_CLASS(TSorrelSceneCommand, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Group = nullptr;
  TIntegerAttribute* Level = nullptr;
  TSorrelSceneCommandCollection* Collection = nullptr;  // not owned

  TZarnGroup* GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }
  void SetGroup(TZarnGroup* group) { Group->SetObject(group); }
  int32_t GetLevel() { return Level->GetValue(); }
  void SetLevel(int32_t value) { Level->SetValue(value); }
  // The vector whose commands it is; none outside one.
  TSorrelSceneVector* GetVector();

 protected:
  void Initialise() override;

 private:
  void LevelChanged();
};

class TSorrelSceneCommandCollection : public TKeshObjectCollection {
  KEL_CLASS(TSorrelSceneCommandCollection, TKeshObjectCollection)
 public:
  explicit TSorrelSceneCommandCollection(TCollectionManager* manager = nullptr,
                                         std::string name = "Commands");
  TSorrelSceneCommand* CommandAt(int index) {
    return dynamic_cast<TSorrelSceneCommand*>(GetItem(index));
  }
  TKeshObject* AddNew() override;

 protected:
  void Construct() override;
};

class TSorrelSceneVector : public TZarnNonPersistantObject {
  KEL_CLASS(TSorrelSceneVector, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TSorrelSceneCommandCollection* Commands = nullptr;
  // A command's level then becomes its group's target level too.
  bool ApplyLevelsToGroups = false;
  bool UsesSecondaryApplication = false;
  TSorrelSceneVectorCollection* Collection = nullptr;  // not owned

  // "Scene n" by its position.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TSorrelSceneCollection : public TKeshObjectCollection {
  KEL_CLASS(TSorrelSceneCollection, TKeshObjectCollection)
 public:
  using inherited::inherited;
  // Cleared by the agent once it has read the scenes.
  bool ScenesChanged = false;
  TSorrelScene* SceneAt(int index) { return dynamic_cast<TSorrelScene*>(GetItem(index)); }
  TKeshObject* AddNew() override;
};

class TSorrelSceneVectorCollection : public TKeshObjectCollection {
  KEL_CLASS(TSorrelSceneVectorCollection, TKeshObjectCollection)
 public:
  using inherited::inherited;
  TSorrelSceneVector* VectorAt(int index) {
    return dynamic_cast<TSorrelSceneVector*>(GetItem(index));
  }
  TKeshObject* AddNew() override;
};

class TSorrelSceneDirector : public TZarnNonPersistantObject {
  KEL_CLASS(TSorrelSceneDirector, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TSorrelSceneCollection* Scenes = nullptr;
  TSorrelSceneVectorCollection* Vectors = nullptr;

 protected:
  void Initialise() override;
};
