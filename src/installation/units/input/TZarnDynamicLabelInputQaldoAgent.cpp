/*
 * Moves the settings of a labelling key unit between the gateway's parameters and the unit object,
 * and serves the label tools' three requests. A full load or save runs the inherited copy first
 * and then adds the display settings and label flavours. LoadWith and SaveWith look for a request
 * verb and otherwise hand over to the inherited behaviour. The partial load reads a fixed table of
 * parameters and copies them in one update bracket, while clearing labels and reading versions
 * send commands straight to the unit. The two functions at the end put the verbs and agent
 * registrations into the factory and take them out.
 */
#include "installation/units/input/TZarnDynamicLabelInputQaldoAgent.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "installation/units/input/TUpdateBracket.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/units/interface/TBridge.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcSend.h"

namespace {

// The parameters the partial load reads, in order, each group with the progress after it.
struct TLabelReadStep {
  // The list does not own its names. Written as braces in the constant table below, they live as
  // long as the table; a step filled from a local list would be left pointing at dead storage.
  std::initializer_list<const char*> Names;
  // Reported once the whole group is read, so the numbers rise down the table and stay between the
  // 15 reported before the first read and the closing 100.
  int Progress;
};
const TLabelReadStep LabelReadSteps[] = {
    {{"Application", "Project"}, 25},
    {{"UnitAddress", "UnitName"}, 35},
    {{"GroupAddress", "JPCommand", "SRCommand"}, 50},
    {{"LPCommand", "LRCommand"}, 60},
    {{"BlockAllocation", "SceneKeySelector"}, 70},
    {{"ControlAppGroupAddress", "SecondApplicationBlocks"}, 80},
    {{"LabelFlavourLSB", "LabelFlavourMSB"}, 90},
};

// A flavour bit as the unit gives it: anything above 1 counts as set, nothing below 0.
int32_t FlavourBit(TIntArrayQaldoAttribute* list, int i) {
  // For example an item of 255 gives 1 and an item of -1 gives 0, so two such bits always combine
  // to a flavour from 0 to 3.
  return std::clamp(list->GetItem(i, 0), 0, 1);
}

// "a.b": the high and the low four bits of the byte.
std::string NibbleVersionText(int32_t value) {
  // The mask keeps the low byte, so each half stays within 0 to 15. For example 0x25 (37) gives
  // "2.5" and 0x1A gives "1.10", since each half is printed in decimal.
  const int32_t byte = value & 0xFF;
  return fmt::format("{}.{}", byte >> 4, byte & 0x0F);
}

}  // namespace

// Fills the pointers the class declares as null. The copy methods use them without a check, so a
// new parameter must be made here before either copy names it.
void TZarnDynamicLabelInputQaldoAgent::Initialise() {
  inherited::Initialise();
  EnablePageFallback = New<TBooleanQaldoAttribute>(Attributes(), "EnablePageFallback", "", true);
  EnableIndicatorPressedLevel =
      New<TBooleanQaldoAttribute>(Attributes(), "EnableIndicatorPressedLevel", "", true);
  EnableNightlightOnToggleKey =
      New<TBooleanQaldoAttribute>(Attributes(), "EnableNightlightOnToggleKey", "", true);
  EnableNightlightOnUserKeys =
      New<TBooleanQaldoAttribute>(Attributes(), "EnableNightlightOnUserKeys", "", true);
  IndicatorMode = New<TIntegerQaldoAttribute>(Attributes(), "IndicatorMode", "", true);
  DisableKeySlider = New<TBooleanQaldoAttribute>(Attributes(), "DisableKeySlider", "", true);
  InvertDisplay = New<TBooleanQaldoAttribute>(Attributes(), "InvertDisplay", "", true);
  HideClock = New<TBooleanQaldoAttribute>(Attributes(), "HideClock", "", true);
  EnableScheduling = New<TBooleanQaldoAttribute>(Attributes(), "EnableScheduling", "", true);
  EnableDynamicLabels = New<TBooleanQaldoAttribute>(Attributes(), "EnableDynamicLabels", "", true);
  // The key-disable group and its inversion are the inherited parameters: a second parameter
  // of the same name would stay empty on a read and send group 0 of the enable application.
  LabelFlavourLSB = New<TIntArrayQaldoAttribute>(Attributes(), "LabelFlavourLSB", "", true);
  LabelFlavourMSB = New<TIntArrayQaldoAttribute>(Attributes(), "LabelFlavourMSB", "", true);
  // The agent base writes every active text parameter; these two the unit only reports.
  LCDMFirmwareVersion = New<TStringQaldoAttribute>(Attributes(), "LCDMFirmwareVersion", "", false);
  LCDMVocabularyVersion =
      New<TStringQaldoAttribute>(Attributes(), "LCDMVocabularyVersion", "", false);
}

// Callers use the result without testing it, so a target of another class has to stop here. The
// module start binds the agent to the three labelling models, for which the cast holds.
TZarnDynamicLabelInputUnit* TZarnDynamicLabelInputQaldoAgent::GetDynamicLabelUnit() {
  auto* unit = dynamic_cast<TZarnDynamicLabelInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnDynamicLabelInputUnit");
  return unit;
}

// One verb is served per call, the partial load first: a list with both verbs reads no versions.
// "Database" and "ReadOnly" are looked at here just as modifiers of the partial load.
void TZarnDynamicLabelInputQaldoAgent::LoadWith(const TRequestList& requests) {
  if (HasRequest(PartialLoadVerb, requests))
    PartialLoadForLabels(HasRequest("Database", requests), HasRequest("ReadOnly", requests));
  else if (HasRequest(VersionsVerb, requests))
    LoadLcdModuleVersions();
  else
    inherited::LoadWith(requests);
}

// A clear request takes the place of the save: the same call writes no parameters.
void TZarnDynamicLabelInputQaldoAgent::SaveWith(const TRequestList& requests) {
  if (HasRequest(ClearLabelsVerb, requests))
    ClearUnitLabels();
  else
    inherited::SaveWith(requests);
}

// --- parameters

void TZarnDynamicLabelInputQaldoAgent::CopyGatewayAttributesToEntity() {
  // Comes first because the key-press duration tested below is taken from the unit, not from a
  // parameter of this agent.
  inherited::CopyGatewayAttributesToEntity();
  TZarnDynamicLabelInputUnit* unit = GetDynamicLabelUnit();
  // Open until the method returns. Meanwhile the unit counts as inside its own update, so
  // MayRebindGroupsOf refuses to re-bind its groups while the values arrive.
  TUpdateBracket update(unit);
  // Page fallback and the pressed level depend on a key press lighting the unit. With a duration
  // of 0 both become false in the unit, even when their parameters read true.
  const bool keyPressLit = unit->GetKeyPressBrightnessDuration() > 0;
  unit->SetEnablePageFallback(EnablePageFallback->GetValue() && keyPressLit);
  unit->SetEnableIndicatorPressed(keyPressLit && EnableIndicatorPressedLevel->GetValue());
  unit->SetNightlightEnabled(true);
  // The sense is reversed: a parameter of false means a forced nightlight. The enabled flag above
  // is fixed and comes from no parameter.
  unit->SetNightlightForced(!EnableNightlight->GetValue());
  unit->SetEnableNightlightControl(EnableNightlightControl->GetValue());
  unit->SetEnableNightlightOnToggle(EnableNightlightOnToggleKey->GetValue());
  unit->SetEnableNightlightOnKeys(EnableNightlightOnUserKeys->GetValue());
  const int32_t mode = IndicatorMode->GetValue();
  // 0 is off, 2 and 3 are both on, and 1 or any other number is normal. The write sends the enum's
  // own number, so a 3 that was read goes back as 2.
  unit->SetIndicatorMode(mode == 0                ? dlmAlwaysOff
                         : mode == 2 || mode == 3 ? dlmAlwaysOn
                                                  : dlmNormal);
  // This parameter and HideClock state the opposite of the unit's property, so both are negated
  // here and again on the write. The two directions must change together.
  unit->SetEnableKeySliders(!DisableKeySlider->GetValue());
  unit->SetInvertDisplay(InvertDisplay->GetValue());
  unit->SetShowClock(!HideClock->GetValue());
  unit->SetEnableScheduling(EnableScheduling->GetValue());
  unit->SetEnableDynamicLabels(EnableDynamicLabels->GetValue());
  ReadLabelFlavours(unit);
}

// Shared by the full and the partial load. Item i of both lists belongs to key i: a low bit of 0
// and a high bit of 1 make flavour 0 + 2 * 1 = 2. A key without an extension has nowhere to keep a
// flavour and is passed over.
void TZarnDynamicLabelInputQaldoAgent::ReadLabelFlavours(TZarnDynamicLabelInputUnit* unit) {
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i)
    if (TInputKeyExtensionTev* extension = unit->KeyAt(i)->FindExtension())
      extension->LabelFlavour->SetValue(FlavourBit(LabelFlavourLSB, i) +
                                        2 * FlavourBit(LabelFlavourMSB, i));
}

void TZarnDynamicLabelInputQaldoAgent::WriteNightlight() {
  // The inherited write goes first so that the values set below are the ones that stand.
  inherited::WriteNightlight();
  EnableNightlight->Active = true;
  EnableNightlight->SetValue(false);
  EnableNightlightControl->Active = true;
  EnableNightlightControl->SetValue(GetDynamicLabelUnit()->GetEnableNightlightControl());
}

void TZarnDynamicLabelInputQaldoAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  TZarnDynamicLabelInputUnit* unit = GetDynamicLabelUnit();
  EnablePageFallback->SetValue(unit->GetEnablePageFallback());
  EnableIndicatorPressedLevel->SetValue(unit->GetEnableIndicatorPressed());
  EnableNightlightOnToggleKey->SetValue(unit->GetEnableNightlightOnToggle());
  EnableNightlightOnUserKeys->SetValue(unit->GetEnableNightlightOnKeys());
  IndicatorMode->SetValue(unit->GetIndicatorMode());
  DisableKeySlider->SetValue(!unit->GetEnableKeySliders());
  InvertDisplay->SetValue(unit->GetInvertDisplay());
  HideClock->SetValue(!unit->GetShowClock());
  EnableScheduling->SetValue(unit->GetEnableScheduling());
  EnableDynamicLabels->SetValue(unit->GetEnableDynamicLabels());
  // One entry per key in each list. Flavours 0, 1, 2, 3 on the first four keys give low bits 0, 1,
  // 0, 1 and high bits 0, 0, 1, 1.
  TIntegerArray low, high;
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TInputKeyExtensionTev* extension = unit->KeyAt(i)->FindExtension();
    // A key without an extension still adds a 0 to both lists. Leaving it out would shift the bits
    // of the later keys onto the wrong keys.
    const int32_t flavour = extension ? extension->LabelFlavour->GetValue() : 0;
    low.push_back(flavour % 2);
    high.push_back(flavour / 2);
  }
  LabelFlavourLSB->SetItems(low);
  LabelFlavourMSB->SetItems(high);
}

// --- the label tools' requests

void TZarnDynamicLabelInputQaldoAgent::ClearUnitLabels() {
  // The message goes to the unit at once, outside any programming block, and neither the agent's
  // parameters nor the unit object change. The network number and unit address choose the
  // receiver, so both must be right before the call.
  auto command = MakeCommand<TqdcSendRaw>(GetCommunicator());
  command->Target = std::to_string(GetNetwork()->GetNetworkNumber());
  command->UnitAddress = static_cast<uint8_t>(GetUnit()->GetAddress());
  command->Payload = ClearLabelsPayload;
  command->Execute();
}

void TZarnDynamicLabelInputQaldoAgent::PartialLoadForLabels(bool database, bool readOnly) {
  TZarnUnit* unit = GetUnit();
  const auto progress = [unit](int position) { unit->ReportProgress(position, {}); };
  progress(0);
  // The closing 100 is given as the cleanup and not as the last line of the work, so that a read
  // that throws does not leave the progress at, say, 35.
  zarn_agent::WithCleanup(
      [&] {
        WithProgramming(
            *this, {.Database = database, .ReadOnly = readOnly, .Load = true, .ReuseOpen = false},
            [&] {
              progress(15);
              for (const TLabelReadStep& step : LabelReadSteps) {
                for (const char* name : step.Names)
                  SetParameterByName(name, ReadParameter(database, name));
                progress(step.Progress);
              }
              // Runs after the whole table has been read. A read that throws therefore leaves the
              // unit's groups, key functions and flavours as they were, although the agent's
              // parameters may already hold new values.
              CopyLabelParametersToUnit();
            });
      },
      [&] { progress(100); });
}

void TZarnDynamicLabelInputQaldoAgent::CopyLabelParametersToUnit() {
  TZarnDynamicLabelInputUnit* unit = GetDynamicLabelUnit();
  {
    TUpdateBracket update(unit);
    // Names the base class on purpose. The virtual call would reach the full copy above, which
    // would overwrite the display settings with parameters this load never read.
    TZarnUnitQaldoAgent::CopyGatewayAttributesToEntity();
    CopyBlockApplicationsToUnit();
    for (int i = 0; i < unit->Blocks->GetCount(); ++i)
      unit->BlockAt(i)->SetGroup(FindPrimaryApplicationGroup(
          unit, {GroupAddress, zarn_agent::ParameterItem(GroupAddress, i, UnusedGroupNumber)}));
    ReadBlockAllocation(unit);
    TZarnApplication* trigger = FindApplicationByAddress(unit, TriggerControlApplicationNumber);
    // The control group is looked up, and made if needed, among the trigger application's groups,
    // so the load cannot go on without that application.
    KEL_ASSERT(trigger && trigger->Groups, "TriggerControllApplication.Groups not found");
    unit->SetControlAppGroup(
        trigger->Groups->GetGroup(ControlGroupNumberFromText(ControlAppGroupAddress), true));
    for (int i = 0; i < unit->InputKeys->GetCount(); ++i) ReadKeyFunction(unit, i);
    ReadLabelFlavours(unit);
  }
  // These two must stay outside the braces. Inside the bracket MayRebindGroupsOf answers false, so
  // the applications are applied again once it has closed and groups may be bound.
  unit->ReapplyPrimaryApplication();
  unit->ReapplySecondaryApplication();
}

int32_t TZarnDynamicLabelInputQaldoAgent::IdentifyModule(uint8_t parameter) {
  auto command = MakeCommand<TqdcSendCALIdentify>(GetCommunicator());
  command->Target = std::to_string(GetNetwork()->GetNetworkNumber());
  command->UnitAddress = static_cast<uint8_t>(GetUnit()->GetAddress());
  command->Parameter = parameter;
  command->Execute();
  // Without its seventh byte the answer holds no version: not a version 0.0 or 15.15.
  const int32_t value = command->GetResponseByte(6);
  // The answer is hexadecimal text with two characters per byte, so byte index 6 ends at character
  // 14. The length test refuses a cut-off byte, and the sign test refuses one that cannot be read.
  if (command->Response.size() < 14 || value < 0)
    throw EQaldoCommandTimeOut(fmt::format(
        "The unit's answer to identify {:02X} holds no version: {}", parameter, command->Response));
  return value;
}

// Both questions are asked before the unit is touched. If the second one throws, the unit keeps
// its old version texts, though the agent's firmware parameter is already new. Answers of 0x25 and
// 0x10 are kept as "37" and "16" and shown as "2.5 / 1.0".
void TZarnDynamicLabelInputQaldoAgent::LoadLcdModuleVersions() {
  const int32_t firmware = IdentifyModule(FirmwareIdentify);
  LCDMFirmwareVersion->SetAsString(std::to_string(firmware));
  const int32_t vocabulary = IdentifyModule(VocabularyIdentify);
  LCDMVocabularyVersion->SetAsString(std::to_string(vocabulary));
  TZarnDynamicLabelInputUnit* unit = GetDynamicLabelUnit();
  const std::string firmwareText =
      NibbleVersionText(StrToIntDef(LCDMFirmwareVersion->GetAsString(), 0));
  const std::string vocabularyText =
      NibbleVersionText(StrToIntDef(LCDMVocabularyVersion->GetAsString(), 0));
  unit->SetLCDMFirmwareVersion(firmwareText);
  unit->SetLCDMVocabularyVersion(vocabularyText);
  unit->SetVersion2(firmwareText + " / " + vocabularyText);
}

// --- module

void InitialiseDynamicLabelInputAgents() {
  // The factory has to exist before this module starts; it is not made here.
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  for (const char* verb : {TZarnDynamicLabelInputQaldoAgent::PartialLoadVerb,
                           TZarnDynamicLabelInputQaldoAgent::VersionsVerb,
                           TZarnDynamicLabelInputQaldoAgent::ClearLabelsVerb})
    factory->RegisterVerb(verb);
  for (TClass unitClass :
       {TDynamicLabelKeyUnit8B::StaticClass(), TDynamicLabelKeyUnit8A::StaticClass(),
        TDynamicLabelKeyUnit8C::StaticClass()})
    factory->RegisterAgent(unitClass, TZarnDynamicLabelInputQaldoAgent::StaticClass());
}

void FinaliseDynamicLabelInputAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  // The factory may already be gone at the end of the program, and then there is nothing to take
  // out.
  if (!factory) return;
  // Matched by agent class, so registrations that bind the same unit models to another agent stay.
  FreeRegistrationsWhere(factory, [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TZarnDynamicLabelInputQaldoAgent::StaticClass();
  });
  std::erase_if(factory->Verbs, [](const std::string& verb) {
    return SameText(verb, TZarnDynamicLabelInputQaldoAgent::PartialLoadVerb) ||
           SameText(verb, TZarnDynamicLabelInputQaldoAgent::VersionsVerb) ||
           SameText(verb, TZarnDynamicLabelInputQaldoAgent::ClearLabelsVerb);
  });
}
