/*
 * Carries the settings of scene units between the unit objects and the integer, boolean and list
 * parameters on the gateway. An agent adds its parameters in Initialise; its two copy methods then
 * convert in opposite directions, running the inherited copy before their own part. The key agent
 * packs a scene's commands into one byte table and unpacks them again, with SceneSize telling how
 * far the table is filled. The controller agent spreads its scenes over lists indexed by scene and
 * place, so both directions must use the same index sums. The two reading methods call BuildScenes
 * before they fill the scenes. The functions at the end bind agents to unit classes and take them
 * out again.
 */
#include "installation/units/input/Kel_TCustomSceneQaldoAgent.h"

#include <string>
#include <vector>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// The code byte of a ramp command.
int32_t RampCode(int32_t rampOrdinal) { return rampOrdinal * 8 + 2; }
// Both codes have 1 in their low three bits, which ReadScene takes as the two-byte kind. 121 is 15
// * 8 + 1, so the value above those bits is 15 and reads as on; 1 leaves the value 0 and reads as
// off.
constexpr int32_t OnCode = 121;
constexpr int32_t OffCode = 1;

void ClearCommand(TSceneCommand* command) {
  command->SetGroup(nullptr);
  command->SetLevel(0);
  command->SetRampRate(rrNone);
}

}  // namespace

// Five rates have a fixed counterpart. Any other ordinal gives brrCustom, which no longer tells
// the rate, so a caller that sends the result must send CustomRampRateOf beside it.
TBrenakRampRate ZarnRampRateToBrenakRampRate(int32_t ordinal) {
  switch (ordinal) {
    case rrNone: return brrNone;
    case rr4Seconds: return brr4Seconds;
    case rr12Seconds: return brr12Seconds;
    case rr60Seconds: return brr60Seconds;
    case rr600Seconds: return brr600Seconds;
    default: return brrCustom;
  }
}

// Asks the mapping above, so the two parameters of one rate can't disagree. Ordinal 7, a fixed
// rate, gives 0; ordinal 5 has no fixed rate and gives 5.
int32_t CustomRampRateOf(int32_t ordinal) {
  return ZarnRampRateToBrenakRampRate(ordinal) == brrCustom ? ordinal : 0;
}

// --- TCustomSceneQaldoAgent

void TCustomSceneQaldoAgent::Initialise() {
  inherited::Initialise();
  DebounceTime = New<TIntegerQaldoAttribute>(Attributes(), "DebounceTime", "", true);
  LongPressTime = New<TIntegerQaldoAttribute>(Attributes(), "LongPressTime", "", true);
  // Both times are tied to the conversion that the copy to the unit applies, so the range follows
  // from what the unit can take.
  SetParameterRanges(zarn_agent::ConvertedByte<ToZarnMSecSetting>, DebounceTime, LongPressTime);
}

// The cast gives null for a target of another class, and the assertion reports it here, before the
// copy methods use the pointer.
TCustomSceneUnit* TCustomSceneQaldoAgent::GetSceneUnit() {
  auto* unit = dynamic_cast<TCustomSceneUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TCustomSceneUnit");
  return unit;
}

void TCustomSceneQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TCustomSceneUnit* unit = GetSceneUnit();
  unit->SetLongPressTime(ToZarnMSecSetting(LongPressTime->GetValue()));
  unit->SetDebounceTime(ToZarnMSecSetting(DebounceTime->GetValue()));
}

void TCustomSceneQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TCustomSceneUnit* unit = GetSceneUnit();
  LongPressTime->SetValue(ZarnMSecSettingToInt(unit->GetLongPressTime()));
  DebounceTime->SetValue(ZarnMSecSettingToInt(unit->GetDebounceTime()));
}

// --- TCustomSceneKeyQaldoAgent

void TCustomSceneKeyQaldoAgent::Initialise() {
  inherited::Initialise();
  // One number per scene, the bytes in use in its table. The tables are set at full length with
  // zeros behind the last command, so the reader needs this number to know where to stop.
  SceneSize = New<TIntArrayQaldoAttribute>(Attributes(), "SceneSize", "", true);
  // The array counts from 0 and the names from 1: SceneTables[0] is Scene1Table and SceneTables[3]
  // is Scene4Table.
  for (int s = 0; s < TableScenes; ++s)
    SceneTables[s] = New<TIntArrayQaldoAttribute>(
        Attributes(), "Scene" + std::to_string(s + 1) + "Table", "", true);
}

TCustomSceneKeyUnit* TCustomSceneKeyQaldoAgent::GetSceneKeyUnit() {
  auto* unit = dynamic_cast<TCustomSceneKeyUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TCustomSceneKeyUnit");
  return unit;
}

// Packs the commands one behind the other and returns the bytes taken, which the caller sends as
// the scene's size. An on command, a ramp command and an off command take 2 + 3 + 2 = 7 bytes.
int TCustomSceneKeyQaldoAgent::WriteScene(TCustomSceneKeyUnit* unit, TScene* scene,
                                          TIntArrayQaldoAttribute* table) {
  TIntegerArray bytes(TableBytes, 0);
  int used = 0;
  for (int c = 0; c < scene->Commands->GetCount(); ++c) {
    TSceneCommand* command = scene->Commands->GetCommand(c);
    TZarnGroup* group = command->GetGroup();
    // The <Unused> group's command is left out; one the gateway holds without its address
    // refuses the write.
    const int32_t number = WrittenNumber(group);
    // A command left out gives up its place: the next one takes its bytes, so reading the table
    // back fills the scene from its first place without gaps.
    if (number == UnusedGroupNumber) continue;
    // A command that does not fit is left out.
    if (unit->IsSimpleOnOffCommand(command)) {
      // The loop goes on after a command that doesn't fit, as a shorter one may still do so. With
      // 16 bytes used a ramp command is dropped, since 16 > 15, but an on or off command takes the
      // last two.
      if (used > TableBytes - 2) continue;
      bytes[used] = command->GetLevel() != 0 ? OnCode : OffCode;
      bytes[used + 1] = number;
      used += 2;
    } else {
      if (used > TableBytes - 3) continue;
      // The low bits 2 mark the three-byte kind, with the ordinal above them: ordinal 7 gives 7 *
      // 8 + 2 = 58. ReadScene takes four bits back, so the ordinal must lie in 0 to 15.
      bytes[used] = RampCode(command->GetRampRate());
      bytes[used + 1] = number;
      bytes[used + 2] = command->GetLevel();
      used += 3;
    }
  }
  table->SetItems(bytes);
  return used;
}

void TCustomSceneKeyQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TCustomSceneKeyUnit* unit = GetSceneKeyUnit();
  // Gets an entry for each scene of the unit. A scene past the fourth has no table and is entered
  // with size 0.
  TIntegerArray sizes;
  for (int s = 0; s < unit->Scenes->GetCount(); ++s)
    sizes.push_back(s < TableScenes ? WriteScene(unit, unit->SceneAt(s), SceneTables[s]) : 0);
  SceneSize->SetItems(sizes);
}

// Walks the table with position on the byte being read and k on the command to fill. The bytes
// 121, 5, 58, 6, 128 with size 5 put group 5 at level 255 without a ramp in command 0, and group 6
// at level 128 with the rate of value 7 in command 1.
void TCustomSceneKeyQaldoAgent::ReadScene(TCustomSceneKeyUnit* unit, TScene* scene,
                                          TIntArrayQaldoAttribute* table, int size) {
  // A table describes at most 18 bytes; commands beyond the scene's last place are ignored.
  if (size > TableBytes) size = TableBytes;
  int position = 0;
  int k = 0;
  while (position < size) {
    const int32_t code = table->GetItem(position, 0);
    // Bits 0 to 2 tell the kind and so the length; bits 3 to 6 hold on or off for kind 1 and the
    // ramp ordinal for kind 2.
    const int32_t kind = code & 7;
    const int32_t value = (code >> 3) & 15;
    if (kind != 1 && kind != 2) {
      // The length of an unknown code can't be told, so the walk tries the next byte. k stays
      // where it is, and no command is left empty in between.
      ++position;
      continue;
    }
    // With the scene's places used up the pointer is null, yet position and k still move on below,
    // so the loop comes to its end.
    if (TSceneCommand* command =
            k < scene->Commands->GetCount() ? scene->Commands->GetCommand(k) : nullptr) {
      command->SetGroup(
          FindPrimaryApplicationGroup(unit, {table, table->GetItem(position + 1, 0) & 0xFF}));
      if (kind == 1) {
        command->SetLevel(value != 0 ? 255 : 0);
        command->SetRampRate(rrNone);
      } else {
        command->SetLevel(table->GetItem(position + 2, 0) & 0xFF);
        command->SetRampRate(ToZarnRampRate(value));
      }
    }
    // These lengths must agree with the steps WriteScene makes, or the walk would take a group or
    // level byte for a code.
    position += kind == 1 ? 2 : 3;
    ++k;
  }
  // Nothing stale stays behind the commands read, to be sent back by the next write.
  for (int c = k; c < scene->Commands->GetCount(); ++c)
    ClearCommand(scene->Commands->GetCommand(c));
}

void TCustomSceneKeyQaldoAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  TCustomSceneKeyUnit* unit = GetSceneKeyUnit();
  // Must come before the loop, which counts and fills the unit's scenes.
  unit->BuildScenes();
  // A scene without an entry in SceneSize reads as size 0, and ReadScene then clears its commands.
  for (int s = 0; s < unit->Scenes->GetCount() && s < TableScenes; ++s)
    ReadScene(unit, unit->SceneAt(s), SceneTables[s], SceneSize->GetItem(s, 0));
}

// --- TCustomSceneControllerQaldoAgent

void TCustomSceneControllerQaldoAgent::Initialise() {
  inherited::Initialise();
  auto integer = [this](const char* name) {
    return New<TIntegerQaldoAttribute>(Attributes(), name, "", true);
  };
  auto boolean = [this](const char* name) {
    return New<TBooleanQaldoAttribute>(Attributes(), name, "", true);
  };
  auto list = [this](const std::string& name) {
    return New<TIntArrayQaldoAttribute>(Attributes(), name, "", true);
  };
  PrimaryGroupAddressLevel = list("PrimaryGroupAddressLevel");
  MasterOffRampRate = integer("MasterOffRampRate");
  SceneRampRate = list("SceneRampRate");
  MasterOffCustomRampRate = integer("MasterOffCustomRampRate");
  SceneCustomRampRate = integer("SceneCustomRampRate");
  SecondaryMasterOffEnabled =
      New<TBooleanArrayQaldoAttribute>(Attributes(), "SecondaryMasterOffEnabled", "", true);
  LongPressTimeStore = integer("LongPressTimeStore");
  MasterOffTriggerLevel = integer("MasterOffTriggerLevel");
  SceneTriggerLevel = list("SceneTriggerLevel");
  ClockGenerationEnabled = boolean("ClockGenerationEnabled");
  EEPROMLevelStoreEnabled = boolean("EEPROMLevelStoreEnabled");
  LearnOptionEnabled = boolean("LearnOptionEnabled");
  SetupModeEnabled = boolean("SetupModeEnabled");
  EEPROMChecksumAlarm = boolean("EEPROMChecksumAlarm");
  IlluminationFallback = integer("IlluminationFallback");
  NightlightEnabled = boolean("NightlightEnabled");
  InfraredEnabled = boolean("InfraredEnabled");
  ControlAppStatusReportInterval = integer("ControlAppStatusReportInterval");
  PrimaryGroupAddress = list("PrimaryGroupAddress");
  ControlAppGroupAddress = integer("ControlAppGroupAddress");
  // TableScenes is 5 in this class, not the key agent's 4, so the names run from
  // Scene1SecondaryGroupTable to Scene5SecondaryGroupTable.
  for (int s = 0; s < TableScenes; ++s)
    SecondaryGroupTables[s] = list("Scene" + std::to_string(s + 1) + "SecondaryGroupTable");
  // What the model takes of the times, the master off ramp rate and the fallback.
  SetParameterRange(LongPressTimeStore, zarn_agent::ConvertedByte<ToZarnMSecSetting>);
  SetParameterRange(MasterOffRampRate, zarn_agent::ConvertedByte<ToBrenakRampRate>);
  SetParameterRange(IlluminationFallback, zarn_agent::ConvertedByte<ToIndicatorFallback>);
}

TCustomSceneControllerUnit* TCustomSceneControllerQaldoAgent::GetSceneControllerUnit() {
  auto* unit = dynamic_cast<TCustomSceneControllerUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TCustomSceneControllerUnit");
  return unit;
}

// Places 0 to 2 take their levels from item s * 3 + c of one list; later places take three items
// each from the scene's own table. Scene 2, place 1 reads level item 7; place 5 is q = 2 and reads
// table items 6 to 8. The trigger level is looked up in control, so that must be the unit's
// control group.
void TCustomSceneControllerQaldoAgent::ReadScene(TCustomSceneControllerUnit* unit, int s,
                                                 TZarnGroup* control) {
  TScene* scene = unit->SceneAt(s);
  scene->SetTriggerLevel(control->Levels->GetLevel(
      zarn_agent::BusAddress(SceneTriggerLevel->GetName(), SceneTriggerLevel->GetItem(s, 255)),
      true, true));
  for (int c = 0; c < scene->Commands->GetCount(); ++c) {
    TSceneCommand* command = scene->Commands->GetCommand(c);
    if (c < PrimaryCount) {
      // The index is c alone: the primary groups are shared by the scenes, and only their levels
      // differ.
      command->SetGroup(FindPrimaryApplicationGroup(
          unit, {PrimaryGroupAddress, PrimaryGroupAddress->GetItem(c, UnusedGroupNumber)}));
      command->SetLevel(zarn_agent::ParameterItem(PrimaryGroupAddressLevel, s * PrimaryCount + c,
                                                  255, 0, zarn_agent::UnitByteMax));
      // A scene rate the unit should not hold leaves the command's rates as they were.
      try {
        command->SetBrenakRampRateActive(true);
        // One rate serves the three primary places of a scene; a scene missing from the list gets
        // four seconds.
        command->SetBrenakRampRate(ToBrenakRampRate(SceneRampRate->GetItem(s, brr4Seconds)));
        // Needs the unit's custom rate, which the caller therefore sets before it reads the
        // scenes.
        command->SetRampRate(unit->GetCustomRampRate());
      } catch (const Exception&) {}
      // The gateway keeps this flag for secondary places alone, so a primary place is simply
      // allowed.
      command->SetMasterOffAllowed(true);
      continue;
    }
    const int q = c - PrimaryCount;
    // A scene past the fifth has no table and its secondary commands keep group, level and rate,
    // but the master off flag below is still read.
    if (s < TableScenes) {
      TIntArrayQaldoAttribute* table = SecondaryGroupTables[s];
      command->SetGroup(FindPrimaryApplicationGroup(unit, {table, table->GetItem(q * 3 + 1, 0)}));
      command->SetLevel(zarn_agent::ParameterItem(table, q * 3 + 2, 0, 0, zarn_agent::UnitByteMax));
      // A secondary rate is a plain ordinal in the code's value bits, not a fixed scene rate, so
      // the fixed rate is switched off. Code 58 gives 58 >> 3 = 7.
      command->SetBrenakRampRateActive(false);
      command->SetBrenakRampRate(brrCustom);
      command->SetRampRate(ToZarnRampRate((table->GetItem(q * 3, 0) >> 3) & 15));
    }
    command->SetMasterOffAllowed(SecondaryMasterOffEnabled->GetItem(s * SecondaryCount + q, true));
  }
}

void TCustomSceneControllerQaldoAgent::CopyGatewayAttributesToEntity() {
  // The control group is made when missing, and saved on the server with it: the base's check
  // of every parameter, this one among them, has refused a number no group has before then.
  inherited::CopyGatewayAttributesToEntity();
  TCustomSceneControllerUnit* unit = GetSceneControllerUnit();
  TZarnApplication* trigger = FindApplicationByAddress(unit, TriggerControlApplicationNumber);
  KEL_ASSERT(trigger && trigger->Groups, "TriggerControllApplication.Groups not found");
  TZarnGroup* control =
      trigger->Groups->FindOrCreate(zarn_agent::TBusNumber(ControlAppGroupAddress).Value());
  unit->SetControlAppGroup(control);
  // The write splits this rate into a fixed rate and a custom ordinal; both go in here to make one
  // rate again.
  unit->SetMasterOffRampRate(
      BrenakRampRateToZarnRampRate(ToBrenakRampRate(MasterOffRampRate->GetValue()),
                                   ToZarnRampRate(MasterOffCustomRampRate->GetValue())));
  // This level and the scenes' trigger levels are looked up in the control group, so that group
  // has to be found first.
  unit->SetMasterOffTriggerLevel(control->Levels->GetLevel(
      zarn_agent::BusAddress(MasterOffTriggerLevel->GetName(), MasterOffTriggerLevel->GetValue()),
      true, true));
  unit->SetLongPressTimeStore(ToZarnMSecSetting(LongPressTimeStore->GetValue()));
  unit->SetClockGenEnable(ClockGenerationEnabled->GetValue());
  unit->SetEEPROMLevelStore(EEPROMLevelStoreEnabled->GetValue());
  unit->SetSetupModeEnabled(SetupModeEnabled->GetValue());
  unit->SetEEPROMChecksumAlarmEnabled(EEPROMChecksumAlarm->GetValue());
  unit->SetIndicatorFallback(ToIndicatorFallback(IlluminationFallback->GetValue()));
  unit->SetNightlightEnabled(NightlightEnabled->GetValue());
  unit->SetInfraredControlEnabled(InfraredEnabled->GetValue());
  unit->SetLearnOptionEnabled(LearnOptionEnabled->GetValue());
  unit->SetControlAppStatusReportInterval(ControlAppStatusReportInterval->GetValue());
  // The order counts: the scenes are built, then the custom rate is set, and only then does
  // ReadScene copy that rate into the primary commands.
  unit->BuildScenes();
  unit->SetCustomRampRate(ToZarnRampRate(SceneCustomRampRate->GetValue()));
  for (int s = 0; s < unit->Scenes->GetCount(); ++s) ReadScene(unit, s, control);
}

void TCustomSceneControllerQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TCustomSceneControllerUnit* unit = GetSceneControllerUnit();
  TZarnApplication* primary = unit->GetApplication();
  TZarnApplication* trigger = GetNetwork()->GetTriggerControlApplication();
  // Two numbers in one text, the primary application first. A missing application is replaced by
  // its constant, so the text keeps both parts.
  Application->SetAsString(
      std::to_string(primary ? primary->GetNumber() : UnusedApplicationNumber) + " " +
      std::to_string(trigger ? trigger->GetNumber() : TriggerControlApplicationNumber));
  ControlAppGroupAddress->SetValue(GroupAddressOrUnused(unit->GetControlAppGroup()));
  MasterOffRampRate->SetValue(ZarnRampRateToBrenakRampRate(unit->GetMasterOffRampRate()));
  MasterOffCustomRampRate->SetValue(CustomRampRateOf(unit->GetMasterOffRampRate()));
  LongPressTimeStore->SetValue(ZarnMSecSettingToInt(unit->GetLongPressTimeStore()));
  MasterOffTriggerLevel->SetValue(ObjectAddressOrUnused(unit->GetMasterOffTriggerLevel()));
  ClockGenerationEnabled->SetValue(unit->GetClockGenEnable());
  EEPROMLevelStoreEnabled->SetValue(unit->GetEEPROMLevelStore());
  LearnOptionEnabled->SetValue(unit->GetLearnOptionEnabled());
  // The unit's learn function unused: its learn parameters are left as they are.
  if (!unit->GetLearnOptionEnabled()) {
    LearnMode->Active = false;
    LearnAnyApp->Active = false;
    LearnedFlag->Active = false;
  }
  SetupModeEnabled->SetValue(unit->GetSetupModeEnabled());
  EEPROMChecksumAlarm->SetValue(unit->GetEEPROMChecksumAlarmEnabled());
  IlluminationFallback->SetValue(IndicatorFallbackToInt(unit->GetIndicatorFallback()));
  NightlightEnabled->SetValue(unit->GetNightlightEnabled());
  InfraredEnabled->SetValue(unit->GetInfraredControlEnabled());
  ControlAppStatusReportInterval->SetValue(unit->GetControlAppStatusReportInterval());
  SceneCustomRampRate->SetValue(CustomRampRateOf(unit->GetCustomRampRate()));

  // The loop below sets single items, so the lists and tables are emptied first. Otherwise items
  // of scenes the unit no longer has would stay from an earlier copy.
  for (TKeshAttribute* list : std::vector<TKeshAttribute*>{PrimaryGroupAddressLevel, SceneRampRate,
                                                           SecondaryMasterOffEnabled,
                                                           SceneTriggerLevel, PrimaryGroupAddress})
    list->SetAsString("");
  for (TIntArrayQaldoAttribute* table : SecondaryGroupTables) table->SetAsString("");
  for (int s = 0; s < unit->Scenes->GetCount(); ++s) {
    TScene* scene = unit->SceneAt(s);
    SceneTriggerLevel->SetItem(s, ObjectAddressOrUnused(scene->GetTriggerLevel()));
    for (int c = 0; c < scene->Commands->GetCount(); ++c) {
      TSceneCommand* command = scene->Commands->GetCommand(c);
      if (c < PrimaryCount) {
        // The primary groups are sent once, from scene 0, and a scene's ramp rate once, from place
        // 0. The primary places must therefore agree on these for a read to give them back.
        if (s == 0) PrimaryGroupAddress->SetItem(c, GroupAddressOrUnused(command->GetGroup()));
        if (c == 0) SceneRampRate->SetItem(s, BrenakRampRateToInt(command->GetBrenakRampRate()));
        PrimaryGroupAddressLevel->SetItem(s * PrimaryCount + c, command->GetLevel());
        continue;
      }
      const int q = c - PrimaryCount;
      if (s < TableScenes) {
        TIntArrayQaldoAttribute* table = SecondaryGroupTables[s];
        table->SetItem(q * 3 + 1, GroupAddressOrUnused(command->GetGroup()));
        table->SetItem(q * 3 + 2, command->GetLevel());
        // The three-item form is used even for plain on and off, so a command's place is fixed: q
        // = 2 is at items 6, 7 and 8.
        table->SetItem(q * 3, RampCode(ZarnRampRateToInt(command->GetRampRate())));
      }
      SecondaryMasterOffEnabled->SetItem(s * SecondaryCount + q, command->GetMasterOffAllowed());
    }
  }
}

// --- module

void InitialiseSceneUnitAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  factory->RegisterAgent(TSceneKeyUnit4::StaticClass(), TCustomSceneKeyQaldoAgent::StaticClass());
  factory->RegisterAgent(TSceneControllerUnit5::StaticClass(),
                         TCustomSceneControllerQaldoAgent::StaticClass());
}

// Picks registrations by the common base class, so a further agent registered above goes too if it
// derives from TCustomSceneQaldoAgent.
void FinaliseSceneUnitAgents() {
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->AgentClass->InheritsFrom(TCustomSceneQaldoAgent::StaticClass());
  });
}
