/*
 * Keeps a wireless key's template, its own macro function and the commands of its six events
 * consistent, and manages the key, key set and indicator objects around them. Choosing a template
 * copies it into the own function and then refreshes the event commands. Changing one micro
 * function runs the other way: the matching template is looked up, then that state's command is
 * refreshed. TemplateLock stops the second path from setting off the first. A scene change writes
 * the scene's number into the events that carry scene commands.
 */
#include "installation/units/wireless/Kel_TWirelessInputKey.h"

#include "installation/units/wireless/WirelessCollections.h"
#include "installation/units/wireless/WirelessInputModules.h"
#include "installation/units/input/TUpdateBracket.h"

// In both tables the names follow the ordinals of their enumerations, so entries have to be added
// or moved in step.
const TEnumTypeInfo TSorrelIndicatorColorInfo{{"micNone", "micOrange"}};
const TEnumTypeInfo TSorrelIndicatorModeInfo{{"imAlwaysOff", "imAlwaysOn", "imStatusOfBlock",
                                              "imStatusOfBlockInverse", "imStatusOfBlockTimer",
                                              "imStatusOfBlockTimerInverse", "imLinkedToOutput"}};

// --- indicator

void TWirelessInputIndicator::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  IndicatorMode =
      New<TEnumeratedTypeAttribute>(Attributes(), "IndicatorMode", &TSorrelIndicatorModeInfo);
  BlockNumber = New<TIntegerAttribute>(Attributes(), "BlockNumber");
  ColorOn = New<TEnumeratedTypeAttribute>(Attributes(), "ColorOn", &TSorrelIndicatorColorInfo);
  ColorOff = New<TEnumeratedTypeAttribute>(Attributes(), "ColorOff", &TSorrelIndicatorColorInfo);
  LowerLimit = New<TIntegerAttribute>(Attributes(), "LowerLimit");
  UpperLimit = New<TIntegerAttribute>(Attributes(), "UpperLimit");
}

// --- key

void TWirelessInputKey::Initialise() {
  inherited::Initialise();
  SetName("WirelessInputKey");
  // The position in this list is the key-press state used throughout the class: 0 is JPEvent and 5
  // is XREvent. EventOf, EnsureKeyEvents and the micro functions rely on the same order.
  const char* eventNames[StateCount] = {"JPEvent", "SREvent", "LPEvent",
                                        "LREvent", "DCEvent", "XREvent"};
  for (int state = 0; state < StateCount; ++state)
    Events[static_cast<size_t>(state)] = New<TObjectAttribute>(Attributes(), eventNames[state]);
  // The named members are second pointers to the attributes in Events, not further attributes.
  JPEvent = Events[0];
  SREvent = Events[1];
  LPEvent = Events[2];
  LREvent = Events[3];
  DCEvent = Events[4];
  XREvent = Events[5];
  KeyEnabled = New<TBooleanAttribute>(Attributes(), "KeyEnabled");
  Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  ApplicationType = New<TEnumeratedTypeAttribute>(Attributes(), "ApplicationType",
                                                  &TWirelessUnitApplicationTypeInfo);
  SorrelMacroFunctionTemplate =
      New<TObjectReferenceAttribute>(Attributes(), "SorrelMacroFunctionTemplate");
  SorrelMacroFunctionTemplate->OnChange = [this](TKeshAttribute*) { TemplateChanged(); };
  // The key's own function is made and freed by the key; a saved reference to it could only
  // point at the function of the key that was saved.
  SorrelMacroFunction = New<TObjectReferenceAttribute>(Attributes(), "SorrelMacroFunction");
  SorrelMacroFunction->SetIsStreamed(false);
  InputIndicator = New<TObjectAttribute>(Attributes(), "InputIndicator");
  InputIndicator->SetIsStreamed(false);
  Scene = New<TObjectReferenceAttribute>(Attributes(), "Scene");
  Scene->OnChange = [this](TKeshAttribute*) { SceneChanged(); };
  AssociatedBlocks = New<TWirelessInputBlockReferenceCollection>(Collections(), "AssociatedBlocks");
  TKeshWorkSpace* workSpace = TCustomKeshObject::GetWorkSpace();
  InputIndicator->SetObject(New<TWirelessInputIndicator>(workSpace));
  OwnFunction = New<TSorrelMacroFunction>(workSpace);
  // The reference attribute and OwnFunction point at the same object; the key works through
  // OwnFunction and frees it in Finalise.
  SorrelMacroFunction->SetObject(OwnFunction);
  EnsureKeyEvents();
}

void TWirelessInputKey::Finalise() {
  {
    TUpdateBracket update(this);
    // The six events are dropped within one update bracket, which closes before the rest is taken
    // down.
    for (TObjectAttribute* event : Events) event->SetObject(nullptr);
  }
  InputIndicator->SetObject(nullptr);
  SorrelMacroFunction->SetObject(nullptr);
  Collection = nullptr;
  inherited::Finalise();
  // Freed last, after the reference to it has been cleared and the inherited clean-up is done, so
  // that no attribute of the key is left pointing at a freed function.
  FreeAndNil(OwnFunction);
}

// Fills only the empty slots, so events already present are kept. The types are then set on all
// six, which is why the second loop can use EventOf without a null test.
void TWirelessInputKey::EnsureKeyEvents() {
  for (TObjectAttribute* event : Events)
    if (!event->GetObject()) event->SetObject(New<TKeyEvent>(TCustomKeshObject::GetWorkSpace()));
  for (int state = 0; state < StateCount; ++state)
    EventOf(state)->SetEventType(ketJustPressed + state);
}

TKeyEvent* TWirelessInputKey::EventOf(int state) {
  if (state < 0 || state >= StateCount) return nullptr;
  return dynamic_cast<TKeyEvent*>(Events[static_cast<size_t>(state)]->GetObject());
}

TSorrelMacroFunctionTemplate* TWirelessInputKey::GetTemplate() {
  return dynamic_cast<TSorrelMacroFunctionTemplate*>(SorrelMacroFunctionTemplate->GetObject());
}

void TWirelessInputKey::SetTemplate(TSorrelMacroFunctionTemplate* templ) {
  // The counter shows whether SetObject already ran the change handler. If it goes from 4 to 5,
  // the work is done and the method returns; if it stays at 4, as when the same template is set
  // again, the change is announced by hand below. Without this test a new template could be
  // applied twice.
  const int runs = TemplateHandlerRuns;
  SorrelMacroFunctionTemplate->SetObject(templ);
  if (TemplateHandlerRuns != runs) return;
  SorrelMacroFunctionTemplate->AcknowledgeChange();
  SorrelMacroFunctionTemplate->Changed();
}

TWirelessInputIndicator* TWirelessInputKey::GetIndicator() {
  return dynamic_cast<TWirelessInputIndicator*>(InputIndicator->GetObject());
}

int32_t TWirelessInputKey::CommandTypeOfState(int state) {
  TSorrelMicroFunction* micro = OwnFunction ? OwnFunction->GetMicroFunction(state) : nullptr;
  // A missing own function and a state without a micro function both give -1.
  return micro ? micro->GetFunctionType() : -1;
}

void TWirelessInputKey::TemplateChanged() {
  // Counted before the early return, so SetTemplate sees that the handler ran even when the lock
  // or an empty template leaves nothing to apply.
  ++TemplateHandlerRuns;
  // The lock is held while the template is being derived from the own function; copying it back
  // then would overwrite the function it was just found from.
  if (!GetTemplate() || TemplateLock.IsLocked()) return;
  ApplyTemplate();
  UpdateAllEventCommands();
}

// Copies in one direction only, and the event commands stay as they are; TemplateChanged follows
// it with UpdateAllEventCommands for that reason.
void TWirelessInputKey::ApplyTemplate() { OwnFunction->AssignTemplate(GetTemplate()); }

void TWirelessInputKey::UpdateEventCommand(int state) {
  TKeyEvent* event = EventOf(state);
  // EventOf has already returned null for a bad state, so nothing has been touched when this
  // throws.
  if (state < 0 || state >= StateCount) throw EInvalidKeyPressState("Invalid Key press state");
  TKeyCommand* command =
      KeyCommandFactory() ? KeyCommandFactory()->FindByType(CommandTypeOfState(state)) : nullptr;
  // With no factory or no matching command the event keeps the command it has. Comparing first
  // avoids setting the same command again.
  if (event && command && event->GetCommand() != command) event->SetCommand(command);
}

void TWirelessInputKey::UpdateAllEventCommands() {
  for (int state = 0; state < StateCount; ++state) UpdateEventCommand(state);
}

void TWirelessInputKey::SyncTemplateFromMacroFunction() {
  // Held to the end of the method, so the handler that SetTemplate triggers counts its run but
  // applies nothing.
  TLockHolder hold(TemplateLock);
  TSorrelMacroFunctionFactory* factory = SorrelMacroFunctionFactory();
  // When no catalogue template has the function type of the own function, the key ends up with no
  // template, while its micro functions stay as they are.
  SetTemplate(factory ? factory->FindByFunctionType(OwnFunction->GetFunctionType()) : nullptr);
}

void TWirelessInputKey::SetStateMicroFunction(int state, TSorrelMicroFunction* microFunction) {
  if (StateLock.IsLocked()) {
    // This hold covers the assignment alone and ends with the block, before IsUpdating is asked
    // below.
    TLockHolder hold(OwnFunction->UpdateLock);
    OwnFunction->SetMicroFunction(state, microFunction);
  } else {
    OwnFunction->SetMicroFunction(state, microFunction);
  }
  // While the function still reports an update in progress, neither the template nor the event
  // command is brought into step here; whoever runs that update has to do so afterwards.
  if (OwnFunction->IsUpdating()) return;
  SyncTemplateFromMacroFunction();
  // Only the changed state needs a new command; the other five micro functions were not assigned.
  UpdateEventCommand(state);
}

void TWirelessInputKey::RefreshForScene() {
  TSorrelScene* scene = GetScene();
  TSorrelSceneVector* vector = scene ? scene->GetVector() : nullptr;
  // A scene counts as remote only if it has a vector and that vector holds no commands. No scene,
  // or a scene without a vector, gives false.
  const bool remoteScene = vector && vector->Commands->GetCount() == 0;
  OwnFunction->DeriveFromMicroFunctions(remoteScene);
  // Deriving may have changed the function type, so the template is looked up afterwards. The
  // event commands are not refreshed here.
  SyncTemplateFromMacroFunction();
}

void TWirelessInputKey::SceneChanged() {
  // The events are updated before the callback, so a listener already finds the new scene number
  // in them. The callback is optional.
  UpdateSceneBlocks();
  if (OnSceneChanged) OnSceneChanged(this);
}

void TWirelessInputKey::UpdateSceneBlocks() {
  TSorrelScene* scene = GetScene();
  // Zero stands for no scene, so clearing the scene also resets the number in the scene events.
  const int32_t number = scene ? scene->Index : 0;
  for (int state = 0; state < StateCount; ++state) {
    TKeyEvent* event = EventOf(state);
    TKeyCommand* command = event ? event->GetCommand() : nullptr;
    // Events with other commands keep their data untouched.
    if (command && command->IsSceneCommand()) event->SetDataSceneBlock(number);
  }
}

// Takes a TKeyCommand test as a member pointer, so both public queries share one loop. It stops at
// the first match; states without an event or command count as no match.
bool TWirelessInputKey::HasCommandWhere(bool (TKeyCommand::*test)()) {
  for (int state = 0; state < StateCount; ++state) {
    TKeyEvent* event = EventOf(state);
    TKeyCommand* command = event ? event->GetCommand() : nullptr;
    if (command && (command->*test)()) return true;
  }
  return false;
}

bool TWirelessInputKey::HasSceneCommand() { return HasCommandWhere(&TKeyCommand::IsSceneCommand); }

bool TWirelessInputKey::HasControlEnableCommand() {
  return HasCommandWhere(&TKeyCommand::IsControlEnableCommand);
}

TZarnGroup* TWirelessInputKey::FirstDataGroup() {
  // The lowest state wins: with groups on states 2 and 4, the one of state 2 is returned.
  for (int state = 0; state < StateCount; ++state)
    if (TKeyEvent* event = EventOf(state); event && event->GetDataGroup())
      return event->GetDataGroup();
  return nullptr;
}

std::string TWirelessInputKey::DoGetDisplayText() {
  return Collection ? "Key " + PositionText(Collection, this) : inherited::DoGetDisplayText();
}

TWirelessInputKeyCollection::TWirelessInputKeyCollection(TCollectionManager* manager,
                                                         std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TWirelessInputKeyCollection::Construct() {
  inherited::Construct();
  TagText = "WirelessInputKeys";
}

void TWirelessInputKeyCollection::SetCount(int count) {
  // Keeps the whole resize inside one update of the collection, however many keys are added or
  // removed.
  TUpdateBracket update(this);
  ResizeCollection(this, count);
}

TKeshObject* TWirelessInputKeyCollection::AddNew() {
  auto* key = AddLinkedItem<TWirelessInputKey>(this);
  // The key has to be in the collection before its index can be read. The first key gets 1. Number
  // is stored here once and not recalculated by this class.
  key->Number = IndexOf(key) + 1;
  return key;
}

TWirelessInputKey* TWirelessInputKeyCollection::KeyByNumber(int number) {
  // Looks up by current position, not by the stored Number: 3 reads index 2, while 0 or count + 1
  // gives null.
  if (number < 1 || number > GetCount()) return nullptr;
  return KeyAt(number - 1);
}

void TWirelessInputKeyReferenceCollection::Construct() {
  inherited::Construct();
  TagText = "WirelessInputKeysReferences";
}

// --- key sets

void TWirelessKeySet::Initialise() {
  inherited::Initialise();
  SetName("WirelessKeySet");
  // The set holds references to keys that belong to the unit, so a key set can go without taking
  // its keys along.
  AssociatedKeys = New<TWirelessInputKeyReferenceCollection>(Collections(), "AssociatedKeys");
  KeySetSelector = New<TObjectReferenceAttribute>(Attributes(), "KeySetSelector");
}

std::string TWirelessKeySet::DoGetDisplayText() {
  return Collection ? "Key Set " + PositionText(Collection, this) : inherited::DoGetDisplayText();
}

TWirelessKeySetCollection::TWirelessKeySetCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TWirelessKeySetCollection::Construct() {
  inherited::Construct();
  TagText = "WirelessKeySet";
}

void TWirelessKeySetCollection::SetCount(int count) {
  TUpdateBracket update(this);
  ResizeCollection(this, count);
}

TKeshObject* TWirelessKeySetCollection::AddNew() {
  auto* keySet = AddLinkedItem<TWirelessKeySet>(this);
  // Same numbering as for keys: read after linking, starting at 1. KeyOffset is left at 0 here.
  keySet->Number = IndexOf(keySet) + 1;
  return keySet;
}

void InitialiseWirelessInputKeys() {
  SetEnumDisplayTexts(&TSorrelIndicatorColorInfo, {"<None>", "Orange"});
  // Seven texts for the seven modes, in ordinal order; the last, "Output", belongs to
  // imLinkedToOutput.
  SetEnumDisplayTexts(&TSorrelIndicatorModeInfo,
                      {"Always Off", "Always On", "Status", "Status Inverse", "Status & Timer",
                       "Status & Timer Inverse", "Output"});
}

void FinaliseWirelessInputKeys() {}
