/*
 * Translates a measurement input unit's settings between the entity objects and the gateway
 * parameters that carry them, and fetches live raw readings. Initialise creates the parameters and
 * keeps pointers to them in Ports and the unit-wide fields; reading and writing both work through
 * those pointers. On a read the parameters are decoded into ports, elements and unit settings, and
 * the ports and elements are then marked unchanged. On a write the conversions run the other way,
 * and TakeChanges decides which parameters count as modified when only changes go out. Live
 * readings bypass all this: LoadWith branches to ReadInputSignals, which stores straight into the
 * ports.
 */
#include "installation/units/measurement/TMeasurementInputQaldoAgent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "installation/units/UnitParameters.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "installation/units/interface/TBridge.h"
#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcGet.h"
#include "qaldo/commands/TqdcPP.h"

using zarn_agent::WithCleanup;

namespace {

// Both bytes 255: the unit has never been given a time interval.
constexpr int32_t UnsetDeltaTByte = 255;
// Stands in for an unset interval on a read. A later write of that interval encodes these 30
// seconds as "$01 $2C", not as the two 255 bytes.
constexpr int32_t UnsetDeltaTSeconds = 30;
// Times travel in tenths of a second.
constexpr int32_t TenthsPerSecond = 10;
constexpr int ScaleFactorDigits = 6;
constexpr int HysteresisDigits = 2;
// Fills the positions of the library table for which the port has no item.
constexpr const char* MissingLibraryItem = "$FF";
// A raw input is a reading of sixteen bits; anything else is no signal.
constexpr int32_t MaxRawValue = 65535;

// "$01 $2C" for 30 seconds.
std::string DeltaTText(int32_t seconds) {
  // Two bytes hold at most 65535 tenths, so 6553 seconds (65530 tenths) is the longest interval
  // that fits. The tenths are a multiple of ten and therefore even, so the low byte cannot be 255
  // and no interval is mistaken for the unset mark.
  const int32_t tenths = seconds * TenthsPerSecond;
  return fmt::format("${:02X} ${:02X}", int{WordHighByte(tenths)}, int{LowByte(tenths)});
}

// Reverses DeltaTText: "$01 $2C" gives 1 * 256 + 44 = 300 tenths, so 30 seconds. The high byte
// comes first.
int32_t DeltaTSeconds(TKelAttribute* parameter) {
  const std::string name = parameter->GetName(), text = parameter->GetAsString();
  const int32_t high = zarn_agent::ReadParameterItem(name, text, 0, 0, 0, 255);
  const int32_t low = zarn_agent::ReadParameterItem(name, text, 1, 0, 0, 255);
  // Must be tested before the arithmetic, which would turn 255 and 255 into 6553 seconds. One byte
  // of 255 alone is an ordinary value.
  if (high == UnsetDeltaTByte && low == UnsetDeltaTByte) return UnsetDeltaTSeconds;
  // Whole-number division drops a part of a second: 15 tenths read as 1 second.
  return (high * 256 + low) / TenthsPerSecond;
}

// Two decimals, as the unit's percentages are shown.
double DeltaVPercent(int32_t level) {
  // Level 128 gives 50.196 and so 50.2. Going through text leaves the double nearest to the
  // two-decimal value. The rounding moves the percentage by at most 0.005, about 0.013 of a level,
  // so DeltaVLevel still finds the level it came from.
  return StrToFloatDef(fmt::format("{:.2f}", level * 100.0 / 255), 0);
}

int32_t DeltaVLevel(double percent) {
  return static_cast<int32_t>(std::trunc(percent * 255 / 100 + 0.5));
}

// A text that is not four byte values (the unit always sends four) reads as 0 too, so that one
// spoilt parameter does not stop the whole read.
double ScaleFactor(const std::string& text) {
  try {
    return BytesTextToSingle(text, ScaleFactorDigits, 0);
  } catch (const EConvertError&) {
    // Only a conversion error becomes 0; any other exception still leaves the function.
    return 0;
  }
}

// Masking first makes both forms of a negative byte agree: 254 and -2 each become 254 and then -2,
// while 5 stays 5.
int32_t SignedByte(int32_t value) {
  return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// Items first .. first + 127 of the table, "$FF" where the table ends early.
std::string LibraryHalfText(const std::vector<std::string>& items, int first) {
  std::string text;
  // Exactly LibraryHalf items come out whatever the size of the table. With 130 items, the call
  // that starts at 128 gives items 128 and 129 and then 126 fillers; an empty table gives fillers
  // alone. The two calls a write makes cover items 0 to 255, so later ones are not sent.
  for (int i = first; i < first + TMeasurementInputQaldoAgent::LibraryHalf; ++i) {
    if (i > first) text += " ";
    text += i < static_cast<int>(items.size()) ? items[i] : MissingLibraryItem;
  }
  return text;
}

// The base clears the unit's own attributes after a read; its ports and elements start
// unchanged too, so that a changes-only write sends what was changed since.
void ClearModified(TKeshObject* object) {
  for (int i = 0; i < object->Attributes()->GetCount(); ++i)
    object->Attributes()->GetAttribute(i)->Modified = false;
}

}  // namespace

// Runs the base first and then adds each parameter to the agent's own attribute list. The pointers
// kept in Ports and in the unit-wide fields are what the copy methods work through, so a parameter
// added here needs a matching line in both directions.
void TMeasurementInputQaldoAgent::Initialise() {
  inherited::Initialise();
  auto text = [this](const std::string& name) {
    return New<TQaldoAttribute>(Attributes(), name, "", true);
  };
  auto integer = [this](const std::string& name) {
    return New<TIntegerQaldoAttribute>(Attributes(), name, "", true);
  };
  auto flag = [this](const std::string& name) {
    return New<TBooleanQaldoAttribute>(Attributes(), name, "", true);
  };
  auto array = [this](const std::string& name) {
    return New<TIntArrayQaldoAttribute>(Attributes(), name, "", true);
  };
  for (int p = 0; p < TMeasurementInputUnit::PortCount; ++p) {
    // Parameter names count ports and elements from 0, as in "Port0_Element0_Threshold", whereas
    // ReadRawValue addresses the inputs from 1.
    const std::string prefix = "Port" + std::to_string(p) + "_";
    TPortParameters& port = Ports[p];
    port.ScaleFactorA = text(prefix + "ScaleFactorA");
    port.ScaleFactorB = text(prefix + "ScaleFactorB");
    port.DeltaT = text(prefix + "DeltaT");
    port.InputType = integer(prefix + "InputType");
    port.Hysteresis = integer(prefix + "Hysteresis");
    port.DeltaV = integer(prefix + "DeltaV");
    port.LibraryIndex = integer(prefix + "LibraryIndex");
    port.Units = integer(prefix + "Units");
    port.UnitsMultiplier = integer(prefix + "UnitsMultiplier");
    port.Network = integer(prefix + "Network");
    port.EnableFilter = flag(prefix + "EnableFilter");
    port.Broadcasting = flag(prefix + "Broadcasting");
    port.BankSwitch = flag(prefix + "BankSwitch");
    port.SingleLoad = flag(prefix + "SingleLoad");
    port.DirectLevel = flag(prefix + "DirectLevel");
    port.EventMessaging = flag(prefix + "EventMessaging");
    port.ChannelDescription = text(prefix + "ChannelDescription");
    for (int e = 0; e < TMeasurementInputPort::ElementCount; ++e) {
      const std::string element = prefix + "Element" + std::to_string(e) + "_";
      TElementParameters& parameters = port.Elements[e];
      parameters.Threshold = integer(element + "Threshold");
      parameters.GroupAddress = integer(element + "GroupAddress");
      parameters.Action = integer(element + "Action");
      parameters.Level = integer(element + "Level");
      parameters.Rate = integer(element + "Rate");
      parameters.Application = integer(element + "Application");
    }
    port.LibraryArray1 = array(prefix + "LibraryArray1");
    port.LibraryArray2 = array(prefix + "LibraryArray2");
    // Every value of a port is a byte or a list of bytes, but the thresholds of a word and the
    // multiplier, a signed byte the unit may give either way.
    SetParameterRanges(zarn_agent::UnitByte, port.ScaleFactorA, port.ScaleFactorB, port.DeltaT);
    // Lets the same multiplier pass as -2 or as 254; SignedByte brings both to -2 on a read.
    SetParameterRange(port.UnitsMultiplier, {-128, zarn_agent::UnitByteMax});
    for (const TElementParameters& element : port.Elements)
      SetParameterRange(element.Threshold, zarn_agent::UnitWord);
  }
  MeasurementApplicationID = integer("MeasurementApplicationID");
  ClockGenEnable = flag("ClockGenEnable");
  Burden = flag("Burden");
  BroadcastReloadHighByte = integer("BroadcastReloadHighByte");
  BroadcastReloadLowByte = integer("BroadcastReloadLowByte");
  DirectTimerReload = integer("DirectTimerReload");
  TriggerGroupAddress = integer("TriggerGroupAddress");
  // Ties the same hint to a failed read and to a command timeout, since a unit without power can
  // show up as either.
  AddHint(EQaldoUnitFailedToRead::StaticClass(), PoweredHint);
  AddHint(EQaldoCommandTimeOut::StaticClass(), PoweredHint);
}

TMeasurementInputUnit* TMeasurementInputQaldoAgent::GetMeasurementUnit() {
  auto* unit = dynamic_cast<TMeasurementInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TMeasurementInputUnit");
  return unit;
}

// --- reading

void TMeasurementInputQaldoAgent::CopyGatewayAttributesToEntity() {
  TMeasurementInputUnit* unit = GetMeasurementUnit();
  inherited::CopyGatewayAttributesToEntity();
  // The loop below indexes all PortCount ports and their elements, and a unit may hold fewer until
  // it is topped up.
  unit->EnsurePorts();
  for (int p = 0; p < TMeasurementInputUnit::PortCount; ++p) {
    const TPortParameters& parameters = Ports[p];
    TMeasurementInputPort* port = unit->Port(p);
    port->SetScaleFactorA(ScaleFactor(parameters.ScaleFactorA->GetAsString()));
    port->SetScaleFactorB(ScaleFactor(parameters.ScaleFactorB->GetAsString()));
    port->SetDeltaT(DeltaTSeconds(parameters.DeltaT));
    port->SetInputType(parameters.InputType->GetValue());
    // Turns the level into a percentage with two digits, which the write converts back with
    // PercentToLevelClamped.
    port->SetHysteresis(LevelToPercentDigits(parameters.Hysteresis->GetValue(), HysteresisDigits));
    port->SetDeltaV(DeltaVPercent(parameters.DeltaV->GetValue()));
    port->SetLibraryIndex(parameters.LibraryIndex->GetValue());
    port->SetUnits(MeasurementUnitCodeToKind(parameters.Units->GetValue()));
    // The parameter may hold 254 or -2 for the same multiplier, and the port stores the signed
    // form.
    port->SetUnitsMultiplier(SignedByte(parameters.UnitsMultiplier->GetValue()));
    port->SetNetwork(FindNetworkByAddress(unit, parameters.Network->GetValue()));
    port->EnableFilter->SetValue(parameters.EnableFilter->GetValue());
    port->Broadcasting->SetValue(parameters.Broadcasting->GetValue());
    port->BankSwitch->SetValue(parameters.BankSwitch->GetValue());
    port->SingleLoad->SetValue(parameters.SingleLoad->GetValue());
    port->DirectLevel->SetValue(parameters.DirectLevel->GetValue());
    port->EventMessaging->SetValue(parameters.EventMessaging->GetValue());
    port->SetChannelDescription(parameters.ChannelDescription->GetAsString());
    // The port keeps one table, so the two halves are joined in order. Trimming them first leaves
    // exactly one space at the seam, and the write splits the list again at item 128.
    port->SetLibraryArray(Trim(parameters.LibraryArray1->GetAsString()) + " " +
                          Trim(parameters.LibraryArray2->GetAsString()));
    for (int e = 0; e < TMeasurementInputPort::ElementCount; ++e) {
      ReadElement(port->Element(e), parameters.Elements[e]);
      // Has to follow ReadElement, whose setters would otherwise leave the element looking changed
      // by the user. The port is cleared in the same way once its values are in.
      ClearModified(port->Element(e));
    }
    ClearModified(port);
  }
  unit->SetMeasurementApplicationID(MeasurementApplicationID->GetValue());
  unit->SetClockEnabled(ClockGenEnable->GetValue());
  unit->SetBurdenEnabled(Burden->GetValue());
  // Each half is checked against 0 to 255 before the two are combined, because a larger low value
  // would spill into the high part. High 1 and low 44 make 300 tenths, so 30 seconds.
  auto byte = [](TIntegerQaldoAttribute* parameter) {
    return zarn_agent::CheckParameterRange(parameter->GetName(), parameter->GetValue(), 0, 255);
  };
  unit->SetBroadcastMinimumInterval(
      (byte(BroadcastReloadHighByte) * 256 + byte(BroadcastReloadLowByte)) / TenthsPerSecond);
  unit->SetDirectLevelSampleRate(DirectTimerReload->GetValue());
  unit->SetTriggerGroup(FindPrimaryApplicationGroup(unit, TriggerGroupAddress));
}

// Order matters here. Setting the application can run the element's ApplicationChanged, which may
// clear or move the group, so the group is set afterwards and has the last word. The group is also
// looked up among that application's groups; without an application it becomes null.
void TMeasurementInputQaldoAgent::ReadElement(TMeasurementInputPortElement* element,
                                              const TElementParameters& parameters) {
  TMeasurementInputUnit* unit = GetMeasurementUnit();
  element->SetThreshold(parameters.Threshold->GetValue());
  element->SetApplication(
      FindApplicationByAddress(unit, {parameters.Application, parameters.Application->GetValue()}));
  TZarnApplication* application = element->GetApplication();
  element->SetGroup(application ? application->Groups->GetGroupByNumber(
                                      zarn_agent::BusAddress(parameters.GroupAddress->GetName(),
                                                             parameters.GroupAddress->GetValue()),
                                      true)
                                : nullptr);
  element->SetAction(parameters.Action->GetValue());
  element->SetLevel(parameters.Level->GetValue());
  element->SetRate(parameters.Rate->GetValue());
  // Needs the application, group and level set above: the first decides whether a selector
  // applies, and the other two find it. Without a group the selector is null.
  if (element->IsTriggerControl()) {
    TZarnGroup* group = element->GetGroup();
    element->SetActionSelector(group ? group->Levels->GetLevel(element->GetLevel(), false, false)
                                     : nullptr);
  }
}

// --- writing

void TMeasurementInputQaldoAgent::TakeChanges(TCustomKeshAttribute* parameter,
                                              const std::vector<TCustomKeshAttribute*>& sources) {
  // A database write or a full write leaves the parameter's flag as it was. Callers set the values
  // first, so in changes-only mode the flag taken from the sources is the one that remains.
  if (!DatabaseFlag && ChangesOnly) TakeModifiedFlag(parameter, sources);
}

// Encodes the unit into the parameters, port by port and then the unit-wide values. It does not
// top up ports or elements, so the unit must already hold PortCount ports with ElementCount
// elements each, as its Initialise and AfterLoad ensure.
void TMeasurementInputQaldoAgent::CopyEntityToGatewayAttributes() {
  TMeasurementInputUnit* unit = GetMeasurementUnit();
  inherited::CopyEntityToGatewayAttributes();
  for (int p = 0; p < TMeasurementInputUnit::PortCount; ++p) {
    const TPortParameters& parameters = Ports[p];
    TMeasurementInputPort* port = unit->Port(p);
    // The parameter holds the four bytes of a single-precision number, so the port's value is
    // narrowed to float first and loses digits beyond that precision.
    parameters.ScaleFactorA->SetAsString(
        SingleToBytesText(static_cast<float>(port->GetScaleFactorA())));
    parameters.ScaleFactorB->SetAsString(
        SingleToBytesText(static_cast<float>(port->GetScaleFactorB())));
    parameters.DeltaT->SetAsString(DeltaTText(port->GetDeltaT()));
    parameters.InputType->SetValue(port->GetInputType());
    parameters.Hysteresis->SetValue(PercentToLevelClamped(port->GetHysteresis()));
    parameters.DeltaV->SetValue(DeltaVLevel(port->GetDeltaV()));
    parameters.LibraryIndex->SetValue(port->GetLibraryIndex());
    parameters.Units->SetValue(MeasurementUnitKindToCode(port->GetUnits()));
    // Sends the multiplier as an unsigned byte: -2 goes out as 254, which SignedByte turns back on
    // a read.
    parameters.UnitsMultiplier->SetValue(LowByte(port->GetUnitsMultiplier()));
    // The unit keeps the network it has: a write on a fresh agent has no reading to send back.
    parameters.Network->Active = false;
    parameters.EnableFilter->SetValue(port->EnableFilter->GetValue());
    parameters.Broadcasting->SetValue(port->Broadcasting->GetValue());
    parameters.BankSwitch->SetValue(port->BankSwitch->GetValue());
    parameters.SingleLoad->SetValue(port->SingleLoad->GetValue());
    parameters.DirectLevel->SetValue(port->DirectLevel->GetValue());
    parameters.EventMessaging->SetValue(port->EventMessaging->GetValue());
    parameters.ChannelDescription->SetAsString(port->GetChannelDescription());
    // The list is split once, and each half is then cut from the same items, so the two parameters
    // cannot disagree about where the table divides.
    const std::vector<std::string> items = zarn_agent::SplitListItems(port->GetLibraryArray());
    parameters.LibraryArray1->SetAsString(LibraryHalfText(items, 0));
    parameters.LibraryArray2->SetAsString(LibraryHalfText(items, LibraryHalf));
    TakeChanges(parameters.ScaleFactorA, {port->ScaleFactorA});
    TakeChanges(parameters.ScaleFactorB, {port->ScaleFactorB});
    TakeChanges(parameters.DeltaT, {port->DeltaT});
    TakeChanges(parameters.InputType, {port->InputType});
    TakeChanges(parameters.Hysteresis, {port->Hysteresis});
    TakeChanges(parameters.DeltaV, {port->DeltaV});
    TakeChanges(parameters.LibraryIndex, {port->LibraryIndex});
    TakeChanges(parameters.Units, {port->Units});
    TakeChanges(parameters.UnitsMultiplier, {port->UnitsMultiplier});
    TakeChanges(parameters.EnableFilter, {port->EnableFilter});
    TakeChanges(parameters.Broadcasting, {port->Broadcasting});
    TakeChanges(parameters.BankSwitch, {port->BankSwitch});
    TakeChanges(parameters.SingleLoad, {port->SingleLoad});
    TakeChanges(parameters.DirectLevel, {port->DirectLevel});
    TakeChanges(parameters.EventMessaging, {port->EventMessaging});
    TakeChanges(parameters.ChannelDescription, {port->ChannelDescription});
    TakeChanges(parameters.LibraryArray1, {port->LibraryArray1});
    // The port has a single library attribute for both halves, so any change to the table marks
    // both parameters for sending.
    TakeChanges(parameters.LibraryArray2, {port->LibraryArray1});
    for (int e = 0; e < TMeasurementInputPort::ElementCount; ++e)
      WriteElement(port->Element(e), parameters.Elements[e]);
  }
  MeasurementApplicationID->SetValue(unit->GetMeasurementApplicationID());
  ClockGenEnable->SetValue(unit->GetClockEnabled());
  Burden->SetValue(unit->GetBurdenEnabled());
  // Back to tenths and then to two bytes: 30 seconds gives 300, so high 1 and low 44.
  const int32_t interval = unit->GetBroadcastMinimumInterval() * TenthsPerSecond;
  BroadcastReloadHighByte->SetValue(WordHighByte(interval));
  BroadcastReloadLowByte->SetValue(LowByte(interval));
  DirectTimerReload->SetValue(unit->GetDirectLevelSampleRate());
  TriggerGroupAddress->SetValue(GroupAddressOrUnused(unit->GetTriggerGroup()));
  TakeChanges(MeasurementApplicationID, {unit->MeasurementApplicationID});
  TakeChanges(ClockGenEnable, {unit->ClockEnabled});
  TakeChanges(Burden, {unit->BurdenEnabled});
  // Both bytes follow the one interval attribute, so they go together. Going from 30 to 25 seconds
  // changes 1 and 44 to 0 and 250; sending the low byte alone would leave 1 and 250, which is 506
  // tenths.
  TakeChanges(BroadcastReloadHighByte, {unit->BroadcastMinimumInterval});
  TakeChanges(BroadcastReloadLowByte, {unit->BroadcastMinimumInterval});
  TakeChanges(DirectTimerReload, {unit->DirectLevelSampleRate});
  TakeChanges(TriggerGroupAddress, {unit->TriggerGroup});
}

void TMeasurementInputQaldoAgent::WriteElement(TMeasurementInputPortElement* element,
                                               const TElementParameters& parameters) {
  parameters.Threshold->SetValue(element->GetThreshold());
  parameters.GroupAddress->SetValue(GroupAddressOrUnused(element->GetGroup()));
  // An action outside 0 to HighestAction is written as 0; the element itself keeps its value.
  const int32_t action = element->GetAction();
  parameters.Action->SetValue(
      action < 0 || action > TMeasurementInputPortElement::HighestAction ? 0 : action);
  TLevel* selector = element->GetActionSelector();
  // For trigger control the chosen level object decides the number, so a selector whose value has
  // changed wins over the stored level. Other applications, or an empty selector, use the stored
  // level.
  parameters.Level->SetValue(element->IsTriggerControl() && selector ? selector->GetValue()
                                                                     : element->GetLevel());
  parameters.Rate->SetValue(element->GetRate());
  parameters.Application->SetValue(WrittenNumber(element->GetApplication()));
  TakeChanges(parameters.Threshold, {element->Threshold});
  TakeChanges(parameters.GroupAddress, {element->GroupAddress});
  TakeChanges(parameters.Action, {element->Action});
  // Either source can supply the written level, so a change to either must send it.
  TakeChanges(parameters.Level, {element->Level, element->ActionSelector});
  TakeChanges(parameters.Rate, {element->Rate});
  TakeChanges(parameters.Application, {element->Application});
}

// --- requests

template <class Body>
void TMeasurementInputQaldoAgent::WithEventPortDown(const TRequestList& requests, Body body) {
  // The flag is false for a request list with "Database", which works on the database copy and so
  // has no need to touch the event port.
  RunWithEventPortDown(*this, !HasRequest("Database", requests), body);
}

void TMeasurementInputQaldoAgent::LoadWith(const TRequestList& requests) {
  // This verb wins over any others in the list: the method returns before the base load, so no
  // parameters are read and the event port is not taken down.
  if (HasRequest(GetInputSignalsVerb, requests)) {
    ReadInputSignals();
    return;
  }
  WithEventPortDown(requests, [&] { inherited::LoadWith(requests); });
}

void TMeasurementInputQaldoAgent::SaveWith(const TRequestList& requests) {
  WithEventPortDown(requests, [&] { inherited::SaveWith(requests); });
}

// Asks for one input's "RawValue" at the unit's address followed by "/" and the number, counted
// from 1. A command that does not complete, a missing parameter or a bad object gives NoSignal, so
// one silent input does not stop the others. Other exceptions, such as a timeout that Execute lets
// out, pass to the caller.
int32_t TMeasurementInputQaldoAgent::ReadRawValue(int number) {
  auto get = MakeCommand<TqdcGet>(GetCommunicator());
  get->Target = AddressText() + "/" + std::to_string(number);
  get->Parameter = "RawValue";
  try {
    if (get->Execute() != TQaldoCommand::erCompleted) return TMeasurementInputPort::NoSignal;
  } catch (const EqdcGetParameterNotFound&) {
    return TMeasurementInputPort::NoSignal;
  } catch (const EqdcGetBadObject&) {
    return TMeasurementInputPort::NoSignal;
  }
  int32_t value = 0;
  // The text must first parse as a number, which also fills value; only then is the range tested.
  // Both 0 and 65535 are valid readings, while 65536 gives NoSignal.
  return QaldoItemNumber(get->Value, value) && value >= 0 && value <= MaxRawValue
             ? value
             : TMeasurementInputPort::NoSignal;
}

void TMeasurementInputQaldoAgent::ReadInputSignals() {
  TMeasurementInputUnit* unit = GetMeasurementUnit();
  auto measure = MakeCommand<TqdcDoReadRawValues>(GetCommunicator());
  measure->Unit = AddressText();
  // The unit has to finish measuring before the values are fetched. Returning here keeps the
  // signals of the previous request.
  if (measure->Execute() != TQaldoCommand::erCompleted) return;
  unit->EnsurePorts();
  // Inputs are numbered from 1 at the gateway and from 0 in the unit, so input 1 lands in Port(0).
  // If a read throws, the ports before it already have their new signals.
  for (int n = 1; n <= TMeasurementInputUnit::PortCount; ++n)
    unit->Port(n - 1)->SetAmbientInputSignal(ReadRawValue(n));
}

void InitialiseMeasurementInputAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  factory->RegisterAgent(TMeasurementInputUnit::StaticClass(),
                         TMeasurementInputQaldoAgent::StaticClass());
  factory->RegisterVerb(TMeasurementInputQaldoAgent::GetInputSignalsVerb);
}

void FinaliseMeasurementInputAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  // Nothing is left to take out when the factory has already gone, so the end can run in that case
  // too.
  if (!factory) return;
  FreeRegistrationsWhere(factory, [](TKeshAgentRegistration* registration) {
    return registration->ObjectClass == TMeasurementInputUnit::StaticClass();
  });
  std::erase_if(factory->Verbs, [](const std::string& verb) {
    return SameText(verb, TMeasurementInputQaldoAgent::GetInputSignalsVerb);
  });
}
