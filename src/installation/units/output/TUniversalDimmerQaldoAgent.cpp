/*
 * Translates between the gateway's parameters and a universal dimmer unit, in both directions. A
 * read sets the channel count's range, lets the inherited copy run, fits the channels to the count
 * and then fills each channel from entry n of the per-channel lists. A write empties those lists
 * and appends one entry per channel in the same order. The trigger group has to be set before its
 * two action selectors, which are levels of that group.
 */
#include "installation/units/output/TUniversalDimmerQaldoAgent.h"

#include <algorithm>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

constexpr int32_t ErrorModeOff = 0;
constexpr int32_t ErrorModeReporting = 1;
constexpr int32_t ErrorModeLatched = 2;

}  // namespace

void TUniversalDimmerQaldoAgent::Initialise() {
  // The inherited start comes first: PowerUpDelay, whose range is set below, is not made here.
  inherited::Initialise();
  ErrorMode = New<TIntegerQaldoAttribute>(Attributes(), "ErrorMode", "", true);
  ErrorRefreshTime = New<TIntegerQaldoAttribute>(Attributes(), "ErrorRefreshTime", "", true);
  EnableErrorGroup = New<TIntegerQaldoAttribute>(Attributes(), "EnableErrorGroup", "", true);
  TriggerErrorGroup = New<TIntegerQaldoAttribute>(Attributes(), "TriggerErrorGroup", "", true);
  TriggerErrorAcSel = New<TIntegerQaldoAttribute>(Attributes(), "TriggerErrorAcSel", "", true);
  TriggerErrorClearAcSel =
      New<TIntegerQaldoAttribute>(Attributes(), "TriggerErrorClearAcSel", "", true);
  DimmingCurveBit1 = New<TQaldoAttribute>(Attributes(), "DimmingCurveBit1", "", true);
  DimmingCurveBit2 = New<TQaldoAttribute>(Attributes(), "DimmingCurveBit2", "", true);
  SetParameterRanges(zarn_agent::UnitFlag, DimmingCurveBit1, DimmingCurveBit2);
  // A channel's maximum level travels here, held to a byte as the channel holds it.
  SetParameterRange(PowerUpDelay, zarn_agent::ClampedByte);
}

TUniversalDimmerUnit* TUniversalDimmerQaldoAgent::GetUniversalDimmerUnit() {
  auto* unit = dynamic_cast<TUniversalDimmerUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TUniversalDimmerUnit");
  return unit;
}

TLevel* TUniversalDimmerQaldoAgent::ActionSelector(TUniversalDimmerUnit* unit, TZarnGroup* group,
                                                   zarn_agent::TBusNumber value) {
  // 255 is answered with the unit's own level before the group is touched, so no level 255 is made
  // in the group.
  if (value.Value() == UnusedGroupNumber) return unit->GetUnusedLevel();
  return group->Levels->GetLevel(value.Value(), true, true);
}

void TUniversalDimmerQaldoAgent::CopyGatewayAttributesToEntity() {
  TUniversalDimmerUnit* unit = GetUniversalDimmerUnit();
  // The unit names how many of its channels are fitted: the model's count is the parameter's
  // rule, checked with every other parameter's (the error groups', made when missing, among
  // them) before anything is built, so that one refusal names them all.
  SetParameterRange(InterLockingChannel, {0, unit->ChannelCount()});
  inherited::CopyGatewayAttributesToEntity();
  unit->SetInstalledChannels(InterLockingChannel->GetValue());
  // Channels must match the reported count before the loop, which takes its bound from the
  // collection and its entries by channel index.
  if (unit->Channels->GetCount() != unit->GetInstalledChannels())
    unit->ResizeChannels(unit->GetInstalledChannels());
  for (int n = 0; n < unit->Channels->GetCount(); ++n) {
    TUniversalDimmerChannel* channel = unit->UniversalChannelAt(n);
    // The two bits together name a curve; both set name none the model has.
    const int32_t curve = Entry(DimmingCurveBit1, n) + 2 * Entry(DimmingCurveBit2, n) - 1;
    // Bit 1 counts 1 and bit 2 counts 2, less 1. Bits 0 0 give -1, raised to 0 (lighting); 1 0
    // gives 0; 0 1 gives 1 (fan control); 1 1 gives 2, which lies outside the enumeration and is
    // refused under the name of the second bit.
    channel->SetDimmingCurve(zarn_agent::CheckParameterRange(
        DimmingCurveBit2->GetName(), std::max<int32_t>(curve, cdcLighting),
        zarn_agent::EnumerationRange(TUniversalDimmerChannelDimmingCurveInfo)));
    channel->SetMaxDimmingLevel(Entry(PowerUpDelay, n));
    channel->SetEnableKickstart(Entry(RestrikeChannel, n) != 0);
  }
  unit->SetKickstartTime(RestrikeDelay->GetValue());
  // Reporting is set before the latch, because switching reporting off clears the latch and
  // switching the latch on turns reporting on. Mode 1 gives reporting without latch, mode 2 gives
  // both.
  unit->SetErrorReportOn(ErrorMode->GetValue() > ErrorModeOff);
  unit->SetErrorLatchReportOn(ErrorMode->GetValue() == ErrorModeLatched);
  unit->SetErrorRefreshTime(ErrorRefreshTime->GetValue());
  // The true flag makes the group in the enable control application when its number is missing
  // there; the trigger group below is handled the same way.
  unit->SetEnableErrorGroup(FindApplicationByAddress(unit, EnableControlApplicationNumber)
                                ->Groups->GetGroupByNumber(EnableErrorGroup->GetValue(), true));
  unit->SetTriggerErrorGroup(FindApplicationByAddress(unit, TriggerControlApplicationNumber)
                                 ->Groups->GetGroupByNumber(TriggerErrorGroup->GetValue(), true));
  // Read back from the unit after the set, whose change handler rebuilds the list of selectable
  // levels. The selectors are chosen afterwards, so that they belong to the new group.
  TZarnGroup* trigger = unit->GetTriggerErrorGroup();
  if (trigger && !IsUnusedObject(trigger)) {
    unit->SetTriggerErrorAcSel(ActionSelector(unit, trigger, TriggerErrorAcSel));
    unit->SetTriggerErrorClearAcSel(ActionSelector(unit, trigger, TriggerErrorClearAcSel));
  } else {
    // Without a usable trigger group the numbers received for the selectors are ignored.
    unit->SetTriggerErrorAcSel(unit->GetUnusedLevel());
    unit->SetTriggerErrorClearAcSel(unit->GetUnusedLevel());
  }
}

void TUniversalDimmerQaldoAgent::CopyEntityToGatewayAttributes() {
  TUniversalDimmerUnit* unit = GetUniversalDimmerUnit();
  inherited::CopyEntityToGatewayAttributes();
  // The model's channel count goes out here, not the installed count that a read stores from this
  // parameter.
  InterLockingChannel->SetValue(unit->ChannelCount());
  // Append adds to the end of a list, so whatever the inherited copy left in these four must go
  // first, or entry n would no longer belong to channel n.
  for (TQaldoAttribute* list : {DimmingCurveBit1, DimmingCurveBit2, PowerUpDelay, RestrikeChannel})
    list->SetAsString("");
  for (int n = 0; n < unit->Channels->GetCount(); ++n) {
    TUniversalDimmerChannel* channel = unit->UniversalChannelAt(n);
    // Bit 1 is written as 0 for both curves; bit 2 alone tells them apart. Fan control goes out as
    // 0 1 and reads back as 0 + 2 - 1 = 1.
    Append(DimmingCurveBit1, 0);
    Append(DimmingCurveBit2, channel->GetDimmingCurve() == cdcFanControl ? 1 : 0);
    Append(PowerUpDelay, channel->GetMaxDimmingLevel());
    Append(RestrikeChannel, channel->GetEnableKickstart());
  }
  // The highest level of each channel has already gone out in PowerUpDelay.
  MaxDimmingLevel->Active = false;
  RestrikeDelay->SetValue(unit->GetKickstartTime());
  // The latch is tested first: a latched unit also has reporting on, and would otherwise be
  // written as mode 1.
  ErrorMode->SetValue(unit->GetErrorLatchReportOn() ? ErrorModeLatched
                      : unit->GetErrorReportOn()    ? ErrorModeReporting
                                                    : ErrorModeOff);
  ErrorRefreshTime->SetValue(unit->GetErrorRefreshTime());
  EnableErrorGroup->SetValue(GroupAddressOrUnused(unit->GetEnableErrorGroup()));
  TZarnGroup* trigger = unit->GetTriggerErrorGroup();
  TriggerErrorGroup->SetValue(GroupAddressOrUnused(trigger));
  // A selector has no meaning without its group, so 255 is written when there is none, whatever
  // level the unit still refers to.
  TriggerErrorAcSel->SetValue(trigger ? ObjectAddressOrUnused(unit->GetTriggerErrorAcSel())
                                      : UnusedGroupNumber);
  TriggerErrorClearAcSel->SetValue(
      trigger ? ObjectAddressOrUnused(unit->GetTriggerErrorClearAcSel()) : UnusedGroupNumber);
}

void InitialiseUniversalDimmerAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  // The factory must exist before this module starts; registration has nowhere to go otherwise.
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  factory->RegisterAgent(TUniversalDimmerUnit4::StaticClass(),
                         TUniversalDimmerQaldoAgent::StaticClass());
}

void FinaliseUniversalDimmerAgents() {
  // Matches on the agent class, so a unit class registered with this agent later is taken out as
  // well.
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TUniversalDimmerQaldoAgent::StaticClass();
  });
}
