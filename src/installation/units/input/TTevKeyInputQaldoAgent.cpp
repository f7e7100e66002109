/*
 * Translates between the parameters of key input units, as the gateway delivers them, and the unit
 * objects of the installation model, in both directions. On load the core agent fills the unit
 * from its attributes in a fixed order: trigger group, scenes, keys, then indicators, because keys
 * refer to both the group and the scenes. On save it turns the same model back into parameter
 * lists, with scenes numbered by their packed order. Derived agents call the inherited copy first
 * and then add nightlight, backlight and colours, or the infrared, corridor and second-application
 * settings. The module functions at the end bind agent classes to unit classes and register the
 * verb for the shorter action-selector read.
 */
#include "installation/units/input/TTevKeyInputQaldoAgent.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "installation/units/input/TUpdateBracket.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/units/interface/TBridge.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// The scene's trigger level: the high nibble in one list, the low in the other. Each item is
// refused by its own list's name: a low half beyond four bits would carry into the high one.
int32_t SceneLevelNumber(TKeshAttribute* high, TKeshAttribute* low, int index) {
  // Items of 12 and 5 give 12 * 16 + 5 = 197, and 15 with 15 gives the highest level, 255.
  // WriteKeys splits a level the same way.
  constexpr int32_t NibbleMax = 15;
  return zarn_agent::ParameterItem(high, index, 0, 0, NibbleMax) * 16 +
         zarn_agent::ParameterItem(low, index, 0, 0, NibbleMax);
}

// "0x" and two lower-case digits per value, separated by single blanks.
std::string LowerHexList(const std::vector<int32_t>& values) {
  // The values 255 and 10 give "0xff 0x0a". The mask keeps each value to two digits even if it is
  // negative or wider than a byte.
  std::string out;
  for (size_t i = 0; i < values.size(); ++i)
    out += fmt::format("{}0x{:02x}", i ? " " : "", values[i] & 0xFF);
  return out;
}

// The scenes that take space in unit memory, in collection order: those with commands. The
// table, the pointers and the scene keys all count in this order.
std::vector<TTevScene*> PackedScenes(TZarnTevInputUnit* unit) {
  // An index into this list is not a position in unit->Scenes: if only the first and third scenes
  // have commands, the third gets index 1. WriteScenes and WriteKeys both number by this list,
  // which keeps the scene keys pointing at the right table entries.
  std::vector<TTevScene*> scenes;
  for (int i = 0; i < unit->Scenes->GetCount(); ++i)
    if (TTevScene* scene = unit->Scenes->SceneAt(i); scene && scene->Commands->GetCount() > 0)
      scenes.push_back(scene);
  return scenes;
}

bool ScenesDisabled(TIntArrayQaldoAttribute* patch) {
  // Both items must match; one alone still counts as scenes enabled.
  return patch->GetItem(0, 255) == 157 && patch->GetItem(1, 255) == 64;
}

}  // namespace

int32_t ControlGroupNumberFromText(TKelAttribute* parameter) {
  // Shared by the action-selector read and the full load, so that both arrive at the same trigger
  // group for the same parameter text.
  return zarn_agent::ParameterNumberOr(parameter, 0);
}

// --- TCoreTevInputQaldoAgent

void TCoreTevInputQaldoAgent::Initialise() {
  inherited::Initialise();
  // This attribute is not created here, so it can be renamed only after the inherited Initialise
  // has run.
  InfraRedBank->SetName("IRBank");
  ControlAppGroupAddress = New<TQaldoAttribute>(Attributes(), "ControlAppGroupAddress", "", true);
  EnableNightlight = New<TBooleanQaldoAttribute>(Attributes(), "EnableNightlight", "", true);
  EnableNightlightControl =
      New<TBooleanQaldoAttribute>(Attributes(), "EnableNightlightControl", "", true);
  DisableTimerFlash = New<TBooleanQaldoAttribute>(Attributes(), "DisableTimerFlash", "", true);
  FirstKeyThrowAway = New<TBooleanQaldoAttribute>(Attributes(), "FirstKeyThrowAway", "", true);
  IndicatorPressedLevel =
      New<TIntegerQaldoAttribute>(Attributes(), "IndicatorPressedLevel", "", true);
  TimerDuration = New<TIntegerQaldoAttribute>(Attributes(), "TimerDuration", "", true);
  PatchEnable = New<TIntArrayQaldoAttribute>(Attributes(), "PatchEnable", "", true);
  SceneKeySelector = New<TIntArrayQaldoAttribute>(Attributes(), "SceneKeySelector", "", true);
  SceneTable = New<TQaldoAttribute>(Attributes(), "SceneTable", "", true);
  SceneTablePointer = New<TQaldoAttribute>(Attributes(), "SceneTablePointer", "", true);
  // The scene table and its pointers are unit memory, a byte each; a scene key's indicator
  // item is its scene's index, -1 for the first.
  SetParameterRanges(zarn_agent::UnitByte, ControlAppGroupAddress, SceneTable, SceneTablePointer);
  SetParameterRange(TimerDuration, zarn_agent::UnitWord);
  SetParameterRange(IndicatorBlockAssignment, {-1, zarn_agent::UnitByteMax});
}

TZarnTevInputUnit* TCoreTevInputQaldoAgent::GetTevUnit() {
  auto* unit = dynamic_cast<TZarnTevInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnTevInputUnit");
  return unit;
}

void TCoreTevInputQaldoAgent::LoadWith(const TRequestList& requests) {
  inherited::LoadWith(requests);
  // The selector read is an extra step after the normal load, taken when the requests include its
  // verb.
  if (HasRequest(ActionSelectorsVerb, requests)) ReadActionSelectors();
}

// Finds the trigger levels used by the unit's scene keys without loading the whole unit, and adds
// them to unit->Levels. It reads the key selectors first and the command parameters only if a
// scene key turns up.
void TCoreTevInputQaldoAgent::ReadActionSelectors() {
  TZarnTevInputUnit* unit = GetTevUnit();
  if (unit->NotFound) return;
  // Runs before the check below, so a repeated request still reads the applications even when the
  // selectors are already known.
  ReadApplications();
  if (unit->ActionSelectorsRead) return;
  // A unit on the bus is read in the session; one of the database by quick-get.
  const auto read = [&](TKelAttribute* parameter) {
    // The value is stored back under the attribute's own name, so the code below can use the
    // attributes as it would after a full load.
    const std::string name = parameter->GetName();
    SetParameterByName(
        name, unit->Physical ? ReadParameter(false, name) : QuickGetParameter(name, false));
  };
  const auto collect = [&] {
    read(SceneKeySelector);
    bool keysRead = false;
    // Bounded by the key count as well, since a unit may have fewer keys than SceneScanCount.
    for (int i = 0; i < SceneScanCount && i < unit->InputKeys->GetCount(); ++i) {
      if (SceneKeySelector->GetItem(i, 0) != 1) continue;
      // The four parameters hold the values for all keys, so they are read once, at the first
      // scene key. A unit without one costs a single read.
      if (!keysRead)
        for (TKelAttribute* parameter : std::initializer_list<TKelAttribute*>{
                 JPCommand, LPCommand, LRCommand, ControlAppGroupAddress})
          read(parameter);
      keysRead = true;
      // The selector is 1 for scene modify keys too. Only the end-ramp command marks a key whose
      // long-press and long-release items form a trigger level.
      if (zarn_agent::ParameterItem(JPCommand, i) != kmfENDRAMP) continue;
      TZarnApplication* trigger = FindApplicationByAddress(unit, TriggerControlApplicationNumber);
      KEL_ASSERT(trigger && trigger->Groups, "TriggerControllApplication.Groups not found");
      TZarnGroup* control =
          trigger->Groups->GetGroup(ControlGroupNumberFromText(ControlAppGroupAddress), true);
      unit->SetControlAppGroup(control);
      TLevel* level =
          control->Levels->GetLevel(SceneLevelNumber(LPCommand, LRCommand, i), true, true);
      // Several keys may trigger the same level; it is listed once.
      if (unit->Levels->IndexOf(level) < 0) unit->Levels->Add(level);
    }
    // Only a read that came through counts: after a failure the next request tries again.
    unit->ActionSelectorsRead = true;
  };
  if (!unit->Physical) {
    // A database unit needs no programming session, so the read runs directly.
    collect();
    return;
  }
  // On the bus the whole read runs inside one session of its own, opened for loading and not
  // shared with one already open.
  WithProgramming(*this, {.Load = true, .ReuseOpen = false, .SessionName = ActionSelectorSession},
                  collect);
}

void TCoreTevInputQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TZarnTevInputUnit* unit = GetTevUnit();
  // Lives until the method returns, so it spans all the changes made to the unit below.
  TUpdateBracket update(unit);
  // Multisensors have none of these settings, and the write marks the matching parameters inactive
  // for them.
  if (!unit->IsMultisensor()) {
    unit->FirstKeyThrowAway->SetValue(FirstKeyThrowAway->GetValue());
    unit->KeyPressBrightnessDuration->SetValue(TimerDuration->GetValue());
    unit->SetKeyPressBrightnessLevel(
        IndicatorBrightnessValueToLevel(IndicatorPressedLevel->GetValue()));
    // The parameter disables the flash while the model says whether it is enabled, so the value is
    // inverted here and again on the write.
    unit->TimerFlashEnabled->SetValue(!DisableTimerFlash->GetValue());
    unit->SetInfraredBankN(TevInfraredBankFromValue(InfraRedBank->GetValue()));
  }
  unit->SetScenesEnabled(!ScenesDisabled(PatchEnable));
  // Left to the derived agent, which knows which parameter holds the nightlight for the unit's
  // range.
  ReadNightlight();
  TZarnApplication* trigger = FindApplicationByAddress(unit, TriggerControlApplicationNumber);
  KEL_ASSERT(trigger && trigger->Groups, "TriggerControllApplication.Groups not found");
  // Must come before ReadKeys, because ReadKeyFunction takes a scene key's trigger level from this
  // group.
  unit->SetControlAppGroup(
      trigger->Groups->GetGroup(ControlGroupNumberFromText(ControlAppGroupAddress), true));
  // The scenes must exist before the keys are read: ReadKeys looks them up by number and checks
  // its index against their count.
  ReadScenes(unit);
  ReadKeys(unit);
  ReadIndicators();
  // Notified in a separate pass at the end, when functions, scenes and indicators are all in
  // place.
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) unit->KeyAt(i)->Changed();
}

void TCoreTevInputQaldoAgent::ReadScenes(TZarnTevInputUnit* unit) {
  // Rebuilds the scenes from a flat list of group and level pairs. The pointers tell where each
  // following scene starts, and the list is padded with empty scenes up to SceneScanCount.
  unit->Scenes->Clear();
  const std::vector<std::string> table = zarn_agent::SplitWords(SceneTable->GetAsString());
  const std::vector<std::string> pointers =
      zarn_agent::SplitWords(SceneTablePointer->GetAsString());
  auto value = [](TKelAttribute* parameter, const std::vector<std::string>& list, size_t i) {
    // A position past the end of the list reads as 255, the same as an unused entry, so short
    // lists need no special handling.
    return i < list.size() ? zarn_agent::ReadParameterNumber(parameter->GetName(), list[i]) : 255;
  };
  // WriteScenes packs filled scenes from the front, so 255 in the first place means that no scene
  // is stored.
  if (!table.empty() && value(SceneTable, table, 0) != 255) {
    TTevScene* scene = unit->Scenes->AddScene();
    // Index of the current scene's pointer. The first scene is opened without consulting pointer
    // 0; the loop compares against the one after j.
    size_t j = 0;
    for (size_t i = 0; i < table.size();) {
      const int32_t group = value(SceneTable, table, i);
      // Skips unused entries and keeps the first command when a group occurs twice in a scene.
      if (group != 255 && !scene->Commands->FindCommandByGroupNumber(group)) {
        TTevSceneCommand* command = scene->Commands->AddCommand();
        command->SetGroup(FindPrimaryApplicationGroup(unit, {SceneTable, group}));
        command->SetLevel(value(SceneTable, table, i + 1));
      }
      // Advanced before the pointer test, so the pointer is compared with the start of the next
      // pair. With a second pointer of SceneTableStart + 4, the pairs at 0 and 2 go to the first
      // scene and the pair at 4 opens the second.
      i += 2;
      if (j + 1 < pointers.size() &&
          value(SceneTablePointer, pointers, j + 1) == static_cast<int32_t>(i) + SceneTableStart) {
        scene = unit->Scenes->AddScene();
        ++j;
      }
    }
  }
  while (unit->Scenes->GetCount() < SceneScanCount) unit->Scenes->AddScene();
}

// Returns true for a scene key, which tells ReadKeys to take the key's block item as a scene
// index. A scene modify key and an ordinary key return false and have their stages read as
// commands.
bool TCoreTevInputQaldoAgent::ReadKeyFunction(TZarnTevInputUnit* unit, int i) {
  TInputKey* key = unit->KeyAt(i);
  TInputKeyExtensionTev* extension = key->GetExtension();
  // The selector covers both scene and scene modify keys; the just-pressed command decides between
  // them.
  if (SceneKeySelector->GetItem(i, 0) == 1) {
    TKeyMicroFunction* ramp = MicroFunctionNumbered(zarn_agent::ParameterItem(JPCommand, i));
    extension->SetSceneRampFunction(ramp);
    if (ramp && ramp->GetFunctionType() == kmfENDRAMP) {
      key->SetFunction(TKeyMacroFunctionType::kfScene);
      if (TZarnGroup* control = unit->GetControlAppGroup())
        extension->SetSceneTriggerLevel(
            control->Levels->GetLevel(SceneLevelNumber(LPCommand, LRCommand, i), true, true));
      // A scene key's short release holds the scene's ramp rate, one of sixteen.
      extension->SetSceneRampRate(
          static_cast<TZarnRampRate>(zarn_agent::ParameterItem(SRCommand, i, 0, 0, rr1020Seconds)));
      return true;
    }
    // Execution goes on to ReadKeyStages, since a scene modify key keeps ordinary commands in its
    // stages.
    key->SetFunction(TKeyMacroFunctionType::kfSceneModify);
  }
  ReadKeyStages(key, i);
  return false;
}

void TCoreTevInputQaldoAgent::ReadKeys(TZarnTevInputUnit* unit) {
  KEL_ASSERT(unit->InputKeys->GetCount() == unit->EffectiveKeyCount(),
             "ZarnUnit.InputKeys must be initialized prior to loading key information");
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputKeyExtensionTev* extension = unit->KeyAt(i)->GetExtension();
    TInputIndicator* indicator = unit->KeyAt(i)->GetIndicator();
    // One list with two meanings: the scene index for a scene key, the zero-based indicator block
    // for the others.
    const int32_t block = IndicatorBlockAssignment->GetItem(i, 0);
    if (ReadKeyFunction(unit, i)) {
      // Scene numbers start at 1. An item of 2 gives scene 3, while -1 and 0 both give scene 1, as
      // -1 + 2 and 0 + 1. The index is checked first, so a number beyond the last scene is
      // refused.
      extension->SetScene(unit->Scenes->SceneByNumber(
          zarn_agent::CheckParameterRange(IndicatorBlockAssignment->GetName(), block, -1,
                                          unit->Scenes->GetCount() - 1) +
          (block == -1 ? 2 : 1)));
      // The item was a scene index, so it must not reach the indicator as a block number.
      continue;
    }
    // Blocks are numbered from 1 in the model and from 0 in the parameter, so 0 becomes block 1
    // and -1 becomes 0, an indicator without a block.
    if (indicator) indicator->SetBlockNumber(block + 1);
    // Other keys refer to the first scene; it exists because ReadScenes pads the collection.
    extension->SetScene(unit->Scenes->SceneByNumber(1));
  }
}

void TCoreTevInputQaldoAgent::ReadIndicators() {
  TZarnTevInputUnit* unit = GetTevUnit();
  KEL_ASSERT(unit->InputKeys->GetCount() == unit->EffectiveKeyCount(),
             "ZarnUnit.InputKeys must be initialized prior to loading indicator information");
  if (!unit->HasIndicatorFunctions()) return;
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputIndicator* indicator = unit->KeyAt(i)->GetIndicator();
    if (!indicator) continue;
    const int32_t value = IndicatorFunction->GetItem(i, 0);
    // The three-function kinds read any other value as status; the others hold only 0..3.
    auto function = [&] {
      return zarn_agent::CheckParameterRange(IndicatorFunction->GetName(), value, 0, 3);
    };
    if (unit->IsStandard() || unit->IsMorvik() || unit->IsCoupler())
      indicator->GetExtension()->SetTev4Function(Tev4IndicatorFunctionFromValue(function()));
    else if (unit->IsLumaro() || unit->IsClassic() || unit->IsDynamicLabel())
      indicator->GetExtension()->SetTev3Function(Tev3IndicatorFunctionFromValue(value));
    else
      indicator->SetLEDFunction(IndicatorFunctionFromValue(function()));
  }
}

void TCoreTevInputQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TZarnTevInputUnit* unit = GetTevUnit();
  TZarnGroup* control = unit->GetControlAppGroup();
  // "$FF" stands for a unit without a trigger group.
  ControlAppGroupAddress->SetAsString(control ? std::to_string(WrittenNumber(control)) : "$FF");
  if (unit->HasInfraredBank())
    InfraRedBank->SetValue(TevInfraredBankToValue(unit->GetInfraredBankN()));
  WriteNightlight();
  // A multisensor has no key-press settings of its own, so these four parameters are marked
  // inactive for it. Their values are still set below.
  const bool ownKeyPress = !unit->IsMultisensor();
  DisableTimerFlash->Active = ownKeyPress;
  FirstKeyThrowAway->Active = ownKeyPress;
  IndicatorPressedLevel->Active = ownKeyPress;
  TimerDuration->Active = ownKeyPress;
  DisableTimerFlash->SetValue(!unit->TimerFlashEnabled->GetValue());
  FirstKeyThrowAway->SetValue(unit->FirstKeyThrowAway->GetValue());
  IndicatorPressedLevel->SetValue(
      LevelToIndicatorBrightnessValue(unit->GetKeyPressBrightnessLevel()));
  TimerDuration->SetValue(unit->GetKeyPressBrightnessDuration());
  // The load derives the scenes-enabled state from this parameter, but the write leaves it
  // inactive and lets the state decide whether the table and pointers are active.
  PatchEnable->Active = false;
  SceneTable->Active = unit->GetScenesEnabled();
  SceneTablePointer->Active = unit->GetScenesEnabled();
  // With scenes disabled the table is not built at all, so the limit on commands is not checked
  // either.
  if (unit->GetScenesEnabled()) WriteScenes(unit);
  WriteKeys(unit);
  WriteIndicators();
}

// Lays the filled scenes out as group and level pairs and records where each one starts, in the
// form ReadScenes takes apart. Scenes either follow one another closely or stand in fixed slots of
// 20 values, room for ten commands each.
void TCoreTevInputQaldoAgent::WriteScenes(TZarnTevInputUnit* unit) {
  KEL_ASSERT(unit->Scenes->GetCount() <= SceneScanCount, "Scene count is greater than expected.");
  const std::vector<TTevScene*> scenes = PackedScenes(unit);
  int commands = 0;
  for (TTevScene* scene : scenes) commands += scene->Commands->GetCount();
  // Past 40 commands the table overruns its 80 values and the pointers a byte: refuse the
  // write rather than drop commands.
  if (commands > MaxSceneCommands)
    throw Exception(fmt::format("The scenes hold {} commands; the unit stores at most {}.",
                                commands, MaxSceneCommands));
  const bool fixed = unit->ScenesFitFixedSlots();
  // Everything not filled below stays 255, which ReadScenes skips as unused; that covers the gaps
  // between fixed slots.
  std::vector<int32_t> table(SceneTableValues, 255);
  std::vector<int32_t> pointers(SceneScanCount, 255);
  int position = 0;
  for (size_t s = 0; s < scenes.size(); ++s) {
    // The slots start at 0, 20, 40 and 60. Without them position simply runs on: scenes of two and
    // three commands start at 0 and 4.
    if (fixed) position = 20 * static_cast<int>(s);
    // A pointer is the position plus SceneTableStart, the offset that ReadScenes adds before
    // comparing. With a single scene in the collection no pointer is needed, and all stay 255.
    if (unit->Scenes->GetCount() > 1 && !fixed) pointers[s] = SceneTableStart + position;
    for (int c = 0; c < scenes[s]->Commands->GetCount(); ++c) {
      TTevSceneCommand* command = scenes[s]->Commands->CommandAt(c);
      TZarnGroup* group = command->GetGroup();
      table[position] = WrittenNumber(group, 0);
      table[position + 1] = command->GetLevel();
      position += 2;
    }
  }
  if (unit->Scenes->GetCount() > 1 && fixed)
    for (int i = 0; i < 4; ++i) pointers[i] = SceneTableStart + 20 * i;
  // In the close layout the loop sets no pointer if no scene has commands; this line still gives
  // the first scene its start.
  if (unit->Scenes->GetCount() > 1) pointers[0] = SceneTableStart;
  SceneTable->SetAsString(LowerHexList(table));
  SceneTablePointer->SetAsString(LowerHexList(pointers));
}

// Builds the per-key lists in step: each key adds exactly one item to the selectors and to each of
// the four command texts, so item i belongs to key i throughout.
void TCoreTevInputQaldoAgent::WriteKeys(TZarnTevInputUnit* unit) {
  IndicatorBlockAssignment->Active = true;
  const std::vector<TTevScene*> scenes = PackedScenes(unit);
  TIntegerArray selectors;
  // Starts from the present items because some keys get no new value below and must keep the one
  // they have.
  TIntegerArray blocks = IndicatorBlockAssignment->GetItems();
  std::string jp, sr, lp, lr;
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputKey* key = unit->KeyAt(i);
    TInputKeyExtensionTev* extension = key->GetExtension();
    if (blocks.size() <= static_cast<size_t>(i)) blocks.resize(i + 1, 0);
    const std::string blank = i ? " " : "";
    if (key->IsScene()) {
      TLevel* level = extension->GetSceneTriggerLevel();
      TZarnGroup* control = unit->GetControlAppGroup();
      // A scene key without a trigger level is given level 255 of the trigger group, and this is
      // stored in the model too, not just in the parameters.
      if (!level && control) {
        level = control->Levels->GetLevel(255, true, true);
        extension->SetSceneTriggerLevel(level);
      }
      // Without a trigger group there is no level object, and 255 is written as well.
      const int32_t value = level ? level->GetValue() : 255;
      selectors.push_back(1);
      const auto found = std::find(scenes.begin(), scenes.end(), extension->GetScene());
      const auto index = found - scenes.begin();
      // The index counts filled scenes, matching the table. A key whose scene has no commands is
      // not found in the list and gets 0.
      blocks[i] = found != scenes.end() && index < SceneScanCount ? static_cast<int32_t>(index) : 0;
      // For a scene key the four commands carry other data: the scene mark, the ramp rate, and the
      // two halves of the trigger level.
      jp += blank + "0x0E";
      sr += blank + std::to_string(extension->GetSceneRampRate() & 0x7F);
      // A level of 197 becomes 12 here and 5 on the next line, which SceneLevelNumber joins again.
      lp += blank + std::to_string((value & 0xFF) / 16);
      lr += blank + std::to_string(value & 0x0F);
      continue;
    }
    // A scene modify key also gets 1; its just-pressed command tells it from a scene key when it
    // is read back.
    selectors.push_back(key->IsSceneModify() ? 1 : 0);
    TInputIndicator* indicator = key->GetIndicator();
    if (unit->UsesIndicatorBlockNumber()) {
      // An indicator not yet given a block (block 0) shows the first; the unit holds no -1.
      blocks[i] = indicator ? std::max(indicator->BlockNumber - 1, 0) : 0;
    } else if (unit->UsesKeyBlockNumber()) {
      // Only block numbers 1 to 8 are taken over, as 0 to 7. Any other result leaves the key's
      // present item unchanged.
      const int number = key->FirstOwnBlockNumber(i + 1);
      if (number >= 1 && number <= 8) blocks[i] = number - 1;
    }
    jp += blank + key->StageCommandText(kpsShortPress);
    sr += blank + key->StageCommandText(kpsShortRelease);
    lp += blank + key->StageCommandText(kpsLongPress);
    lr += blank + key->StageCommandText(kpsLongRelease);
  }
  // Drops items beyond the last key, which a longer loaded list would otherwise leave behind.
  blocks.resize(unit->InputKeys->GetCount());
  SceneKeySelector->SetItems(selectors);
  IndicatorBlockAssignment->SetItems(blocks);
  JPCommand->SetAsString(jp);
  SRCommand->SetAsString(sr);
  LPCommand->SetAsString(lp);
  LRCommand->SetAsString(lr);
}

// Chooses the indicator kind by the same tests in the same order as ReadIndicators; a range moved
// in one has to be moved in the other, or its values would be read as another kind of function.
void TCoreTevInputQaldoAgent::WriteIndicators() {
  TZarnTevInputUnit* unit = GetTevUnit();
  IndicatorFunction->Active = unit->HasIndicatorFunctions();
  TIntegerArray functions;
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputIndicator* indicator = unit->KeyAt(i)->GetIndicator();
    if (!indicator) {
      // A key without an indicator still takes a place, so that the later items stay with their
      // keys.
      functions.push_back(0);
    } else if (unit->IsStandard() || unit->IsMorvik() || unit->IsCoupler()) {
      functions.push_back(
          Tev4IndicatorFunctionToValue(indicator->GetExtension()->GetTev4Function()));
    } else if (unit->IsLumaro() || unit->IsClassic() || unit->IsDynamicLabel()) {
      functions.push_back(
          Tev3IndicatorFunctionToValue(indicator->GetExtension()->GetTev3Function()));
    } else {
      functions.push_back(IndicatorFunctionToValue(indicator->GetLEDFunction()));
    }
  }
  IndicatorFunction->SetItems(functions);
}

// --- TZarnTevInputQaldoAgent

void TZarnTevInputQaldoAgent::Initialise() {
  inherited::Initialise();
  IDBacklightIllumination =
      New<TBooleanQaldoAttribute>(Attributes(), "IDBacklightIllumination", "", true);
  EnableNightlightOnPCx =
      New<TBooleanQaldoAttribute>(Attributes(), "EnableNightlightOnPCx", "", true);
  EnableNightlightOnPA6 =
      New<TBooleanQaldoAttribute>(Attributes(), "EnableNightlightOnPA6", "", true);
  PrimaryColour = New<TIntArrayQaldoAttribute>(Attributes(), "PrimaryColour", "", true);
}

namespace {

bool HasOwnBacklightAndColours(TZarnTevInputUnit* unit) {
  // Guards the backlight and colour parameters on both load and save, so a unit left out here
  // keeps its model values on load and has the parameters marked inactive on save.
  return !unit->IsMultisensor() && !unit->IsDynamicLabel() && !unit->IsCoupler();
}

// The ranges whose nightlight sits on the key pins rather than on PA6.
bool NightlightOnPCx(TZarnTevInputUnit* unit) {
  return unit->IsLumaro() || unit->IsMorvik() || unit->IsClassic() || unit->IsCoupler();
}

}  // namespace

void TZarnTevInputQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TZarnTevInputUnit* unit = GetTevUnit();
  if (HasOwnBacklightAndColours(unit))
    unit->IDBacklightEnabled->SetValue(IDBacklightIllumination->GetValue());
}

void TZarnTevInputQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TZarnTevInputUnit* unit = GetTevUnit();
  IDBacklightIllumination->Active = HasOwnBacklightAndColours(unit);
  IDBacklightIllumination->SetValue(unit->IDBacklightEnabled->GetValue());
}

void TZarnTevInputQaldoAgent::ReadNightlight() {
  // Read from where the write puts it, so that a round trip keeps it.
  TZarnTevInputUnit* unit = GetTevUnit();
  unit->SetNightlightEnabled(
      (NightlightOnPCx(unit) ? EnableNightlightOnPCx : EnableNightlightOnPA6)->GetValue());
}

void TZarnTevInputQaldoAgent::WriteNightlight() {
  TZarnTevInputUnit* unit = GetTevUnit();
  const bool enabled = unit->NightlightEnabled->GetValue();
  // The general switch is written as false; the nightlight state itself goes into one of the two
  // pin parameters below.
  EnableNightlight->Active = !unit->IsMultisensor() && !unit->IsDynamicLabel();
  EnableNightlight->SetValue(false);
  EnableNightlightControl->Active = false;
  // These ranges have no nightlight parameter to write, so both pins are marked inactive and their
  // values are left alone.
  if (unit->IsMultisensor() || unit->IsDynamicLabel()) {
    EnableNightlightOnPA6->Active = false;
    EnableNightlightOnPCx->Active = false;
    return;
  }
  // For a coupler PA6 is inactive, which fits NightlightOnPCx sending its state to the other
  // parameter.
  EnableNightlightOnPA6->Active = !unit->IsCoupler();
  EnableNightlightOnPCx->Active = true;
  const bool onPCx = NightlightOnPCx(unit);
  // At most one of the two is set. The other is written as false, so an earlier value cannot stay
  // behind in the parameter that ReadNightlight does not look at.
  EnableNightlightOnPA6->SetValue(!onPCx && enabled);
  EnableNightlightOnPCx->SetValue(onPCx && enabled);
}

void TZarnTevInputQaldoAgent::ReadIndicators() {
  inherited::ReadIndicators();
  TZarnTevInputUnit* unit = GetTevUnit();
  if (!HasOwnBacklightAndColours(unit)) return;
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputIndicator* indicator = unit->KeyAt(i)->GetIndicator();
    if (!indicator) continue;
    // Lumaro indicators are blue whatever the parameter holds, and its item is not range-checked
    // for them. For the other ranges an item other than 0 or 1 is refused.
    indicator->GetExtension()->SetOnColor(
        unit->IsLumaro() ? icBlue
                         : TevIndicatorColorFromValue(zarn_agent::CheckParameterRange(
                               PrimaryColour->GetName(), PrimaryColour->GetItem(i, 0), 0, 1)));
  }
}

void TZarnTevInputQaldoAgent::WriteIndicators() {
  inherited::WriteIndicators();
  TZarnTevInputUnit* unit = GetTevUnit();
  PrimaryColour->Active = HasOwnBacklightAndColours(unit);
  TIntegerArray colours;
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputIndicator* indicator = unit->KeyAt(i)->GetIndicator();
    // Lumaro keys and keys without an indicator write 1, which keeps one item per key.
    colours.push_back(unit->IsLumaro() || !indicator
                          ? 1
                          : TevIndicatorColorToValue(indicator->GetExtension()->GetOnColor()));
  }
  PrimaryColour->SetItems(colours);
}

// --- TCoreTevProInputQaldoAgent

namespace {

TInputBlock* BlockAtIndex(TCoreKeyInputUnit* unit, int32_t index) {
  // Any index outside the collection, -1 for "none" included, gives null instead of reaching
  // BlockAt.
  return index >= 0 && index < unit->Blocks->GetCount() ? unit->BlockAt(index) : nullptr;
}

}  // namespace

void TCoreTevProInputQaldoAgent::Initialise() {
  inherited::Initialise();
  DisableIR = New<TBooleanQaldoAttribute>(Attributes(), "DisableIR", "", true);
  DisableIRNEC = New<TBooleanQaldoAttribute>(Attributes(), "DisableIRNEC", "", true);
  KeyDisableGroup = New<TIntegerQaldoAttribute>(Attributes(), "KeyDisableGroup", "", true);
  KeyDisableGroupInvert =
      New<TBooleanQaldoAttribute>(Attributes(), "KeyDisableGroupInvert", "", true);
  CorridorLinkEnable = New<TBooleanQaldoAttribute>(Attributes(), "CorridorLinkEnable", "", true);
  CorridorMasterGroup = New<TIntegerQaldoAttribute>(Attributes(), "CorridorMasterGroup", "", true);
  CorridorGroupBlock = New<TIntegerQaldoAttribute>(Attributes(), "CorridorGroupBlock", "", true);
  CorridorOfficeGroupBlock =
      New<TIntegerQaldoAttribute>(Attributes(), "CorridorOfficeGroupBlock", "", true);
  JoinPrimaryApplication =
      New<TIntegerQaldoAttribute>(Attributes(), "JoinPrimaryApplication", "", true);
  JoinSecondaryApplication =
      New<TIntegerQaldoAttribute>(Attributes(), "JoinSecondaryApplication", "", true);
  DualJoinPrimaryApplication =
      New<TIntegerQaldoAttribute>(Attributes(), "DualJoinPrimaryApplication", "", true);
  DualJoinSecondaryApplication =
      New<TIntegerQaldoAttribute>(Attributes(), "DualJoinSecondaryApplication", "", true);
  SecondApplicationBlocks =
      New<TIntegerQaldoAttribute>(Attributes(), "SecondApplicationBlocks", "", true);
  // Block indexes, -1 for none.
  SetParameterRanges({-1, zarn_agent::UnitByteMax}, CorridorGroupBlock, CorridorOfficeGroupBlock);
  // Narrows the attribute's range to this family's banks, so it has to follow the inherited
  // Initialise.
  SetParameterRange(InfraRedBank, {irPBankAB, irPBankGH});
}

TCoreTevProInputUnit* TCoreTevProInputQaldoAgent::GetCoreTevProUnit() {
  auto* unit = dynamic_cast<TCoreTevProInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TCoreTevProInputUnit");
  return unit;
}

void TCoreTevProInputQaldoAgent::CopyBlockApplicationsToUnit() {
  TCoreTevProInputUnit* unit = GetCoreTevProUnit();
  // One bit per block, the lowest for the first: a value of 5 puts blocks 0 and 2 on the second
  // application. The others are set back to the first, as are all blocks if the unit does not
  // support the feature. The limit of 31 keeps the shift clear of the sign bit.
  const int32_t bits = SecondApplicationBlocks->GetValue();
  for (int i = 0; i < unit->Blocks->GetCount(); ++i)
    unit->BlockAt(i)->SetSecondary(unit->SupportsSecondApplicationBlocks() && i < 31 &&
                                   (bits & (1 << i)) != 0);
}

void TCoreTevProInputQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TCoreTevProInputUnit* unit = GetCoreTevProUnit();
  if (unit->HasInfraredBank()) {
    unit->SetInfraredBankP(TevProInfraredBankFromValue(InfraRedBank->GetValue()));
    // The two parameters disable the receivers while the model says whether they are enabled, so
    // both are inverted here and on the write.
    unit->SetInfraredQuarvel(!DisableIR->GetValue());
    unit->SetInfraredNEC(!DisableIRNEC->GetValue());
  }
  TZarnApplication* enable = FindApplicationByAddress(unit, EnableControlApplicationNumber);
  // If the enable application or its group collection is missing, the unit gets no key disable
  // group; unlike the trigger application, this one is optional.
  unit->SetKeyDisableGroup(
      enable && enable->Groups
          ? enable->Groups->GetGroup(
                zarn_agent::BusAddress(KeyDisableGroup->GetName(), KeyDisableGroup->GetValue()),
                true)
          : nullptr);
  unit->SetKeyDisableGroupInvert(KeyDisableGroupInvert->GetValue());
  unit->SetCorridorLinkEnable(CorridorLinkEnable->GetValue());
  unit->SetCorridorMasterGroup(FindPrimaryApplicationGroup(unit, CorridorMasterGroup));
  unit->SetCorridorGroupBlock(BlockAtIndex(unit, CorridorGroupBlock->GetValue()));
  unit->SetCorridorOfficeGroupBlock(BlockAtIndex(unit, CorridorOfficeGroupBlock->GetValue()));
  unit->SetJoinPrimaryApplication(FindApplicationByAddress(unit, JoinPrimaryApplication));
  unit->SetJoinSecondaryApplication(FindApplicationByAddress(unit, JoinSecondaryApplication));
  unit->SetDualJoinPrimaryApplication(FindApplicationByAddress(unit, DualJoinPrimaryApplication));
  unit->SetDualJoinSecondaryApplication(
      FindApplicationByAddress(unit, DualJoinSecondaryApplication));
}

void TCoreTevProInputQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TCoreTevProInputUnit* unit = GetCoreTevProUnit();
  int32_t bits = 0;
  // Builds the mask that CopyBlockApplicationsToUnit reads, one bit for each of the first eight
  // blocks, since the parameter is a byte. Without support for the feature it is written as 0.
  if (unit->SupportsSecondApplicationBlocks())
    for (int i = 0; i < unit->Blocks->GetCount() && i < 8; ++i)
      if (unit->BlockAt(i)->IsSecondary()) bits |= 1 << i;
  SecondApplicationBlocks->SetValue(bits & 0xFF);
  const bool infrared = unit->HasInfraredBank();
  InfraRedBank->Active = infrared;
  DisableIR->Active = infrared;
  DisableIRNEC->Active = infrared;
  // The infrared values are left untouched for a unit without a bank.
  if (infrared) {
    InfraRedBank->SetValue(TevProInfraredBankToValue(unit->GetInfraredBankP()));
    DisableIR->SetValue(!unit->GetInfraredQuarvel());
    DisableIRNEC->SetValue(!unit->GetInfraredNEC());
  }
  TZarnGroup* disable = unit->GetKeyDisableGroup();
  KeyDisableGroup->SetValue(WrittenNumber(disable, UnusedGroupNumber));
  KeyDisableGroupInvert->SetValue(unit->GetKeyDisableGroupInvert());
  // The four join applications are filled in on load but not set from the unit here; they are
  // marked inactive.
  JoinPrimaryApplication->Active = false;
  JoinSecondaryApplication->Active = false;
  DualJoinPrimaryApplication->Active = false;
  DualJoinSecondaryApplication->Active = false;
  CorridorLinkEnable->SetValue(unit->GetCorridorLinkEnable());
  TZarnGroup* master = unit->GetCorridorMasterGroup();
  CorridorMasterGroup->SetValue(WrittenNumber(master, UnusedGroupNumber));
  CorridorGroupBlock->SetValue(unit->BlockIndex(unit->GetCorridorGroupBlock()));
  CorridorOfficeGroupBlock->SetValue(unit->BlockIndex(unit->GetCorridorOfficeGroupBlock()));
}

void TCoreTevProInputQaldoAgent::ReadPhysicalGroups() {
  // The slots first: a unit without them is asked nothing more.
  std::string slots;
  // A failed read ends the method quietly, leaving the groups and the block mask as they were.
  if (!ReadLiveValue(AddressText(), "SlotGroups", slots)) return;
  // A byte, read as the parameter is: none is no block on the second application.
  const std::string blocks = QuickGetParameter("SecondApplicationBlocks", false);
  // PhysicalSlotGroup chooses the application from this mask, so it is stored before the slot list
  // is handed on.
  SecondApplicationBlockBits =
      Trim(blocks).empty()
          ? 0
          : zarn_agent::ReadUnitNumber("SecondApplicationBlocks", blocks, zarn_agent::UnitByte);
  // The gateway's slot list holds the unit's GroupAddress: a refusal names what the unit has.
  zarn_agent::TRefusals refusals;
  AddGroupNumbers(refusals, "GroupAddress", slots, true);
  // Refusals are gathered over the whole list and raised together at the end.
  refusals.RaiseAny();
}

TZarnGroup* TCoreTevProInputQaldoAgent::PhysicalSlotGroup(int position, zarn_agent::TBusNumber n) {
  TCoreTevProInputUnit* unit = GetCoreTevProUnit();
  // The slot's position is also its block's bit. With a mask of 5, slots 0 and 2 belong to the
  // second application and slot 1 goes to the inherited lookup.
  const bool secondary = unit->SupportsSecondApplicationBlocks() && position < 31 &&
                         (SecondApplicationBlockBits & (1 << position)) != 0;
  if (!secondary) return inherited::PhysicalSlotGroup(position, n);
  TZarnApplication* application = unit->GetApplication2();
  // Without a usable second application the slot has no group. It does not fall back to the first
  // application, where the same number would mean a different group.
  if (!application || IsUnusedObject(application) || !application->Groups) return nullptr;
  return application->GetNetwork()->GroupOrHeld(application, n.Value());
}

// --- TZarnTevProInputQaldoAgent

void TZarnTevProInputQaldoAgent::Initialise() {
  inherited::Initialise();
  NightlightColour = New<TBooleanQaldoAttribute>(Attributes(), "NightlightColour", "", true);
}

TZarnTevProInputUnit* TZarnTevProInputQaldoAgent::GetTevProUnit() {
  auto* unit = dynamic_cast<TZarnTevProInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnTevProInputUnit");
  return unit;
}

void TZarnTevProInputQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  // The parameter is a boolean but the colour is converted from a number, so true passes as 1 and
  // false as 0; the write compares with 1 to get back.
  GetTevProUnit()->SetNightlightColour(
      NightlightColourFromValue(NightlightColour->GetValue() ? 1 : 0));
}

void TZarnTevProInputQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TZarnTevProInputUnit* unit = GetTevProUnit();
  // Only Morvik units have the colour active, though the value is set for all.
  NightlightColour->Active = unit->IsMorvik();
  NightlightColour->SetValue(NightlightColourToValue(unit->GetNightlightColour()) == 1);
}

// --- module

void InitialiseTevKeyInputAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  // The agent factory must have been created before this module starts.
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  for (TClass unitClass : TevFirstFirmwareUnitClasses())
    factory->RegisterAgent(unitClass, TZarnTevInputQaldoAgent::StaticClass());
  for (TClass unitClass : TevProUnitClasses())
    factory->RegisterAgent(unitClass, TZarnTevProInputQaldoAgent::StaticClass());
  factory->RegisterVerb(TCoreTevInputQaldoAgent::ActionSelectorsVerb);
}

void FinaliseTevKeyInputAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  // The factory may already be gone at shutdown, and its registrations with it.
  if (!factory) return;
  // Removal goes by agent class, so it does not depend on the lists of unit classes used for
  // registering.
  FreeRegistrationsWhere(factory, [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TZarnTevInputQaldoAgent::StaticClass() ||
           registration->AgentClass == TZarnTevProInputQaldoAgent::StaticClass();
  });
  // The verb was added separately from the agents, so it has to be taken out separately too.
  std::erase_if(factory->Verbs, [](const std::string& verb) {
    return SameText(verb, TCoreTevInputQaldoAgent::ActionSelectorsVerb);
  });
}
