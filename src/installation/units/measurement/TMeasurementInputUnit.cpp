/*
 * Models a measurement input unit as a tree of attributes: the unit holds ports, and each port
 * holds elements that tie a threshold to an application, a group and an action. Each collection's
 * AddNew gives the new child a pointer to its owner, which an element follows up to the unit when
 * its application changes. New objects fill themselves to the fixed number of children at once,
 * while objects read from XML are topped up after loading. The rest converts measurement unit
 * kinds to and from the device's codes and registers the unit type with its display texts.
 */
#include "installation/units/measurement/TMeasurementInputUnit.h"

#include "installation/units/UnitRegistrations.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "keshxml/Kel_ObjectXML.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// These two codes lie outside the range of shared ordinals, so they need the explicit mapping in
// the two conversion functions below.
constexpr int32_t NoUnitsCode = 254;
constexpr int32_t CustomCode = 255;
// Codes below this stand for the ordinal of the same number.
constexpr int32_t OrdinalCodes = 40;

constexpr int32_t LowestHysteresis = 0;
constexpr int32_t HighestHysteresis = 100;

}  // namespace

// --- element

void TMeasurementInputPortElement::Initialise() {
  inherited::Initialise();
  SetName("MevraPortElement");
  Threshold = New<TIntegerAttribute>(Attributes(), "Threshold");
  GroupAddress = New<TObjectReferenceAttribute>(Attributes(), "GroupAddress");
  Action = New<TIntegerAttribute>(Attributes(), "Action");
  Level = New<TIntegerAttribute>(Attributes(), "Level");
  ActionSelector = New<TObjectReferenceAttribute>(Attributes(), "ActionSelector");
  Rate = New<TIntegerAttribute>(Attributes(), "Rate");
  Application = New<TObjectReferenceAttribute>(Attributes(), "Application");
  // Attached after the group and application attributes exist, because the handler uses both. From
  // here on, a change of application also brings the group into line with it.
  Application->OnChange = [this](TKeshAttribute*) { ApplicationChanged(); };
}

// Gives null when the reference is empty or holds an object of another class, so callers have to
// check the result. The other reference getters here work the same way.
TZarnGroup* TMeasurementInputPortElement::GetGroup() {
  return dynamic_cast<TZarnGroup*>(GroupAddress->GetObject());
}

void TMeasurementInputPortElement::SetGroup(TZarnGroup* group) { GroupAddress->SetObject(group); }

TLevel* TMeasurementInputPortElement::GetActionSelector() {
  return dynamic_cast<TLevel*>(ActionSelector->GetObject());
}

void TMeasurementInputPortElement::SetActionSelector(TLevel* level) {
  ActionSelector->SetObject(level);
}

TZarnApplication* TMeasurementInputPortElement::GetApplication() {
  return dynamic_cast<TZarnApplication*>(Application->GetObject());
}

void TMeasurementInputPortElement::SetApplication(TZarnApplication* application) {
  Application->SetObject(application);
}

// An element without an application is not trigger control. The agent relies on this to decide
// whether the level is chosen through ActionSelector or is a plain number.
bool TMeasurementInputPortElement::IsTriggerControl() {
  TZarnApplication* application = GetApplication();
  return application && application->GetNumber() == TriggerControlApplicationNumber;
}

// Keeps the group inside the element's application. Without an application the group is cleared,
// even while a read is running. Otherwise the group with the same number is taken from the new
// application: an element on group 5 moves to that application's group 5.
void TMeasurementInputPortElement::ApplicationChanged() {
  TZarnApplication* application = GetApplication();
  if (!application) {
    SetGroup(nullptr);
    return;
  }
  // A read from XML or by the agent sets the group itself; moving it here would make groups.
  TMeasurementInputUnit* unit = Port ? Port->Unit : nullptr;
  // An element that has no port, or whose port has no unit, skips this test and has its group
  // moved.
  if (unit && !unit->MayRebindGroups()) return;
  TZarnGroup* current = GetGroup();
  // An element that had no group gets the application's UnusedGroupNumber group, so after this
  // step the group comes from the same application as the element.
  SetGroup(application->Groups->GetGroupByNumber(
      current ? current->GetAddress() : UnusedGroupNumber, true));
}

// The owner is linked only after the element has been made, so Port is still null while the
// element initialises. ApplicationChanged therefore checks it before use.
TKeshObject* TMeasurementInputPortElementCollection::AddNew() {
  auto* element = AddNewInOwnerWorkSpace<TMeasurementInputPortElement>(this);
  element->Port = dynamic_cast<TMeasurementInputPort*>(GetKeshObject());
  return element;
}

// --- port

void TMeasurementInputPort::Initialise() {
  inherited::Initialise();
  SetName("MevraPort");
  ScaleFactorA = New<TFloatAttribute>(Attributes(), "ScaleFactorA");
  ScaleFactorB = New<TFloatAttribute>(Attributes(), "ScaleFactorB");
  DeltaT = New<TIntegerAttribute>(Attributes(), "DeltaT");
  InputType = New<TIntegerAttribute>(Attributes(), "InputType");
  Hysteresis = New<TFloatAttribute>(Attributes(), "Hysteresis");
  // Hysteresis is a percentage. The agent converts it to a level when writing and back to a
  // percentage when reading, so the limits are 0 and 100 rather than those of a byte.
  Hysteresis->SetMin(LowestHysteresis);
  Hysteresis->SetMax(HighestHysteresis);
  DeltaV = New<TFloatAttribute>(Attributes(), "DeltaV");
  LibraryIndex = New<TIntegerAttribute>(Attributes(), "LibraryIndex");
  Units = New<TIntegerAttribute>(Attributes(), "Units");
  UnitsMultiplier = New<TIntegerAttribute>(Attributes(), "UnitsMultiplier");
  Network = New<TObjectReferenceAttribute>(Attributes(), "Network");
  EnableFilter = New<TBooleanAttribute>(Attributes(), "EnableFilter");
  Broadcasting = New<TBooleanAttribute>(Attributes(), "Broadcasting");
  BankSwitch = New<TBooleanAttribute>(Attributes(), "BankSwitch");
  SingleLoad = New<TBooleanAttribute>(Attributes(), "SingleLoad");
  DirectLevel = New<TBooleanAttribute>(Attributes(), "DirectLevel");
  EventMessaging = New<TBooleanAttribute>(Attributes(), "EventMessaging");
  ChannelDescription = New<TQaldoAttribute>(Attributes(), "ChannelDescription");
  // Holds the whole library table as one list, despite the number in its name. The agent joins the
  // unit's two halves into it and splits it again on a write.
  LibraryArray1 = New<TQaldoAttribute>(Attributes(), "LibraryArray1");
  MevraPortElements =
      New<TMeasurementInputPortElementCollection>(Collections(), "MevraPortElements");
  // Takes the latest raw reading from the agent's ReadInputSignals. It is a result, not a setting,
  // and the agent's write does not send it.
  AmbientInputSignal = New<TIntegerQaldoAttribute>(Attributes(), "AmbientInputSignal");
  // A port read from XML gets the elements the XML holds, then is topped up.
  if (!IsReadingObjectXML()) EnsureElements();
}

// Adds what the XML left out, once the base has finished loading. Filling up earlier would put
// default elements beside those still to be read.
void TMeasurementInputPort::AfterLoad() {
  inherited::AfterLoad();
  EnsureElements();
}

TZarnNetwork* TMeasurementInputPort::GetNetwork() {
  return dynamic_cast<TZarnNetwork*>(Network->GetObject());
}

void TMeasurementInputPort::SetNetwork(TZarnNetwork* network) { Network->SetObject(network); }

// The index counts from 0 and must be below the number of elements present, so EnsureElements has
// to have run first.
TMeasurementInputPortElement* TMeasurementInputPort::Element(int index) {
  return MevraPortElements->ElementAt(index);
}

// Only adds and never removes: a port that already has ElementCount elements or more is left
// alone, so calling this repeatedly does no harm.
void TMeasurementInputPort::EnsureElements() {
  while (MevraPortElements->GetCount() < ElementCount) MevraPortElements->AddNew();
}

// As with elements, the link to the unit is set after the port has been made, so a port cannot use
// Unit during its own Initialise.
TKeshObject* TMeasurementInputPortCollection::AddNew() {
  auto* port = AddNewInOwnerWorkSpace<TMeasurementInputPort>(this);
  port->Unit = dynamic_cast<TMeasurementInputUnit*>(GetKeshObject());
  return port;
}

// --- unit

void TMeasurementInputUnit::Initialise() {
  inherited::Initialise();
  ResetHardware = New<TIntegerAttribute>(Attributes(), "ResetHardware");
  RunHaltFlag = New<TIntegerAttribute>(Attributes(), "RunHaltFlag");
  FirmWareVersionNumber = New<TIntegerAttribute>(Attributes(), "FirmWareVersionNumber");
  LastReadings = New<TIntegerAttribute>(Attributes(), "LastReadings");
  CalibrationRequest = New<TIntegerAttribute>(Attributes(), "CalibrationRequest");
  // The collection must exist before EnsurePorts runs at the end of this method, since that call
  // adds to it.
  MevraPorts = New<TMeasurementInputPortCollection>(Collections(), "MevraPorts");
  MeasurementApplicationID = New<TIntegerAttribute>(Attributes(), "MeasurementApplicationID");
  ClockEnabled = New<TBooleanAttribute>(Attributes(), "ClockEnabled");
  BurdenEnabled = New<TBooleanAttribute>(Attributes(), "BurdenEnabled");
  BroadcastMinimumInterval = New<TIntegerAttribute>(Attributes(), "BroadcastMinimumInterval");
  DirectLevelSampleRate = New<TIntegerAttribute>(Attributes(), "DirectLevelSampleRate");
  TriggerGroup = New<TObjectReferenceAttribute>(Attributes(), "TriggerGroup");
  // A unit read from XML gets the ports the XML holds, then is topped up.
  if (!IsReadingObjectXML()) EnsurePorts();
  // Tells the base that this unit can be written with changed values only; the agent's TakeChanges
  // picks the parameters for such a write.
  OffersChangesOnly = true;
}

// Runs after the base load, so ports from the XML are counted first and only the missing ones are
// added.
void TMeasurementInputUnit::AfterLoad() {
  inherited::AfterLoad();
  EnsurePorts();
}

TMeasurementInputPort* TMeasurementInputUnit::Port(int index) { return MevraPorts->PortAt(index); }

// Brings the unit to at least PortCount ports, each with its full set of elements. The second loop
// goes by the actual count, so ports beyond PortCount are filled as well. It can be called at any
// time, and the agent does so before it reads into the ports.
void TMeasurementInputUnit::EnsurePorts() {
  while (MevraPorts->GetCount() < PortCount) MevraPorts->AddNew();
  // Ports made while XML is read come without their elements.
  for (int p = 0; p < MevraPorts->GetCount(); ++p) Port(p)->EnsureElements();
}

TZarnGroup* TMeasurementInputUnit::GetTriggerGroup() {
  return dynamic_cast<TZarnGroup*>(TriggerGroup->GetObject());
}

void TMeasurementInputUnit::SetTriggerGroup(TZarnGroup* group) { TriggerGroup->SetObject(group); }

// --- measurement units

const TEnumTypeInfo TMeasurementUnitKindInfo{
    {"utgCelsius",        "utgAmps",      "utgAngleDegrees", "utgCoulombs",      "utgZeroFalse",
     "utgFarads",         "utgHenrys",    "utgHertz",        "utgJoules",        "utgKatal",
     "utgKgPerCubicMtr",  "utgKilograms", "utgLitres",       "utgLitresPerHour", "utgLitresPerMin",
     "utgLitresPerSec",   "utgLux",       "utgMetres",       "utgMetresPerMin",  "utgMetresPerSec",
     "utgMetresPerSecSq", "utgMole",      "utgNewtonMetre",  "utgNewtons",       "utgOhms",
     "utgPascals",        "utgPercent",   "utgDecibels",     "utgPPM",           "utgRPM",
     "utgSeconds",        "utgMinutes",   "utgHours",        "utgSieverts",      "utgSteradian",
     "utgTesla",          "utgVolts",     "utgWattHours",    "utgWatts",         "utgWebers",
     "utgNONE",           "utgCUSTOM"}};

// Ordinals 0 to 39 are their own codes, so utgLux, at position 16 in the names, is sent as 16.
// utgCUSTOM becomes 255, and everything else, negative numbers and utgNONE included, becomes 254.
int32_t MeasurementUnitKindToCode(int32_t ordinal) {
  if (ordinal >= 0 && ordinal < OrdinalCodes) return ordinal;
  return ordinal == utgCUSTOM ? CustomCode : NoUnitsCode;
}

// Reverses the mapping above for the codes it can produce. Codes 40 to 253 and any others outside
// the table read as utgNONE, so a code of 100 comes back as 254 on a later write.
int32_t MeasurementUnitCodeToKind(int32_t code) {
  if (code >= 0 && code < OrdinalCodes) return code;
  return code == CustomCode ? utgCUSTOM : utgNONE;
}

// Gives the unit kinds their display texts and registers the unit class for its type codes.
void InitialiseMeasurementInputUnits() {
  // The 42 texts are matched by position to the names in TMeasurementUnitKindInfo, so a kind added
  // or moved there needs the same change here. The first text is split in two because C is a
  // hexadecimal digit: written together, "\xB0C" would be read as one escape and not as the degree
  // sign followed by a letter.
  SetEnumDisplayTexts(&TMeasurementUnitKindInfo, {"\xC2\xB0"
                                                  "C",
                                                  "Amps",
                                                  "Angle (degrees)",
                                                  "Coulombs",
                                                  "False=0 Else True",
                                                  "Farads",
                                                  "Henrys",
                                                  "Hertz",
                                                  "Joules",
                                                  "Katal",
                                                  "Kg/m3",
                                                  "Kilograms",
                                                  "Litres",
                                                  "Litres/Hour",
                                                  "Litres/Min",
                                                  "Litres/Sec",
                                                  "Lux",
                                                  "Metres",
                                                  "Metres/Min",
                                                  "Metres/Sec",
                                                  "Metres/Sec2",
                                                  "Mole",
                                                  "Newton Metre",
                                                  "Newtons",
                                                  "Ohms",
                                                  "Pascals",
                                                  "Percent",
                                                  "Decibels",
                                                  "PPM",
                                                  "RPM",
                                                  "Seconds",
                                                  "Minutes",
                                                  "Hours",
                                                  "Sieverts",
                                                  "Steradian",
                                                  "Tesla",
                                                  "Volts",
                                                  "Watt Hours",
                                                  "Watts",
                                                  "Webers",
                                                  "NO UNITS",
                                                  "CUSTOM"});
  // The factory has to exist before the loop asks for it.
  EnsureUnitTypeFactory();
  // One class serves all the codes in the list, each over the same firmware range from
  // LowestFirmware to HighestFirmware.
  for (const char* code : UnitCodes::MeasurementCodes)
    UnitTypeFactory()->RegisterUnitType<TMeasurementInputUnit>(code, LowestFirmware,
                                                               HighestFirmware);
}

void FinaliseMeasurementInputUnits() {
  // The match is by inheritance, so registrations of classes derived from this unit are taken out
  // along with its own.
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    return registration->UnitClass->InheritsFrom(TMeasurementInputUnit::StaticClass());
  });
}
