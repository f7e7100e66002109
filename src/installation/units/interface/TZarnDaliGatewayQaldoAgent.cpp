/*
 * Carries a DALI gateway's settings between the unit object and the parameters held by the gateway
 * client. A read parses both translation maps first, then fills the two channels and the maps
 * inside one update bracket, derives each channel's mapping from the stored map and rebuilds the
 * action list. A write goes the other way, turning group and level references back into numbers
 * and the maps into text. The value 255 (dali::NoTarget) stands for an absent group, level, map
 * target or refresh time in both directions, and the unit's placeholder level is its counterpart
 * among the references.
 */
#include "installation/units/interface/TZarnDaliGatewayQaldoAgent.h"

#include <string>
#include <vector>

#include "installation/units/UnitRegistrations.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_Look.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "installation/entity/ZarnCollections.h"

using namespace zarn_agent;

namespace {

// The map's entries as the unit sent them: each a code or group the map holds (0..255), or
// the read fails naming the map; an entry past the end of the list names no target.
std::vector<int32_t> ReadDaliMapEntries(TKelAttribute* map) {
  // The two numbers are the lowest and highest entry accepted, so 255 itself passes as a valid
  // entry.
  std::vector<int32_t> entries =
      ReadParameterNumbers(map->GetName(), map->GetAsString(), 0, dali::NoTarget);
  // Brings the list to exactly MapSize entries, which StoreDaliMap relies on. A text with three
  // numbers keeps them at 0 to 2 and gets 255 from 3 onwards; entries beyond the map's size are
  // dropped.
  entries.resize(dali::MapSize, dali::NoTarget);
  return entries;
}

// The store function is the setter of one map, so a single loop serves both directions. The
// position in the list is the code being translated and the entry is its target.
void StoreDaliMap(const std::vector<int32_t>& entries,
                  const std::function<void(int, int32_t)>& store) {
  // The index is not checked here: the list must hold at least MapSize entries, as those from
  // ReadDaliMapEntries do.
  for (int i = 0; i < dali::MapSize; ++i) store(i, entries[static_cast<size_t>(i)]);
}

// Writes the entries in index order, each followed by a space, the last one too. Nothing is left
// out, because a number's position is what tells which code it belongs to.
std::string MapText(const std::array<TIntegerAttribute*, dali::MapSize>& map) {
  std::string text;
  for (TIntegerAttribute* entry : map) text += std::to_string(entry->GetValue()) + " ";
  return text;
}

// Turns a reference back into the number ReadChannel looked it up by. A level gives its value,
// another gateway object such as a group the number it is written under, and anything else 255.
// Levels are tested first so that a level always gives its value.
int32_t ReferencedNumber(TObjectReferenceAttribute* reference, TLevel* placeholder) {
  TKeshObject* object = reference->GetObject();
  // ReadChannel stores the placeholder where the parameter said 255, so it has to become 255 again
  // here instead of giving its own value.
  if (!object || object == placeholder) return dali::NoTarget;
  if (auto* level = dynamic_cast<TLevel*>(object)) return level->GetValue();
  if (auto* qaldo = dynamic_cast<TQaldoObject*>(object)) return WrittenNumber(qaldo);
  return dali::NoTarget;
}

}  // namespace

void TZarnDaliGatewayQaldoAgent::Initialise() {
  // The base class goes first: its hint must already be there for the loop at the end to remove
  // it.
  inherited::Initialise();
  MonitorRate = New<TIntegerQaldoAttribute>(Attributes(), "DaliMonitorRate", "", true);
  for (TDaliGatewayUnit::TChannel channel :
       {TDaliGatewayUnit::ChannelA, TDaliGatewayUnit::ChannelB}) {
    // The prefix and the short name together make the parameter name, for example "DaliA" and
    // "RampMatching" give "DaliARampMatching".
    const std::string p = channel == TDaliGatewayUnit::ChannelA ? "DaliA" : "DaliB";
    TDaliChannelParameters& c = ChannelParameters[channel];
    auto make = [&](const char* name) {
      return New<TIntegerQaldoAttribute>(Attributes(), p + name, "", true);
    };
    c.RampMatching = make("RampMatching");
    c.RestoreLevel = make("RestoreLevel");
    c.ErrorReportingStatus = make("ErrorReportingStatus");
    c.ErrorRefreshTime = make("ErrorRefreshTime");
    c.EnableErrorGroup = make("EnableErrorGroup");
    c.EnableErrorLevel = make("EnableErrorLevel");
    c.DisableErrorGroup = make("DisableErrorGroup");
    c.DisableErrorLevel = make("DisableErrorLevel");
    c.TriggerErrorGroup = make("TriggerErrorGroup");
    c.TriggerErrorAcSel = make("TriggerErrorAcSel");
  }
  ZarnToDaliMap = New<TQaldoAttribute>(Attributes(), "ZarnToDali", "", true);
  DaliToZarnMap = New<TQaldoAttribute>(Attributes(), "DaliToZarn", "", true);
  for (TClass failure :
       {EQaldoUnitFailedToRead::StaticClass(), EQaldoCommandTimeOut::StaticClass()}) {
    // Both failure classes get the same exchange of hints, so a failed read and a time-out give
    // the same advice.
    RemoveHint(failure, UnitPoweredHint);
    AddHint(failure, DaliUnplugHint);
  }
}

TDaliGatewayUnit* TZarnDaliGatewayQaldoAgent::GetDaliGatewayUnit() {
  auto* unit = dynamic_cast<TDaliGatewayUnit*>(Target);
  KEL_ASSERT(unit, "The agent's object is not a TDaliGatewayUnit");
  return unit;
}

// Fills one channel of the unit from its parameters. The enable and disable pairs take their
// groups from the enable application, the trigger pair from the trigger application. It runs
// inside the update bracket of CopyGatewayAttributesToEntity.
void TZarnDaliGatewayQaldoAgent::ReadChannel(TDaliGatewayUnit::TChannel channel,
                                             TZarnApplication* enable, TZarnApplication* trigger) {
  TDaliGatewayUnit* unit = GetDaliGatewayUnit();
  TDaliChannel& c = unit->Channel(channel);
  const TDaliChannelParameters& p = ChannelParameters[channel];
  // One parameter holds two switches: 3 turns on both ramp matching and status correction, 2
  // status correction alone. A unit without restore uses bit 0 only, and its status correction and
  // restore level are left untouched.
  c.RampMatching->SetValue((p.RampMatching->GetValue() & 1) != 0);
  if (unit->HasRestore()) {
    c.StatusCorrection->SetValue((p.RampMatching->GetValue() & 2) != 0);
    c.RestoreLevel->SetValue(p.RestoreLevel->GetValue());
  }
  c.ErrorReportingStatus->SetValue(p.ErrorReportingStatus->GetValue() != 0);
  const int32_t refresh = p.ErrorRefreshTime->GetValue();
  // 255 is split into a switch and a time: 255 gives off with time 0, while 30 gives on with time
  // 30. The unit never shows 255 as a time.
  c.EnableErrorRefreshTime->SetValue(refresh != dali::NoTarget);
  c.ErrorRefreshTime->SetValue(refresh == dali::NoTarget ? 0 : refresh);
  // Ties the two references on the unit to their two parameters, so the lookup below is written
  // once. ActionSelector is true just for the trigger pair, whose level is asked for as an action
  // selector.
  struct TPair {
    TObjectReferenceAttribute* Group;
    TObjectReferenceAttribute* Level;
    TIntegerQaldoAttribute* GroupNumber;
    TIntegerQaldoAttribute* LevelValue;
    TZarnApplication* Application;
    bool ActionSelector;
  };
  for (const TPair& pair : {TPair{c.EnableErrorGroup, c.EnableErrorLevel, p.EnableErrorGroup,
                                  p.EnableErrorLevel, enable, false},
                            TPair{c.DisableErrorGroup, c.DisableErrorLevel, p.DisableErrorGroup,
                                  p.DisableErrorLevel, enable, false},
                            TPair{c.TriggerErrorGroup, c.TriggerErrorAcSel, p.TriggerErrorGroup,
                                  p.TriggerErrorAcSel, trigger, true}}) {
    // The group comes before its level, because levels are looked up inside the group; the
    // argument true asks for a missing one to be made.
    auto* group = pair.Application->Groups->GetGroup(
        zarn_agent::BusAddress(pair.GroupNumber->GetName(), pair.GroupNumber->GetValue()), true);
    pair.Group->SetObject(group);
    const int32_t level = pair.LevelValue->GetValue();
    // 255 means no level, so it is kept away from the address call.
    if (level != dali::NoTarget) zarn_agent::BusAddress(pair.LevelValue->GetName(), level);
    // Without a group, or with level 255, the reference goes to the placeholder and not to null.
    // WriteChannel recognises it and writes 255 again.
    pair.Level->SetObject(group && level != dali::NoTarget
                              ? group->Levels->GetLevel(level, true, pair.ActionSelector)
                              : unit->GetPlaceholderLevel());
  }
}

void TZarnDaliGatewayQaldoAgent::CopyGatewayAttributesToEntity() {
  TDaliGatewayUnit* unit = GetDaliGatewayUnit();
  // Both maps are checked before the unit takes anything of the read.
  const std::vector<int32_t> zarnToDali = ReadDaliMapEntries(ZarnToDaliMap);
  const std::vector<int32_t> daliToZarn = ReadDaliMapEntries(DaliToZarnMap);
  inherited::CopyGatewayAttributesToEntity();
  unit->BeginUpdate();
  // Raised before the first map entry is stored and kept up until the mappings are set, so the
  // hooks do not act on a half-filled map.
  unit->SuppressMappingHooks = true;
  WithCleanup(
      [&] {
        // The numbered name becomes the family's own when the installer's action reads the
        // unit; a look leaves the name as the gateway holds it.
        if (TZarnApplication* secondary = unit->GetApplication2();
            secondary && secondary->GetTagName() == "95" && !TLook::Standing()) {
          TQaldoObjectChange change(secondary);
          change.Save({}, [&] { secondary->TagName->SetAsString(DaliApplicationName); });
        }
        TZarnNetwork* network = GetNetwork();
        TZarnApplication* enable = network->GetEnableControlApplication();
        TZarnApplication* trigger = network->GetTriggerControlApplication();
        // A parameter of 19 gives a monitor rate of 10; the write adds the 9 again.
        unit->SetDaliMonitorRate(kel::CheckedSub(MonitorRate->GetValue(), MonitorRateOffset));
        ReadChannel(TDaliGatewayUnit::ChannelA, enable, trigger);
        ReadChannel(TDaliGatewayUnit::ChannelB, enable, trigger);
        StoreDaliMap(zarnToDali, [unit](int i, int32_t v) { unit->SetZarnToDali(i, v); });
        StoreDaliMap(daliToZarn, [unit](int i, int32_t v) { unit->SetDaliToZarn(i, v); });
        for (TDaliGatewayUnit::TChannel channel :
             {TDaliGatewayUnit::ChannelA, TDaliGatewayUnit::ChannelB}) {
          // Channel A owns the codes from 0 up to ChannelBOffset, channel B the equally long range
          // that starts there. One entry other than 255 in the range makes the channel one-to-one,
          // otherwise it is disabled. The loop looks at the unit's map, so it has to follow the
          // StoreDaliMap calls.
          const int first = channel == TDaliGatewayUnit::ChannelA ? 0 : dali::ChannelBOffset;
          bool mapped = false;
          for (int code = first; code < first + dali::ChannelBOffset; ++code)
            mapped = mapped || unit->GetDaliToZarn(code) != dali::NoTarget;
          unit->SetToZarnMapping(channel, mapped ? dcOneToOne : dcDisabled);
        }
        RebuildDaliActions();
      },
      [&] {
        // Lowered before the update ends, so whatever EndUpdate sets off finds the hooks working
        // again.
        unit->SuppressMappingHooks = false;
        unit->EndUpdate();
      });
}

// The counterpart of ReadChannel; a change to how one of them encodes a value needs the same
// change in the other.
void TZarnDaliGatewayQaldoAgent::WriteChannel(TDaliGatewayUnit::TChannel channel) {
  TDaliGatewayUnit* unit = GetDaliGatewayUnit();
  TDaliChannel& c = unit->Channel(channel);
  const TDaliChannelParameters& p = ChannelParameters[channel];
  // Rebuilds the two bits from nothing: both switches on give 3, status correction alone 2, and a
  // unit without restore gives 0 or 1. Any other bits the parameter held are written as 0.
  int32_t ramp = c.RampMatching->GetValue() ? 1 : 0;
  if (unit->HasRestore() && c.StatusCorrection->GetValue())
    ramp |= 2;
  else
    ramp &= 253;
  p.RampMatching->SetValue(ramp);
  if (unit->HasRestore()) p.RestoreLevel->SetValue(c.RestoreLevel->GetValue());
  // Used twice: with reporting off the refresh time is also written as 255, so the next read finds
  // the refresh off and its time 0.
  const bool reporting = c.ErrorReportingStatus->GetValue();
  p.ErrorReportingStatus->SetValue(reporting ? 1 : 0);
  // A refresh switched off is 255 on the unit, whatever time is kept.
  p.ErrorRefreshTime->SetValue(reporting && c.EnableErrorRefreshTime->GetValue()
                                   ? c.ErrorRefreshTime->GetValue()
                                   : dali::NoTarget);
  TLevel* placeholder = unit->GetPlaceholderLevel();
  p.EnableErrorGroup->SetValue(ReferencedNumber(c.EnableErrorGroup, placeholder));
  p.EnableErrorLevel->SetValue(ReferencedNumber(c.EnableErrorLevel, placeholder));
  p.DisableErrorGroup->SetValue(ReferencedNumber(c.DisableErrorGroup, placeholder));
  p.DisableErrorLevel->SetValue(ReferencedNumber(c.DisableErrorLevel, placeholder));
  p.TriggerErrorGroup->SetValue(ReferencedNumber(c.TriggerErrorGroup, placeholder));
  p.TriggerErrorAcSel->SetValue(ReferencedNumber(c.TriggerErrorAcSel, placeholder));
}

void TZarnDaliGatewayQaldoAgent::CopyEntityToGatewayAttributes() {
  TDaliGatewayUnit* unit = GetDaliGatewayUnit();
  // The base class writes first, so the application text set below has the last word.
  inherited::CopyEntityToGatewayAttributes();
  TZarnApplication* secondary = unit->GetApplication2();
  // A secondary application numbered 95 gives "255 95".
  Application->SetAsString(
      "255 " + std::to_string(secondary ? secondary->GetNumber() : UnusedApplicationNumber));
  MonitorRate->SetValue(kel::CheckedAdd(unit->GetDaliMonitorRate(), MonitorRateOffset));
  WriteChannel(TDaliGatewayUnit::ChannelA);
  WriteChannel(TDaliGatewayUnit::ChannelB);
  ZarnToDaliMap->SetAsString(MapText(unit->ZarnToDali));
  DaliToZarnMap->SetAsString(MapText(unit->DaliToZarn));
}

// Works in its own update bracket because it can be called alone; during a read that bracket nests
// inside the outer one.
void TZarnDaliGatewayQaldoAgent::RebuildDaliActions() {
  TDaliGatewayUnit* unit = GetDaliGatewayUnit();
  unit->BeginUpdate();
  WithCleanup(
      [&] {
        // Without clearing first, each further read would add every action again.
        unit->DaliActions->Clear();
        // The upper bound is included, so 255 is looked up like any other code. Codes for which
        // the table gives no name get no action.
        for (int32_t code = 0; code <= dali::NoTarget; ++code) {
          const std::string name = dali::ActionName(code);
          if (name.empty()) continue;
          TDaliAction* action = unit->DaliActions->AddAction();
          action->SetAddress(code);
          action->TagName->SetAsString(name);
          action->Scene = dali::IsSceneCode(code);
        }
      },
      [&] { unit->EndUpdate(); });
}

void InitialiseDaliGatewayAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  // One agent class serves both models; the unit's HasRestore decides at run time which parameters
  // are used.
  for (TClass unitClass :
       {TDaliGatewayUnit::StaticClass(), TDaliGatewayUnitWithRestore::StaticClass()})
    factory->RegisterAgent(unitClass, TZarnDaliGatewayQaldoAgent::StaticClass());
}

void FinaliseDaliGatewayAgents() {
  // Selects by descent, not by a list of classes, so a binding made elsewhere for a class derived
  // from TDaliGatewayUnit is taken out as well.
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->ObjectClass->InheritsFrom(TDaliGatewayUnit::StaticClass());
  });
}
