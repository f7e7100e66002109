/*
 * Builds a bus network as a model object and keeps its linked values in step through change
 * handlers: the number and the address mirror one another, and language entries report their
 * changes to the network that holds them. Applications and groups are reached by two roads, one
 * that makes what is missing on the gateway and one that holds it in memory so that units can be
 * shown. Opening a network saves it, opens it and then reads its status, and a bridged network
 * first has the networks above it opened by recursion through the project. Runs over several units
 * or applications go through DoEachObject, so that one refusal does not stop the rest. The manager
 * at the end searches the project's networks by number and by application name.
 */
#include "installation/entity/TZarnNetwork.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <vector>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/ZarnReadBack.h"
#include "installation/entity/TZarnNetworkSynchroniser.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnCollections.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_TextLines.h"
#include "keshxml/Kel_ObjectXML.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/commands/TqdcGet.h"

namespace {

// The network's address names it as its number does (the part after the last slash); "NA" and
// no address are the model's own.
const TDatabaseNumberRule NetworkAddressRule{"Network Address", "no network number",
                                             "a network is numbered", 0, 255};

// Gives its answer by throwing or not; the number read is dropped. "//HOME/254" is cut after its
// last slash to "254", and a text without a slash is read whole. A slash that stands only at the
// very start is left in the text.
void CheckNetworkAddress(TQaldoAddressAttribute* address) {
  std::string text = address->GetAsString();
  if (text == "NA" || text.empty()) return;
  if (const size_t slash = text.rfind('/'); slash != std::string::npos && slash > 0)
    text.erase(0, slash + 1);
  ReadDatabaseNumber(NetworkAddressRule, text);
}

// Turns the format refusal of CheckNetworkAddress into false. Another kind of exception still
// passes to the caller.
bool HoldsNetworkAddress(TQaldoAddressAttribute* address) {
  try {
    CheckNetworkAddress(address);
    return true;
  } catch (const EQaldoUnitParameterFormatError&) {
    return false;
  }
}

struct TInterfaceTypeRow {
  const char* Identifier;
  const char* Text;
  const char* Caption;
};

// The rows must stand in the order of TNetworkInterfaceType, because the enum value is the index:
// nitDorn is 6 and finds the seventh row. Both bridge types have the text "Bridge", so the text
// alone cannot tell them apart.
const std::array<TInterfaceTypeRow, 7> InterfaceTypes = {{
    {"nitSerial", "Serial", "Serial"},
    {"nitNbx", "Nbx", "Nbx"},
    {"nitEtherlite", "Etherlite", "Etherlite"},
    {"nitSocket", "Socket", "Socket"},
    {"nitBridge", "Bridge", "Bridge"},
    {"nitBridgeWireless", "Bridge", "Bridge"},
    {"nitDorn", "modem", "Dorn"},
}};

// Keeps the order of the table, so that position n names enum value n.
std::vector<std::string> InterfaceTypeIdentifiers() {
  std::vector<std::string> identifiers;
  for (const auto& row : InterfaceTypes) identifiers.emplace_back(row.Identifier);
  return identifiers;
}

// Messages 3035 and 3034 of the project name update.
constexpr int32_t ProjectNameUnitFailed = 3035;
constexpr int32_t ProjectNameFailures = 3034;
// An answer that is neither of these two goes on with the next unit and asks again at the next
// refusal.
constexpr int AnswerYesToAll = 2;
constexpr int AnswerNo = 3;

}  // namespace

const TEnumTypeInfo TNetworkInterfaceTypeInfo{InterfaceTypeIdentifiers()};

// The lookup with at() throws std::out_of_range for a value beyond the table instead of reading
// past it.
std::string NetworkInterfaceTypeText(TNetworkInterfaceType type) {
  return InterfaceTypes.at(type).Text;
}

std::string NetworkInterfaceTypeCaption(TNetworkInterfaceType type) {
  return InterfaceTypes.at(type).Caption;
}

// The search begins with the object itself, so a network gives itself back. Null gives null.
TZarnNetwork* NetworkOf(TKeshObject* object) {
  for (TKeshObject* o = object; o; o = o->GetParent())
    if (auto* network = dynamic_cast<TZarnNetwork*>(o)) return network;
  return nullptr;
}

// --- TNetworkInterfaceProperty

void TNetworkInterfaceProperty::Initialise() {
  inherited::Initialise();
  // The call is qualified because this class's own SetName writes the Name attribute, which is
  // still null until the next line.
  TKeshElement::SetName("Property");
  Name = New<TStringAttribute>(Attributes(), "Name");
  Value = New<TStringAttribute>(Attributes(), "Value");
}

TNetworkInterface* TNetworkInterfaceProperty::GetInterface() {
  return dynamic_cast<TNetworkInterface*>(GetParent());
}

// --- TNetworkInterfacePropertyManager

TNetworkInterfaceProperty* TNetworkInterfacePropertyManager::PropertyAt(int index) {
  return dynamic_cast<TNetworkInterfaceProperty*>(GetItem(index));
}

TNetworkInterfaceProperty* TNetworkInterfacePropertyManager::FindByName(const std::string& name) {
  return FirstItem<TNetworkInterfaceProperty>(
      this, [&](TNetworkInterfaceProperty* property) { return property->GetName() == name; });
}

std::string TNetworkInterfacePropertyManager::GetValue(const std::string& name) {
  TNetworkInterfaceProperty* property = FindByName(name);
  return property ? property->GetValue() : std::string();
}

// An existing property is overwritten, so setting the same name twice leaves one property holding
// the second value.
void TNetworkInterfacePropertyManager::SetValue(const std::string& name, const std::string& value) {
  TNetworkInterfaceProperty* property = FindByName(name);
  if (!property) {
    property = CreateProperty();
    property->SetName(name);
  }
  property->SetValue(value);
}

// --- TNetworkInterface

void TNetworkInterface::Initialise() {
  inherited::Initialise();
  InterfaceAddress = New<TStringAttribute>(Attributes(), "InterfaceAddress");
  InterfaceType = New<TStringAttribute>(Attributes(), "InterfaceType");
  // The type is held twice, as text and as enum. GetInterfaceType reads the text alone, so a
  // change should go through SetInterfaceType, which writes both.
  InterfaceTypeEnum =
      New<TEnumeratedTypeAttribute>(Attributes(), "InterfaceTypeEnum", &TNetworkInterfaceTypeInfo);
  Property = New<TNetworkInterfacePropertyManager>(Collections(), "Property");
}

TZarnNetwork* TNetworkInterface::GetNetwork() { return dynamic_cast<TZarnNetwork*>(GetParent()); }

TNetworkInterfaceType TNetworkInterface::GetInterfaceType() {
  const std::string text = InterfaceType->GetAsString();
  if (SameText(text, "Serial")) return nitSerial;
  if (SameText(text, "Nbx")) return nitNbx;
  if (SameText(text, "Etherlite")) return nitEtherlite;
  if (SameText(text, "Socket")) return nitSocket;
  if (SameText(text, "Bridge")) {
    // Which bridge it is gets worked out from the units at the time of the call, so the same
    // stored text can give another type once units are loaded or removed. An interface without a
    // network counts as a plain bridge.
    TZarnNetwork* network = GetNetwork();
    return network && network->HasWirelessUnit() ? nitBridgeWireless : nitBridge;
  }
  if (SameText(text, "modem")) return nitDorn;
  return nitSerial;
}

// nitBridgeWireless is stored as the text "Bridge", and GetInterfaceType gives it back as wireless
// only while the network has a wireless unit.
void TNetworkInterface::SetInterfaceType(TNetworkInterfaceType type) {
  InterfaceTypeEnum->SetValue(type);
  InterfaceType->SetAsString(NetworkInterfaceTypeText(type));
}

// --- TCalculatorResults

void TCalculatorResults::Initialise() {
  inherited::Initialise();
  SetName("CalculatorResults");
  ResultString = New<TStringAttribute>(Attributes(), "ResultString");
  CurrentSupply = New<TIntegerAttribute>(Attributes(), "CurrentSupply");
  CurrentConsumption = New<TIntegerAttribute>(Attributes(), "CurrentConsumption");
  Impedance = New<TFloatAttribute>(Attributes(), "Impedance");
  UnitsCalculated = New<TIntegerAttribute>(Attributes(), "UnitsCalculated");
  UnitsNotCalculated = New<TIntegerAttribute>(Attributes(), "UnitsNotCalculated");
}

// --- network language entries

void TNetworkLanguageType::Initialise() {
  inherited::Initialise();
  SetName("Language");
  // 0 for the entry that names the default language, else the language's identifier.
  ID = New<TDatabaseNumberAttribute>(
      Attributes(), "ID",
      TDatabaseNumberRule{"Network Language ID", LabelLanguageRule.NoNumber,
                          LabelLanguageRule.Holds, LabelLanguageRule.Min, LabelLanguageRule.Max});
  TagValue = New<TStringAttribute>(Attributes(), "TagValue");
  // The network's languages are what its entries hold.
  const auto changed = [this](TKeshAttribute*) {
    // An entry that has no network as its parent has nobody to tell, so its changes pass silently.
    if (TZarnNetwork* network = GetNetwork()) network->LanguageEntriesChanged();
  };
  // Both values share one handler because either can change what the entry stands for: with ID 0
  // the TagValue is the default language's number.
  ID->OnChange = changed;
  TagValue->OnChange = changed;
}

TZarnNetwork* TNetworkLanguageType::GetNetwork() {
  return dynamic_cast<TZarnNetwork*>(GetParent());
}

// With an OID in place, ID 5 and an empty name stands for a language, while ID 0 with a name of
// blanks does not.
bool TNetworkLanguageType::StandsForALanguage() {
  // A default entry's name is the default's number: without it the entry names nothing, as
  // one the gateway holds without its ID reads as ID 0 with no name.
  return !HasPlaceholderOid() && (GetID() != 0 || !Trim(GetTagValue()).empty());
}

TNetworkLanguageTypeCollection::TNetworkLanguageTypeCollection(TCollectionManager* manager,
                                                               std::string name)
    : TKelCollection(manager, std::move(name)) {}

void TNetworkLanguageTypeCollection::Construct() {
  inherited::Construct();
  TagText = "Languages";
}

TNetworkLanguageType* TNetworkLanguageTypeCollection::AddLanguage() {
  return AddNewInOwnerWorkSpace<TNetworkLanguageType>(this);
}

TNetworkLanguageType* TNetworkLanguageTypeCollection::ItemAt(int index) {
  return dynamic_cast<TNetworkLanguageType*>(GetItem(index));
}

// Looking for ID 0 finds the entry that names the default language. Where two entries share an ID,
// the first is given.
TNetworkLanguageType* TNetworkLanguageTypeCollection::FindByID(int32_t id) {
  return FirstItem<TNetworkLanguageType>(
      this, [id](TNetworkLanguageType* entry) { return entry->GetID() == id; });
}

// --- TZarnNetwork

void TZarnNetwork::Initialise() {
  // The base class must come first: the Address attribute that gets its handler below is not made
  // here.
  inherited::Initialise();
  SetName("Network");
  TKeshWorkSpace* workSpace = TCustomKeshObject::GetWorkSpace();
  NetworkNumber = New<TDatabaseNumberAttribute>(
      Attributes(), "NetworkNumber",
      TDatabaseNumberRule{"Network Number", "no network number", "a network is numbered", 0, 255});
  // This handler and the one on Address copy the value across to each other. CopyingNumber stops
  // the second from answering the first.
  NetworkNumber->OnChange = [this](TKeshAttribute*) { NetworkNumberChanged(); };
  Address->OnChange = [this](TKeshAttribute*) { AddressChanged(); };
  Units = New<TZarnUnitManager>(Collections(), "Units");
  Units->OnChange = [this](TKeshObjectReferenceCollection*) { UnitsChanged = true; };
  PhysicalUnits = New<TZarnUnitManager>(Collections(), "PhysicalUnits");
  Applications = New<TZarnApplicationManager>(Collections(), "Applications");
  MissingHeld = New<TZarnApplicationManager>(Collections(), "MissingHeld");
  MissingHeld->SetIsStreamed(false);
  Interface = New<TObjectAttribute>(Attributes(), "Interface");
  Interface->SetObject(New<TNetworkInterface>(workSpace));
  Synchroniser = New<TObjectAttribute>(Attributes(), "Synchroniser");
  Synchroniser->SetIsStreamed(false);
  Synchroniser->SetObject(New<TZarnNetworkSynchroniser>(this, workSpace));
  CalculatorResults = New<TObjectAttribute>(Attributes(), "CalculatorResults");
  CalculatorResults->SetIsStreamed(false);
  CalculatorResults->SetObject(New<TCalculatorResults>(workSpace));
  Status = New<TStringAttribute>(Attributes(), "Status");
  NetFailMessage = New<TStringAttribute>(Attributes(), "NetFailMessage");
  InterfaceState = New<TStringAttribute>(Attributes(), "InterfaceState");
  // Set at once, so that RunUnknown holds for a new network and ReadStatusIfUnknown knows it has
  // to ask.
  InterfaceState->SetAsString(InterfaceStateUnknown);
  Languages = New<TNetworkLanguageTypeCollection>(Collections(), "Languages");
  // Fires for the collection itself, while changes of an entry's values come through the entry's
  // own handlers. Both end in the same function.
  Languages->OnChange = [this](TKeshObjectReferenceCollection*) { LanguageEntriesChanged(); };
  LanguageTypes = New<TLanguageTypeReferenceCollection>(Collections(), "LanguageTypes");
  LanguageTypeDefault = New<TObjectReferenceAttribute>(Attributes(), "LanguageTypeDefault");
}

void TZarnNetwork::Finalise() {
  TransientFlag = 0;
  inherited::Finalise();
}

void TZarnNetwork::AddressChanged() {
  // A number the database wrote that no network can have stays to be refused, whichever of the
  // two the gateway sent first: the address does not make it a number, nor does an address
  // read that no network can have, which stays to be refused by its own name.
  if (CopyingNumber || NetworkNumber->HoldsRefused() ||
      (IsReadingObjectXML() && !HoldsNetworkAddress(Address)))
    return;
  // Setting the number below fires NetworkNumberChanged, which sees the flag and returns. Without
  // it the number would be written back to the address it was just taken from.
  CopyingNumber = true;
  try {
    // An empty address counts as network 0.
    NetworkNumber->SetValue(Address->IsEmpty() ? 0 : GetAddress());
  } catch (...) {
    // The flag must be cleared on failure too. Left set, it would make both handlers return at
    // once from then on, and number and address would drift apart.
    CopyingNumber = false;
    throw;
  }
  CopyingNumber = false;
}

void TZarnNetwork::NetworkNumberChanged() {
  // While XML is read, an address no network can have is not overwritten by the number, so that
  // CheckNumber can still refuse it. Outside of reading, the number replaces the address whatever
  // it held.
  if (CopyingNumber || (IsReadingObjectXML() && !HoldsNetworkAddress(Address))) return;
  CopyingNumber = true;
  try {
    SetAddress(NetworkNumber->GetValue());
  } catch (...) {
    CopyingNumber = false;
    throw;
  }
  CopyingNumber = false;
}

void TZarnNetwork::CheckNumber() {
  // The number is checked first, so where both are bad the refusal raised is that of the number.
  NetworkNumber->Check();
  CheckNetworkAddress(Address);
}

TProject* TZarnNetwork::GetProject() { return dynamic_cast<TProject*>(GetParent()); }

std::string TZarnNetwork::GetQualifiedAddress() { return std::to_string(GetNetworkNumber()); }

TNetworkInterface* TZarnNetwork::GetInterface() {
  return dynamic_cast<TNetworkInterface*>(Interface->GetObject());
}

TCalculatorResults* TZarnNetwork::GetCalculatorResults() {
  return dynamic_cast<TCalculatorResults*>(CalculatorResults->GetObject());
}

TLanguageType* TZarnNetwork::GetDefaultLanguageType() {
  return dynamic_cast<TLanguageType*>(LanguageTypeDefault->GetObject());
}

TZarnApplication* TZarnNetwork::GetApplication(int32_t number) {
  return Applications->FindOrCreate(number);
}

// The project's own application comes before a held one, so once the project has the number, the
// held namesake is no longer given out.
TZarnApplication* TZarnNetwork::ApplicationOrHeld(int32_t number) {
  if (TZarnApplication* found = Applications->Find(number)) return found;
  return GetHeldApplication(number);
}

// A group the project lacks in an application it has is held under a held namesake of the
// application, so that the project's own lists never show it.
TZarnGroup* TZarnNetwork::GroupOrHeld(TZarnApplication* application, int32_t number) {
  if (!application) return nullptr;
  // The application's own groups are asked before the unused number is ruled out, so an unused
  // group that the application really has is still found.
  if (TZarnGroup* found = application->Groups->GetGroup(number, false)) return found;
  // The unused group names no group: a slot holding it is an empty slot, nothing to keep.
  if (number == UnusedGroupNumber) return nullptr;
  return HeldGroup(application, number);
}

TZarnGroup* TZarnNetwork::HeldGroup(TZarnApplication* application, int32_t number) {
  // An application that is itself held serves as the holder. One of the project is replaced by its
  // held namesake of the same number, which leaves the project application's own Groups untouched.
  TZarnApplication* holder = application->HeldMissing
                                 ? application
                                 : GetHeldApplication(application->GetNumber());
  return holder->Groups->GetGroup(number, true);
}

TZarnApplication* TZarnNetwork::GetHeldApplication(int32_t number) {
  // One held application serves each number: later calls find the first one, so the groups held
  // under it stay together.
  if (TZarnApplication* held = MissingHeld->Find(number)) return held;
  TZarnApplication* held = MissingHeld->CreateApplication();
  // Marked before it gets its address and name, so whatever those changes set off already sees it
  // as held.
  held->HeldMissing = true;
  held->SetAddress(number);
  held->TagName->SetAsString(HeldMissingName(number));
  return held;
}

// This getter and the three after it go through GetApplication, so asking can make and save the
// application. Code that only looks should use Applications->Find or ApplicationOrHeld.
TZarnApplication* TZarnNetwork::GetLightingApplication() {
  return GetApplication(LightingApplicationNumber);
}
TZarnApplication* TZarnNetwork::GetTriggerControlApplication() {
  return GetApplication(TriggerControlApplicationNumber);
}
TZarnApplication* TZarnNetwork::GetEnableControlApplication() {
  return GetApplication(EnableControlApplicationNumber);
}
TZarnApplication* TZarnNetwork::GetUnusedApplication() {
  return GetApplication(UnusedApplicationNumber);
}

// Null as the exception means that no application is left out of the search.
TZarnApplication* TZarnNetwork::FindApplicationByTagName(const std::string& text) {
  return FindOtherApplicationByTagName(text, nullptr);
}

TZarnApplication* TZarnNetwork::FindOtherApplicationByTagName(const std::string& text,
                                                              TZarnApplication* application) {
  return FindByTagNameIgnoringCase(Applications, text, application);
}

// This network is searched leaving out one object, the project leaving out one number. So
// application 56 may be called "Lighting" in two networks, but a name that application 48 carries
// in another network is taken for 56.
TZarnApplication* TZarnNetwork::ApplicationHoldingName(const std::string& name, int32_t number,
                                                     TZarnApplication* except) {
  if (TZarnApplication* other = FindOtherApplicationByTagName(name, except)) return other;
  TProject* project = GetProject();
  return project && project->Networks ? project->Networks->FindApplicationByTagName(name, number)
                                      : nullptr;
}

void TZarnNetwork::CreateStandardApplications() {
  // A half network stays as the gateway holds it: it is not ours to complete.
  if (IsHalfObject(this)) return;
  // Expanding a network is looking at it: the gateway is written only for what is missing.
  bool made = false;
  for (int32_t number :
       {LightingApplicationNumber, TelephonyApplicationNumber, TriggerControlApplicationNumber,
        EnableControlApplicationNumber, HeatingApplicationNumber, UnusedApplicationNumber}) {
    // Find makes nothing, so an application that is already there causes no write.
    if (Applications->Find(number)) continue;
    // One another program made meanwhile is taken in as it stands: not ours to save.
    if (GetApplication(number)->AddedOnConnection != 0) made = true;
  }
  // Comes after the loop, so that the applications just made get their unused group as well.
  if (Applications->EnsureUnusedGroups()) made = true;
  // Looked up with Find and tested for null, so this step renames an existing application but does
  // not make one.
  TZarnApplication* lighting = Applications->Find(LightingApplicationNumber);
  const std::string standard = StandardApplicationName(LightingApplicationNumber);
  // The old name is known by "_a56" standing anywhere in it. Passing lighting as the exception
  // keeps the application from blocking its own new name.
  if (lighting && lighting->GetTagName().find("_a56") != std::string::npos &&
      !ApplicationHoldingName(standard, LightingApplicationNumber, lighting)) {
    TQaldoObjectChange change(lighting);
    change.Save({}, [&] { lighting->TagName->SetAsString(standard); });
    made = true;
  }
  if (made) SaveProjectOfNetwork(this);
}

void TZarnNetwork::ImportApplications(TZarnNetwork* otherNetwork) {
  for (int i = 0; i < otherNetwork->Applications->GetCount(); ++i) {
    TZarnApplication* theirs = otherNetwork->Applications->ApplicationAt(i);
    // Filled by the lambda and used only after DoEachObject has answered true, so a refused
    // application is not touched through a null pointer.
    TZarnApplication* ours = nullptr;
    // An application the gateway refuses to make here takes no groups; the others go on.
    if (DoEachObject("application " + std::to_string(theirs->GetNumber()),
                     [&] { ours = GetApplication(theirs->GetNumber()); }))
      ours->MergeGroupsFrom(theirs);
  }
}

int TZarnNetwork::UpdateUnitProjectNames() {
  int succeeded = 0;
  std::string failures;
  bool yesToAll = false;
  // Taken once, so that the total in the progress text, such as "3/12", stays the same throughout
  // the run.
  const int count = PhysicalUnits->GetCount();
  for (int i = 0; i < count; ++i) {
    TZarnUnit* unit = PhysicalUnits->UnitAt(i);
    if (OnProgress) OnProgress(std::to_string(i + 1) + "/" + std::to_string(count));
    const std::string line =
        unit->GetUnitType() + " at address " + std::to_string(unit->GetUnitAddress());
    // Whatever the gateway or the unit refuses of one unit stops no other. A lost connection
    // ends the run under way, which notes the units it never reached; with none under way it
    // ends this one, as does a fault of this program. A unit saved whose road failed after
    // its save took the name: the run tells what failed at its end.
    bool refused = false;
    // Three outcomes leave this block. True counts the unit. False or an exception with refused
    // set leads on to the question below. An exception without it ends the run, after the refusals
    // gathered so far are shown.
    try {
      if (DoEachObject(line, [&] {
            try {
              unit->LoadWith({"UpdateSingleParameter", "Project"});
            } catch (const std::exception& e) {
              // The exception is sorted here, where its type is still at hand, and then thrown on
              // so that DoEachObject can judge it too. A unit that was saved before its failure is
              // not marked as refused, because it has taken the name.
              refused = IsRefusalOfItsObject(e) &&
                        !dynamic_cast<const EQaldoUnitSavedThenFailed*>(&e);
              throw;
            }
          })) {
        ++succeeded;
        continue;
      }
    } catch (const std::exception&) {
      if (!refused) {
        if (!failures.empty()) ErrorManager()->ShowError(ProjectNameFailures, {failures});
        throw;
      }
    }
    // DoEachObject answered false without a refusal of the unit, so that run tells of it at its
    // end. The unit is neither counted nor listed here.
    if (!refused) continue;
    failures += line + "\r\n";
    if (!yesToAll) {
      // With five units and two refused, the installer is asked at each refusal unless he answers
      // yes to all. The closing message then lists both lines and the result is 3.
      int answer = ErrorManager()->ShowError(ProjectNameUnitFailed, {line});
      if (answer == AnswerYesToAll) yesToAll = true;
      // Leaves the loop but not the method, so the refusals so far are still shown and the count
      // returned.
      if (answer == AnswerNo) break;
    }
  }
  if (!failures.empty()) ErrorManager()->ShowError(ProjectNameFailures, {failures});
  return succeeded;
}

void TZarnNetwork::RebuildUnitModels() {
  for (int i = 0; i < Units->GetCount(); ++i) Units->RebuildUnitAt(i, false);
}

void TZarnNetwork::AfterLoad() {
  inherited::AfterLoad();
  Units->BuildModelUnits();
  PhysicalUnits->BuildModelUnits();
}

bool TZarnNetwork::HasWirelessUnit() {
  // The units of the database decide alone as soon as there is one. The scanned units are asked
  // only when the database has none, so a wireless unit found by a scan does not count beside
  // database units.
  TZarnUnitManager* units = Units->GetCount() > 0 ? Units : PhysicalUnits;
  for (int i = 0; i < units->GetCount(); ++i) {
    const std::string type = units->UnitAt(i)->GetUnitType();
    // A unit whose type reads "DELETED" is passed over, so a removed unit does not make the
    // network wireless.
    if (type != "DELETED" && TQaldoUnitCatalog::IsWirelessUnitType(type)) return true;
  }
  return false;
}

void TZarnNetwork::ReadStatusIfUnknown() {
  if (RunUnknown()) LoadWith({"LoadStatus"});
}

// Records the open from the gateway's acceptance alone, without a read. Changed comes last, so
// that those it tells find both the status and the run state already set.
void TZarnNetwork::OpenTaken() {
  SetStatus("ok");
  RunStateAnswered(InterfaceStateRunning);
  Changed();
}

// Use this for an answer of the server. SetInterfaceState alone changes the text but leaves
// Forgotten and the told failure standing, so the next failed status read might go unreported.
void TZarnNetwork::RunStateAnswered(const std::string& state) {
  SetInterfaceState(state);
  Forgotten = false;
  StatusFailureTold = false;
}

// The text is the same as that of a new network; Forgotten is what tells the two apart. The next
// status failure counts as a first one again.
void TZarnNetwork::ForgetRunState() {
  SetInterfaceState(InterfaceStateUnknown);
  Forgotten = true;
  StatusFailureTold = false;
}

void TZarnNetwork::OpenOnGateway() {
  // The save stands before the open, so a save that throws leaves the network unopened.
  SaveWith({"NetworkNoSync"});
  // One after the other: the agent reads the status first when both come in one list.
  LoadWith({"NetworkOpen"});
  LoadWith({"LoadStatus"});
}

void TZarnNetwork::OpenUpstreamNetwork() {
  // The chain begins with this network, so a bridge that leads back to it ends the climb instead
  // of opening it.
  std::vector<TZarnNetwork*> chain{this};
  OpenUpstreamNetworks(chain);
}

// Climbs to the top first and opens on the way back. If network 3 has the address "2/15" and
// network 2 has "1/7", the chain grows to 3, 2, 1; then 1 is opened and after it 2. Network 3
// itself is left to the caller.
void TZarnNetwork::OpenUpstreamNetworks(std::vector<TZarnNetwork*>& chain) {
  TNetworkInterface* networkInterface = GetInterface();
  if (!networkInterface || !IsBridged(networkInterface->GetInterfaceType())) return;
  const std::string address = networkInterface->InterfaceAddress->GetAsString();
  size_t slash = address.find('/');
  // The part before the first slash is the number of the upstream network, 2 in "2/15". Without
  // such a part there is no network to open.
  if (slash == std::string::npos || slash == 0) return;
  const int32_t number = StrToInt(address.substr(0, slash));
  TProject* project = GetProject();
  TZarnNetwork* upstream = project ? project->Networks->FindByNumber(number) : nullptr;
  // Bridges that lead round in a circle end at a network already on the way.
  if (!upstream || std::find(chain.begin(), chain.end(), upstream) != chain.end()) return;
  chain.push_back(upstream);
  TNetworkInterface* upstreamInterface = upstream->GetInterface();
  if (upstreamInterface && IsBridged(upstreamInterface->GetInterfaceType()))
    upstream->OpenUpstreamNetworks(chain);
  // Asked after the recursion, so networks further up are dealt with even where this one runs
  // already. An unknown state does not count as running, and such a network is opened.
  if (upstream->Runs()) return;
  // A status read of the upstream's open that the gateway leaves unanswered ends the open here:
  // the networks behind it are not opened on the silent gateway.
  TSilenceEndsRoad silenceEnds;
  upstream->OpenOnGateway();
}

bool TZarnNetwork::Synchronise() {
  // The attribute holds a general object, so the scan is reached by casting it to its interface.
  // Starting a scan insists on having one, while cancelling without one simply does nothing.
  auto* synchroniser = dynamic_cast<IZarnNetworkSynchroniser*>(Synchroniser->GetObject());
  KEL_ASSERT(synchroniser, "Synchroniser not assigned.");
  synchroniser->Synchronise();
  return true;
}

bool TZarnNetwork::SynchroniseCancel() {
  if (auto* synchroniser = dynamic_cast<IZarnNetworkSynchroniser*>(Synchroniser->GetObject()))
    synchroniser->SynchroniseCancel();
  return true;
}

// An empty name lets the lock go in the model: "abc" gives true and an empty text gives false.
// UseCount is left as it is. The database lock below follows the same rule.
bool TZarnNetwork::SetLiveLockName(const std::string& name) {
  LiveLock.Name = name;
  LiveLock.Held = !name.empty();
  return LiveLock.Held;
}

bool TZarnNetwork::SetDatabaseLockName(const std::string& name) {
  DatabaseLock.Name = name;
  DatabaseLock.Held = !name.empty();
  return DatabaseLock.Held;
}

// --- TZarnNetworkManager

TZarnNetworkManager::TZarnNetworkManager(TCollectionManager* manager, std::string name)
    : TKelCollection(manager, std::move(name)) {}

void TZarnNetworkManager::Construct() {
  inherited::Construct();
  TagText = "Network";
}

TZarnNetwork* TZarnNetworkManager::CreateNetwork(int32_t number) {
  auto* network = AddNewInOwnerWorkSpace<TZarnNetwork>(this);
  // Setting the number also fires the network's handler, which writes the matching address, so the
  // caller need not set both.
  network->SetNetworkNumber(number);
  return network;
}

TZarnNetwork* TZarnNetworkManager::NetworkAt(int index) {
  return dynamic_cast<TZarnNetwork*>(GetItem(index));
}

TZarnNetwork* TZarnNetworkManager::FindByNumber(int32_t number) {
  return FirstItem<TZarnNetwork>(
      this, [number](TZarnNetwork* network) { return network->GetNetworkNumber() == number; });
}

TZarnApplication* TZarnNetworkManager::FindApplicationByTagName(const std::string& text,
                                                                int32_t number) {
  for (int i = 0; i < GetCount(); ++i)
    if (TZarnApplication* application = NetworkAt(i)->Applications->FindByTagName(text);
        application && !HeldAtNumber(application, number))
      return application;
  return nullptr;
}

// Names are compared in two ways: with newName in any case, with currentName exactly. When 56 goes
// from "Lights" to "Lighting", a network that has "lighting" or "Lights" there is no conflict,
// while one that has "Lamps" or "LIGHTS" is returned.
TZarnApplication* TZarnNetworkManager::FindConflictingApplication(int32_t number,
                                                                  const std::string& currentName,
                                                                  const std::string& newName) {
  for (int i = 0; i < GetCount(); ++i) {
    TZarnApplicationManager* applications = NetworkAt(i)->Applications;
    for (int j = 0; j < applications->GetCount(); ++j) {
      TZarnApplication* application = applications->ApplicationAt(j);
      if (HeldAtNumber(application, number) && !SameText(application->GetTagName(), newName) &&
          application->GetTagName() != currentName)
        return application;
    }
  }
  return nullptr;
}
