/*
 * Builds the attributes of one key event and keeps its target level in step with its group. A
 * change of the group attribute runs DataGroupChanged, which looks in the new group for a level of
 * the old level's value. The getters cast the stored references, giving null when none is set or
 * the object is of another class.
 */
#include "installation/units/wireless/Kel_TKeyEvent.h"

#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnUnit.h"

const TEnumTypeInfo TKeyEventTypeInfo{{"ketJustPressed", "ketShortRelease", "ketLongPress",
                                       "ketLongRelease", "ketDoubleClick", "ketExclusiveRelease",
                                       "ketTimerExpiry"}};

const TEnumTypeInfo TKeyApplicationTypeInfo{{"ectLighting", "ectScene", "ectEnableControl"}};

void TKeyEvent::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  EventType = New<TEnumeratedTypeAttribute>(Attributes(), "EventType", &TKeyEventTypeInfo);
  ApplicationType =
      New<TEnumeratedTypeAttribute>(Attributes(), "ApplicationType", &TKeyApplicationTypeInfo);
  Command = New<TObjectReferenceAttribute>(Attributes(), "Command");
  DataMacroNumber = New<TIntegerAttribute>(Attributes(), "DataMacroNumber");
  DataRampRate = New<TEnumeratedTypeAttribute>(Attributes(), "DataRampRate", &TZarnRampRateInfo);
  DataTimeSeconds = New<TIntegerAttribute>(Attributes(), "DataTimeSeconds");
  DataLevel = New<TIntegerAttribute>(Attributes(), "DataLevel");
  DataGroup = New<TObjectReferenceAttribute>(Attributes(), "DataGroup");
  DataGroupLevel = New<TObjectReferenceAttribute>(Attributes(), "DataGroupLevel");
  DataSceneBlock = New<TIntegerAttribute>(Attributes(), "DataSceneBlock");
  // Hooked up last, because the handler reads both DataGroup and DataGroupLevel.
  DataGroup->OnChange = [this](TKeshAttribute*) { DataGroupChanged(); };
}

TKeyCommand* TKeyEvent::GetCommand() { return dynamic_cast<TKeyCommand*>(Command->GetObject()); }

TZarnGroup* TKeyEvent::GetDataGroup() { return dynamic_cast<TZarnGroup*>(DataGroup->GetObject()); }

void TKeyEvent::SetDataGroup(TZarnGroup* group) { DataGroup->SetObject(group); }

TLevel* TKeyEvent::GetDataGroupLevel() {
  return dynamic_cast<TLevel*>(DataGroupLevel->GetObject());
}

void TKeyEvent::SetDataGroupLevel(TLevel* level) { DataGroupLevel->SetObject(level); }

std::string TKeyEvent::DoGetDisplayText() {
  TKeyCommand* command = GetCommand();
  return command ? command->GetDescription() : std::string();
}

void TKeyEvent::DataGroupChanged() {
  TLevel* level = GetDataGroupLevel();
  TZarnGroup* group = GetDataGroup();
  if (!level || !group) return;
  // A level of value 128 from the old group, say, gives way to the new group's own level of value
  // 128. A level set after its group is kept as given, since setting a level does not run this
  // method.
  SetDataGroupLevel(group->Levels->GetLevel(level->GetValue(), false, false));
}
