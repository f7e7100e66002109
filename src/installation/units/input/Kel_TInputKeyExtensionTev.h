// What only the switch range has on its keys and indicators: a key recalls a scene stored in
// the unit's own memory, with ramp rate and trigger level, and has a label flavour; an
// indicator has an on-colour and the range's own indicator functions. The scenes are lists
// of group and level commands; the scene manager holds the limits of the unit's scene table.
#pragma once

#include <cstdint>
#include <string>

#include "installation/units/input/Kel_TKeyMacroFunction.h"
#include "installation/units/input/TLock.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnUnit.h"
#include "keshxml/Kel_TIntegerAttribute.h"

class TInputKey;
class TTevSceneCollection;
class TTevSceneCommandManager;

enum TTevFlavour : uint8_t { if1, if2, if3, if4 };
enum TTevIndicatorColor : uint8_t { icBlue, icOrange };
enum TTev3IndicatorFunction : uint8_t { isN3AlwaysOff, isN3AlwaysOn, isN3StatusAndTimer };
enum TTev4IndicatorFunction : uint8_t {
  isN4AlwaysOff,
  isN4AlwaysOn,
  isN4StatusAndTimer,
  isN4DualStatusAndTimer
};
extern const TEnumTypeInfo TTevFlavourInfo;
extern const TEnumTypeInfo TTevIndicatorColorInfo;
extern const TEnumTypeInfo TTev3IndicatorFunctionInfo;
extern const TEnumTypeInfo TTev4IndicatorFunctionInfo;

class TInputKeyExtensionTev : public TZarnObject {
  KEL_CLASS(TInputKeyExtensionTev, TZarnObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Scene = nullptr;
  TEnumeratedTypeAttribute* SceneRampRate = nullptr;
  TObjectReferenceAttribute* SceneTriggerLevel = nullptr;
  TObjectReferenceAttribute* SceneRampFunction = nullptr;
  TObjectReferenceAttribute* SceneRampMacroFunctionTemplate = nullptr;
  TEnumeratedTypeAttribute* LabelFlavour = nullptr;
  // Held while the key writes the extension itself, so that the key does not follow it back.
  TLock ExtensionLock;
  TInputKey* Key = nullptr;  // the owner; not owned

  TKeshObject* GetScene() { return Scene->GetObject(); }
  void SetScene(TKeshObject* scene) { Scene->SetObject(scene); }
  TZarnRampRate GetSceneRampRate() { return static_cast<TZarnRampRate>(SceneRampRate->GetValue()); }
  void SetSceneRampRate(TZarnRampRate rate) { SceneRampRate->SetValue(rate); }
  TLevel* GetSceneTriggerLevel();
  void SetSceneTriggerLevel(TLevel* level) { SceneTriggerLevel->SetObject(level); }
  TKeyMicroFunction* GetSceneRampFunction();
  void SetSceneRampFunction(TKeyMicroFunction* function) { SceneRampFunction->SetObject(function); }
  TKeyMacroFunctionTemplate* GetSceneRampTemplate();
  void SetSceneRampTemplate(TKeyMacroFunctionTemplate* templ) {
    SceneRampMacroFunctionTemplate->SetObject(templ);
  }
  int GetLabelFlavourNumber() { return LabelFlavour->GetValue() + 1; }
  void SetLabelFlavourNumber(int number) { LabelFlavour->SetValue(number - 1); }
  void SetKey(TInputKey* key) { Key = key; }
  // The key's own function takes the template; a timer takes the scene variant of its group.
  void FunctionFromExtension();

 protected:
  void Initialise() override;

 private:
  void OnSceneRampTemplateChanged();
};

class TInputIndicatorExtensionTev : public TZarnObject {
  KEL_CLASS(TInputIndicatorExtensionTev, TZarnObject)
 public:
  using inherited::inherited;
  TEnumeratedTypeAttribute* OnColor = nullptr;
  TEnumeratedTypeAttribute* Tev3IndicatorFunction = nullptr;
  TEnumeratedTypeAttribute* Tev4IndicatorFunction = nullptr;

  TTevIndicatorColor GetOnColor() { return static_cast<TTevIndicatorColor>(OnColor->GetValue()); }
  void SetOnColor(TTevIndicatorColor color) { OnColor->SetValue(color); }
  TTev3IndicatorFunction GetTev3Function() {
    return static_cast<TTev3IndicatorFunction>(Tev3IndicatorFunction->GetValue());
  }
  void SetTev3Function(TTev3IndicatorFunction value) { Tev3IndicatorFunction->SetValue(value); }
  TTev4IndicatorFunction GetTev4Function() {
    return static_cast<TTev4IndicatorFunction>(Tev4IndicatorFunction->GetValue());
  }
  void SetTev4Function(TTev4IndicatorFunction value) { Tev4IndicatorFunction->SetValue(value); }

 protected:
  void Initialise() override;
};

class TTevSceneCommand : public TZarnNonPersistantObject {
  KEL_CLASS(TTevSceneCommand, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Group = nullptr;
  TIntegerAttribute* Level = nullptr;
  TTevSceneCommandManager* Manager = nullptr;  // not owned

  TKeshObject* GetScene();
  TZarnGroup* GetGroup();
  void SetGroup(TZarnGroup* group);
  int32_t GetLevel() { return Level->GetValue(); }
  void SetLevel(int32_t level);
  // Changes nothing in this system.
  virtual void LevelChanged() {}

 protected:
  void Initialise() override;
};

// The commands of one scene; owns them, at most 40.
class TTevSceneCommandManager : public TKeshObjectCollection {
  KEL_CLASS(TTevSceneCommandManager, TKeshObjectCollection)
 public:
  static constexpr int MaxCommands = 40;
  explicit TTevSceneCommandManager(TCollectionManager* manager = nullptr,
                                   std::string name = "Commands");
  TKeshObject* AddNew() override;
  TTevSceneCommand* AddCommand();
  TTevSceneCommand* CommandAt(int index) { return dynamic_cast<TTevSceneCommand*>(GetItem(index)); }
  TTevSceneCommand* FindCommandByGroupNumber(int32_t number);

 protected:
  void Construct() override;
};

class TTevScene : public TZarnNonPersistantObject {
  KEL_CLASS(TTevScene, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TTevSceneCommandManager* Commands = nullptr;
  TIntegerAttribute* PercentMemoryInUse = nullptr;
  TIntegerAttribute* PercentSceneInUse = nullptr;
  TTevSceneCollection* Collection = nullptr;  // not owned

  // "Scene %d" with the 1-based position.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TTevSceneCollection : public TKeshObjectCollection {
  KEL_CLASS(TTevSceneCollection, TKeshObjectCollection)
 public:
  explicit TTevSceneCollection(TCollectionManager* manager = nullptr, std::string name = "Scenes");
  TKeshObject* AddNew() override;
  TTevScene* AddScene();
  TTevScene* SceneAt(int index) { return dynamic_cast<TTevScene*>(GetItem(index)); }
  // 1-based; outside the collection fails its assertion.
  TTevScene* SceneByNumber(int number);
};

class TTevSceneManager : public TZarnNonPersistantObject {
  KEL_CLASS(TTevSceneManager, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TIntegerAttribute* NumScenesInUse = nullptr;
  TIntegerAttribute* PercentMemoryInUse = nullptr;
  TIntegerAttribute* BucketStartByte = nullptr;
  TIntegerAttribute* BucketMaximumBytes = nullptr;
  TIntegerAttribute* BucketMaximumCommands = nullptr;
  TIntegerAttribute* BucketMaximumSceneCommands = nullptr;
  TTevSceneCollection* Scenes = nullptr;  // the unit's; not owned

  // Scenes with at least one command; the count is kept in NumScenesInUse.
  int CountScenesInUse();
  // The largest command count of any scene; 0 without scenes.
  int MaxCommandsPerScene();

 protected:
  void Initialise() override;
};

// Agent encodings: the ordinal's low seven bits, and back.
int32_t TevIndicatorColorToValue(TTevIndicatorColor value);
int32_t Tev3IndicatorFunctionToValue(TTev3IndicatorFunction value);
int32_t Tev4IndicatorFunctionToValue(TTev4IndicatorFunction value);
// 0..1; anything else fails its assertion.
TTevIndicatorColor TevIndicatorColorFromValue(int32_t value);
// 0..2 unchanged; any other value is status and timer.
TTev3IndicatorFunction Tev3IndicatorFunctionFromValue(int32_t value);
// 0..3; anything else fails its assertion.
TTev4IndicatorFunction Tev4IndicatorFunctionFromValue(int32_t value);

// Module start (display texts) and end.
void InitialiseInputKeyExtensionsTev();
void FinaliseInputKeyExtensionsTev();
