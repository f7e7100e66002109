/*
 * Builds the scene data of a wireless unit as a tree: a director holds a list of scenes and a list
 * of vectors, and each vector holds commands that pair a group with a level. A scene does not
 * contain its vector but refers to it through an attribute. When a command's level changes, the
 * new value can pass on to the target level of its group, if the vector asks for that.
 */
#include "installation/units/wireless/Kel_TWirelessScene.h"

#include "installation/units/wireless/WirelessCollections.h"

// --- scene

void TSorrelScene::Initialise() {
  inherited::Initialise();
  SetName("Scene");
  EnableGroup = New<TObjectReferenceAttribute>(Attributes(), "EnableGroup");
  EnableGroupLevel = New<TObjectReferenceAttribute>(Attributes(), "EnableGroupLevel");
  RampRate = New<TEnumeratedTypeAttribute>(Attributes(), "RampRate", &TZarnRampRateInfo);
  Vector = New<TObjectReferenceAttribute>(Attributes(), "Vector");
}

TSorrelSceneVector* TSorrelScene::GetVector() {
  return dynamic_cast<TSorrelSceneVector*>(Vector->GetObject());
}

void TSorrelScene::SetVector(TSorrelSceneVector* vector) { Vector->SetObject(vector); }

std::string TSorrelScene::DoGetDisplayText() {
  KEL_ASSERT(Collection, "Assertion failure");
  TSorrelSceneVector* vector = GetVector();
  const bool hasCommands = vector && vector->Commands->GetCount() > 0;
  // Index counts from 0 and the text from 1: index 2 gives "Scene 3" with commands, and "Remote
  // Scene 3" with no vector or an empty one.
  return (hasCommands ? "Scene " : "Remote Scene ") + std::to_string(Index + 1);
}

TKeshObject* TSorrelSceneCollection::AddNew() {
  auto* scene = AddLinkedItem<TSorrelScene>(this);
  // Read after the scene has been linked, since IndexOf can only find it once it is in the list.
  scene->Index = IndexOf(scene);
  return scene;
}

// --- vector and commands

void TSorrelSceneVector::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  Commands = New<TSorrelSceneCommandCollection>(Collections(), "Commands");
}

std::string TSorrelSceneVector::DoGetDisplayText() {
  KEL_ASSERT(Collection, "Assertion failure");
  // The position is looked up on each call, so the number follows the vector when the list
  // changes, unlike a scene's stored Index.
  return "Scene " + std::to_string(Collection->IndexOf(this) + 1);
}

TKeshObject* TSorrelSceneVectorCollection::AddNew() {
  return AddLinkedItem<TSorrelSceneVector>(this);
}

void TSorrelSceneCommand::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  Level = New<TIntegerAttribute>(Attributes(), "Level");
  Level->OnChange = [this](TKeshAttribute*) { LevelChanged(); };
}

TSorrelSceneVector* TSorrelSceneCommand::GetVector() {
  return Collection ? dynamic_cast<TSorrelSceneVector*>(Collection->GetKeshObject()) : nullptr;
}

void TSorrelSceneCommand::LevelChanged() {
  TSorrelSceneVector* vector = GetVector();
  TZarnGroup* group = GetGroup();
  // A command being destroyed must not write its level into a group that lives on.
  if (!vector || !vector->ApplyLevelsToGroups || GetState() == fosDestroying || !group) return;
  if (TTargetLevel* target = group->GetTargetLevel()) target->SetValue(GetLevel());
}

TSorrelSceneCommandCollection::TSorrelSceneCommandCollection(TCollectionManager* manager,
                                                             std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TSorrelSceneCommandCollection::Construct() {
  inherited::Construct();
  TagText = "Commands";
}

TKeshObject* TSorrelSceneCommandCollection::AddNew() {
  return AddLinkedItem<TSorrelSceneCommand>(this);
}

// --- director

void TSorrelSceneDirector::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  Scenes = New<TSorrelSceneCollection>(Collections(), "Scenes");
  Vectors = New<TSorrelSceneVectorCollection>(Collections(), "Vectors");
}
