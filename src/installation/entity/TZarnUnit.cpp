/*
 * Models one unit on the bus: its attributes, its references to applications, groups and levels,
 * its address and serial number, and the requests it makes of the gateway through LoadWith and
 * SaveWith. Initialise has to run first, because the getters read the attributes it makes through
 * plain pointers. A TZarnUnitManager holds the units, and the unit type factory picks a model
 * class from type and firmware, whether a unit comes from XML, from the live network or from a
 * plain unit being replaced. THeldAddress objects share one list of confirmed units, so nested
 * ones read the gateway once. The remaining helpers format, compare and export units.
 */
#include "installation/entity/TZarnUnit.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnCollections.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshCachedObject.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "platform/Clock.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoUnitCatalog.h"

namespace {

// The greatest age, in ticks of plat::GetTickCount, at which a state still counts as fresh in
// NeedsStateRefresh; an age of exactly 10000 asks for no new read.
constexpr uint32_t StateRefreshInterval = 10000;

// Fills up with zeros and never cuts: "4" at width 4 becomes "0004", while a text already at or
// over the width comes back as it is.
std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), '0') + text;
}

// Gives null for an item that is not a TZarnUnit, so callers test the result before using it.
TZarnUnit* UnitIn(TKeshObjectReferenceCollection* units, int index) {
  return dynamic_cast<TZarnUnit*>(units->GetItem(index));
}

// A serial number that stands for no unit at all.
bool HasNoSerial(TZarnUnit* unit) {
  // Three forms mean the same: the all-bits-set number, a blank text, and a number whose digits
  // are all zero, which only shows once FormatUnitSerialNumber has turned it into "N/A".
  const std::string serial = unit->GetSerialNumber();
  return serial == NoSerialNumber || Trim(serial).empty() || FormatUnitSerialNumber(unit) == "N/A";
}

// The position in the list is the stored value and the name tells its time: position 10 is
// "dt160MSecs" and the last, 63, is "dt1008MSecs", the two ends agreeing with TZarnMSecSetting.
std::vector<std::string> MSecIdentifiers() {
  std::vector<std::string> identifiers;
  for (int n = 0; n < 64; ++n) identifiers.push_back("dt" + std::to_string(16 * n) + "MSecs");
  return identifiers;
}

}  // namespace

const TEnumTypeInfo TZarnMSecSettingInfo{MSecIdentifiers()};
// The names stand in the order of TZarnRampRate's enumerators, so position 4 is "rr20Seconds". A
// new rate needs its place here, in the enumeration and in the display texts of
// RegisterZarnEnumerations alike.
const TEnumTypeInfo TZarnRampRateInfo{
    {"rrNone", "rr4Seconds", "rr8Seconds", "rr12Seconds", "rr20Seconds", "rr30Seconds",
     "rr40Seconds", "rr60Seconds", "rr90Seconds", "rr120Seconds", "rr180Seconds", "rr300Seconds",
     "rr420Seconds", "rr600Seconds", "rr900Seconds", "rr1020Seconds"}};
const TEnumTypeInfo TZarnIRBankInfo{{"ibBankAB", "ibBankCD", "ibBankEF", "ibBankGH"}};

// --- small unit objects

void TZarnOutput::Initialise() {
  inherited::Initialise();
  SetName("Output");
}

void TZarnProgrammingBlock::Initialise() {
  inherited::Initialise();
  SetName("ProgramBlock");
}

void TPPDummy::Initialise() {
  inherited::Initialise();
  SetName("PPDummy");
}

std::string TRetrieveParametersData::GetValue(const std::string& name) const {
  // The "=" belongs to the key so that a name does not match a longer one: "Level" finds "Level=5"
  // but passes over "Level2=7". Case counts, and a value may itself hold "=", since all that
  // follows the key is returned.
  const std::string key = name + "=";
  for (const std::string& line : Lines)
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  return {};
}

// --- TZarnUnit

void TZarnUnit::Initialise() {
  // The base goes first because the Address attribute hooked further down is not made here.
  inherited::Initialise();
  SetName("ZarnUnit");
  TKeshWorkSpace* workSpace = TCustomKeshObject::GetWorkSpace();
  ApplicationObject = New<TObjectReferenceAttribute>(Attributes(), "ApplicationObject");
  // ApplicationChanged and Application2Changed are virtual and do nothing in this class; through
  // these hooks a model class hears of a new application whichever way the reference was set.
  ApplicationObject->OnChange = [this](TKeshAttribute*) { ApplicationChanged(); };
  Application2Object = New<TObjectReferenceAttribute>(Attributes(), "Application2Object");
  Application2Object->OnChange = [this](TKeshAttribute*) { Application2Changed(); };
  NetworkObject = New<TObjectReferenceAttribute>(Attributes(), "NetworkObject");
  FirmwareVersion = New<TQaldoAttribute>(Attributes(), "FirmwareVersion");
  Version2 = New<TQaldoAttribute>(Attributes(), "Version2");
  // The slots refer to groups and levels of the unit's applications; they are filled from the
  // unit's parameters, and read back from XML they would make groups of their own.
  Groups = New<TZarnGroupManager>(Collections(), "Groups", false);
  Groups->SetIsStreamed(false);
  Levels = New<TLevelManager>(Collections(), "Levels", false);
  Levels->SetIsStreamed(false);
  Outputs = New<TZarnOutputManager>(Collections(), "Outputs");
  ProgramBlocks = New<TZarnProgrammingBlockManager>(Collections(), "ProgramBlocks");
  PP = New<TObjectAttribute>(Attributes(), "PP");
  PP->SetObject(New<TPPDummy>(workSpace));
  CatalogNumber = New<TStringQaldoAttribute>(Attributes(), "CatalogNumber");
  CatalogNumber->OnChange = [this](TKeshAttribute*) { CatalogNumberChanged(); };
  Project = New<TQaldoAttribute>(Attributes(), "Project");
  SerialNumber = New<TStringQaldoAttribute>(Attributes(), "SerialNumber");
  State = New<TQaldoAttribute>(Attributes(), "State");
  UnitAddress = New<TIntegerQaldoAttribute>(Attributes(), "UnitAddress");
  // The address the network's units are found by and the unit's own address carry one number,
  // whatever moves it: a readdress, a change given back or the gateway's value read back.
  Address->OnChange = [this](TKeshAttribute*) { AddressChanged(); };
  // A number written into the unit's own field alone (a unit file, a copy an older program
  // left) goes back to the address: the unit keeps the one address it is found by.
  UnitAddress->OnChange = [this](TKeshAttribute*) { AddressChanged(); };
  UnitName = New<TQaldoAttribute>(Attributes(), "UnitName");
  UnitType = New<TQaldoAttribute>(Attributes(), "UnitType");
  Burden = New<TBooleanAttribute>(Attributes(), "Burden");
  ClockGenEnable = New<TBooleanAttribute>(Attributes(), "ClockGenEnable");
  // The event and its data are made as a pair, and Finalise has to free both.
  ParameterRetrievalEvent = New<TBroadcastEvent>();
  ParameterRetrievalEvent->SetEventData(New<TRetrieveParametersData>());
}

void TZarnUnit::Finalise() {
  inherited::Finalise();
  if (ParameterRetrievalEvent) {
    // The data is taken out of the event before it is freed, so that the event never points at a
    // dead object. FreeAndNil together with the test above makes a second call harmless.
    TObject* data = ParameterRetrievalEvent->GetEventData();
    ParameterRetrievalEvent->SetEventData(nullptr);
    FreeObject(data);
    FreeAndNil(ParameterRetrievalEvent);
  }
}

TZarnApplication* TZarnUnit::GetApplication() {
  // Null both when no application is referred to and when the object referred to is of another
  // class.
  return dynamic_cast<TZarnApplication*>(ApplicationObject->GetObject());
}

void TZarnUnit::SetApplication(TZarnApplication* application) {
  ApplicationObject->SetObject(application);
}

TZarnApplication* TZarnUnit::GetApplication2() {
  return dynamic_cast<TZarnApplication*>(Application2Object->GetObject());
}

void TZarnUnit::SetApplication2(TZarnApplication* application) {
  Application2Object->SetObject(application);
}

TZarnNetwork* TZarnUnit::GetNetwork() {
  // The parent wins over the NetworkObject reference, which serves only a unit whose parent is not
  // a network. Null when neither gives one, so callers must test for it.
  if (auto* network = dynamic_cast<TZarnNetwork*>(GetParent())) return network;
  return dynamic_cast<TZarnNetwork*>(NetworkObject->GetObject());
}

std::string TZarnUnit::GetQualifiedAddress() {
  TZarnNetwork* network = GetNetwork();
  KEL_ASSERT(network, NoQualifiedAddress);
  return network->GetQualifiedAddress() + "/p/" + GetAddressDecimal();
}

std::string TZarnUnit::GetProjectRelativeAddress() {
  TZarnNetwork* network = GetNetwork();
  KEL_ASSERT(network, NoQualifiedAddress);
  // The same parts as GetQualifiedAddress in another order: for a network at N and a unit at 5
  // that one gives "N/p/5" and this one "p/N/5".
  return "p/" + network->GetQualifiedAddress() + "/" + GetAddressDecimal();
}

std::string StoredSerialNumber(const std::string& text) {
  // Texts with a dot, of four characters or fewer, or with a part that is no number come back
  // unchanged. Otherwise both parts pass through an integer and lose leading zeros: "12340056"
  // splits into "1234" and "0056" and becomes "1234.56". FormatUnitSerialNumber puts the lost
  // zeros back.
  if (!text.empty() && text.find('.') == std::string::npos && text.size() > 4) {
    int high = 0, low = 0;
    const size_t split = text.size() - 4;
    if (TryStrToInt(text.substr(0, split), high) && TryStrToInt(text.substr(split), low))
      return std::to_string(high) + "." + std::to_string(low);
  }
  return text;
}

void TZarnUnit::SetSerialNumber(const std::string& text) {
  SerialNumber->SetAsString(StoredSerialNumber(text));
}

bool TZarnUnit::IsSameUnitType(TZarnUnit* other) {
  if (GetUnitType() == other->GetUnitType()) return true;
  // Only the other unit is asked whether it insists on an exact match, so the answer can depend on
  // which of the two is the receiver. Without an installation or a catalog, equal type texts are
  // the only match.
  if (other->RequiresExactTypeMatch()) return false;
  TZarnInstallation* installation = InstallationOf(this);
  TQaldoUnitCatalog* catalog = installation ? installation->GetUnitCatalog() : nullptr;
  return catalog && catalog->IsSameUnitSpec(other->GetUnitType(), other->GetFirmwareVersion(),
                                            GetUnitType(), GetFirmwareVersion());
}

bool TZarnUnit::IsPhysicalUnitPresent() {
  TZarnNetwork* network = GetNetwork();
  // The same unit here means the same address and a matching type; serial numbers are not
  // compared.
  return network && network->PhysicalUnits->ContainsSameUnit(this);
}

bool TZarnUnit::IsDatabaseUnitPresent() {
  TZarnNetwork* network = GetNetwork();
  return network && network->Units->ContainsSameUnit(this);
}

void TZarnUnit::CreateDatabaseUnit() {
  TZarnNetwork* network = GetNetwork();
  KEL_ASSERT(network, "A unit without network cannot be added to the project database");
  KEL_ASSERT(UnitTypeFactory(), "The unit type factory has not been made");
  // The factory gets type and firmware up front because they decide the model class. The new unit
  // joins the network's database list before its fields are filled.
  TZarnUnit* unit = UnitTypeFactory()->CreateUnitIn(TCustomKeshObject::GetWorkSpace(),
                                                    GetUnitType(), GetFirmwareVersion());
  network->Units->Add(unit);
  unit->SetUnitType(GetUnitType());
  unit->SetUnitName(GetUnitName());
  unit->TagName->SetAsString(GetUnitName());
  // Written straight to the attribute: the text is already in its stored form and needs no
  // splitting by SetSerialNumber.
  unit->SerialNumber->SetAsString(GetSerialNumber());
  unit->SetUnitAddress(GetUnitAddress());
  unit->SetAddress(GetUnitAddress());
  unit->SetFirmwareVersion(GetFirmwareVersion());
  // A blank name would leave the unit without a tag, so the tag alone gets a placeholder; the unit
  // name stays blank.
  if (Trim(unit->GetTagName()).empty()) unit->TagName->SetAsString("NEWUNIT");
  unit->SaveWith({});
  network->Changed();
  // The applications follow the save, so the save above does not carry them, and the application
  // hooks run on a unit that already has its type, name and address.
  unit->SetApplication(GetApplication());
  unit->SetApplication2(GetApplication2());
}

void TZarnUnit::CopyAssignmentsToPhysicalUnit() {
  TZarnNetwork* network = GetNetwork();
  // Found by address alone, without a look at the type; TransferDatabaseToNetwork tests for a unit
  // of matching type before it calls this.
  TZarnUnit* physical = network ? network->PhysicalUnits->FindByAddress(GetAddress()) : nullptr;
  if (!physical) return;
  // Cleared first so that the slots are replaced and not appended to. The collection does not own
  // its groups, so clearing it frees none of them.
  physical->Groups->Clear();
  physical->Groups->AddItemsOf(Groups);
  physical->SetApplication(GetApplication());
  physical->SetApplication2(GetApplication2());
  physical->SetUnitName(GetUnitName());
}

namespace {

// Rethrowing is the way to reach the exception behind the pointer. The pointer must hold one, as
// rethrowing an empty one is undefined; something not derived from std::exception gives an empty
// text.
std::string MessageOfCause(const std::exception_ptr& cause) {
  try {
    std::rethrow_exception(cause);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {}
  return {};
}

// The units whose held address a standing THeldAddress confirmed. Compared by their pointer
// alone: a unit freed under one is never read through it.
std::vector<const TZarnUnit*>& ConfirmedUnits() {
  // One list for the whole program, made on first use. A unit stands in it once for each
  // THeldAddress alive for it, so it may appear several times.
  static std::vector<const TZarnUnit*> units;
  return units;
}

}  // namespace

// The base is built before the member, so the message is taken from the cause before the move
// empties the parameter.
EUnitAddressNotConfirmed::EUnitAddressNotConfirmed(std::exception_ptr cause)
    : Exception(Trim(MessageOfCause(cause)) + " " + HeldAddressNotRead), Cause(std::move(cause)) {}

// With a confirmation already standing, nothing is read and Moved stays false, even if the earlier
// object found the unit moved. When the read raises, the unit is not entered in the list, and no
// destructor will run to remove it.
THeldAddress::THeldAddress(TZarnUnit* unit) : Unit(unit) {
  if (!Stands(unit)) {
    // Kept because the load below overwrites the model's address; comparing the two afterwards is
    // what tells a move.
    const int32_t before = unit->GetAddress();
    try {
      unit->LoadWith({"DatabaseAddress"});
    } catch (const EQaldoObjectGone&) {
      // Passed on ahead of the next clause, so that a deleted unit reaches the caller under its
      // own exception type and not as EUnitAddressNotConfirmed.
      throw;
    } catch (const EQaldoCommandError&) {
      // A refusal or a silence: the gateway answered nothing of the address. A lost link passes
      // on as it came.
      throw EUnitAddressNotConfirmed(std::current_exception());
    }
    WasMoved = unit->GetAddress() != before;
  }
  // Reached only with a confirmed address. It adds an entry also when one stands already, so that
  // each object removes exactly one and the confirmation lasts until the last of them is gone.
  ConfirmedUnits().push_back(unit);
}

THeldAddress::~THeldAddress() {
  std::vector<const TZarnUnit*>& units = ConfirmedUnits();
  // Takes out the latest entry only. A reverse iterator's base lies one past its element, hence
  // the step: with A, B, A in the list and A as the unit, the third entry goes and the first still
  // stands.
  if (auto found = std::find(units.rbegin(), units.rend(), Unit); found != units.rend())
    units.erase(std::next(found).base());
}

bool THeldAddress::Stands(const TZarnUnit* unit) {
  const std::vector<const TZarnUnit*>& units = ConfirmedUnits();
  return std::find(units.begin(), units.end(), unit) != units.end();
}

TZarnUnit* THeldAddress::BusUnit() const {
  TZarnNetwork* network = Unit->GetNetwork();
  TZarnUnit* bus = network ? network->PhysicalUnits->FindByAddress(Unit->GetAddress()) : nullptr;
  // The bus unit is the receiver, so it is the database unit's demand for an exact type match that
  // counts.
  return bus && bus->IsSameUnitType(Unit) ? bus : nullptr;
}

void TZarnUnit::TransferDatabaseToNetwork() {
  LoadWith({"TransferDatabaseToNEtwork"});
  // Runs only once the request has returned without raising, so the model's bus unit does not show
  // assignments whose transfer failed.
  if (IsPhysicalUnitPresent()) CopyAssignmentsToPhysicalUnit();
}

void TZarnUnit::TransferNetworkToDatabase() { LoadWith({"TransferNetworkToDatabase"}); }

bool TZarnUnit::CloneUnit() {
  LoadWith({"CloneUnit"});
  // The project is saved whether or not a clone came of the request; the answer rests on CloneOid
  // alone.
  SaveProjectOfNetwork(GetNetwork());
  return !CloneOid.empty();
}

void TZarnUnit::ReaddressInDatabase(int32_t address) {
  // Made while the old address is still in place; the new one is set only inside the save. Setting
  // it also moves UnitAddress through AddressChanged.
  TQaldoObjectChange change(this, "Address");
  change.Save({"DBReaddress"}, [&] { SetAddress(address); });
}

bool TZarnUnit::TakeBackClone(const std::string& savedProject) {
  // Copied out first because the members are emptied before the gateway is asked: even when that
  // call raises, the unit no longer holds a clone that could be taken back twice.
  const THeldObject clone = CloneMade;
  CloneOid.clear();
  CloneAddress = 255;
  CloneMade = {};
  return TakeBackNowOrHold(GetCommunicator(), clone, savedProject,
                           "the copy of unit \"" + GetTagName() + "\" (gateway object !" +
                               clone.Oid + ")");
}

void TZarnUnit::ReportProgress(int position, const std::string& text) {
  if (OnProgress) OnProgress(position, text);
}

bool TZarnUnit::NeedsStateRefresh() {
  // A tick of 0 counts as never read. The unsigned subtraction stays right when the clock wraps:
  // read at 4294967000 and asked at 704, the age is 296 + 704 = 1000 and the state is still fresh.
  return !StateRead || StateReadTick == 0 ||
         static_cast<uint32_t>(plat::GetTickCount() - StateReadTick) > StateRefreshInterval;
}

bool TZarnUnit::HasAddressConflict() {
  TZarnNetwork* network = GetNetwork();
  return network && network->AddressConflicts.count(GetAddressDecimal()) > 0;
}

bool TZarnUnit::IsBridgeOrGateway() { return TQaldoUnitCatalog::IsBridgeUnitType(GetUnitType()); }

bool TZarnUnit::IsComputerInterface() {
  return TQaldoUnitCatalog::IsComputerInterfaceUnitType(GetUnitType());
}

bool TZarnUnit::CanMakeNetwork() { return TQaldoUnitCatalog::CanMakeNetwork(GetUnitType()); }

bool TZarnUnit::SupportsIdentify() {
  const std::string type = GetUnitType();
  // A fragment rules the type out wherever it stands in the text, with case counting.
  for (const char* fragment : UnitCodes::NoIdentifyFragments)
    if (type.find(fragment) != std::string::npos) return false;
  return true;
}

bool TZarnUnit::UsesGroup(TZarnGroup* group) {
  // The slots hold numbers: a group or application that stands at none is in no slot.
  const std::optional<int32_t> application = NumberHeld(GetApplication());
  const std::optional<int32_t> number = NumberHeld(group);
  // A group number means something only within its application, so the group's application must
  // stand at the unit's application number before the slots are searched. Group 5 of application
  // 20 is not used by a unit on application 30, even with a 5 in its slots. The second application
  // plays no part here.
  if (!application || !number || !HeldAtNumber(group->GetApplication(), *application)) return false;
  return Groups->ContainsNumber(*number);
}

void TZarnUnit::SetAttributeByName(const std::string& name, const std::string& text) {
  TAttributeManager* attributes = Attributes();
  // Names are compared without regard to case, and the loop goes on after a hit, so every
  // attribute of that name takes the text. A name that fits none is passed over silently.
  // Parameters read from the gateway arrive here through ReceiveParameter.
  for (int i = 0; i < attributes->GetCount(); ++i)
    if (TKelAttribute* attribute = attributes->GetAttribute(i);
        SameText(attribute->GetName(), name))
      attribute->SetAsString(text);
}

std::string TZarnUnit::GetApplicationName() {
  TZarnApplication* application = GetApplication();
  return application ? application->GetTagName() : std::string();
}

std::string TZarnUnit::GetApplication2Name() {
  TZarnApplication* application = GetApplication2();
  if (!application) return {};
  // An application standing for "unused" shows a fixed text instead of its tag; GetApplicationName
  // makes no such distinction.
  if (IsUnusedObject(application)) return UnusedText;
  return application->GetTagName();
}

void TZarnUnit::CatalogNumberChanged() {
  if (TZarnNetwork* network = GetNetwork()) network->UnitsChanged = true;
}

bool TZarnUnit::HeldAddress(int32_t& address) {
  int number = 0;
  // The pointer is tested because the change hooks can ask before the attributes stand. A blank or
  // non-numeric text answers false and leaves the caller's variable untouched.
  if (!Address || !TryStrToInt(Trim(Address->GetAsString()), number)) return false;
  address = number;
  return true;
}

int32_t TZarnUnit::GetUnitAddress() {
  int32_t address = 0;
  // The address attribute decides whenever it holds a number; UnitAddress speaks only for a unit
  // whose address is still blank.
  return HeldAddress(address) ? address : UnitAddress->GetValue();
}

void TZarnUnit::SetUnitAddress(int32_t address) { SetAddress(address); }

void TZarnUnit::AddressChanged() {
  // A unit not yet given an address has no number to carry.
  int32_t address = 0;
  if (!UnitAddress || !HeldAddress(address)) return;
  // The comparison ends the circle: writing UnitAddress fires its own hook, which comes back here,
  // finds both numbers equal and stops. With the address at 5, a 7 written into UnitAddress alone
  // is set back to 5.
  if (UnitAddress->GetValue() != address) UnitAddress->SetValue(address);
}

// --- TKeshUnitBuilder

TKeshUnitBuilder::TKeshUnitBuilder(IKeshObject* context) : Context(context) {
  KEL_ASSERT(context, "Must Supply a context for the builder");
}

TKeshObject* TKeshUnitBuilder::Build() {
  // The builder works only on a load placeholder, since type and firmware must be known before an
  // object of the right class can be made.
  auto* cached = dynamic_cast<TKeshCachedObject*>(Context->GetInstance());
  KEL_ASSERT(cached, "Can only construct units from cached objects");
  // The placeholder keeps its texts by the names they were read under: the upper-case names
  // of the original files, or the attribute names the object XML writer uses.
  auto text = [cached](const std::string& upper, const std::string& name) {
    try {
      return cached->GetAttributeText(upper);
    } catch (const Exception&) {
      try {
        return cached->GetAttributeText(name);
      } catch (const Exception&) {}
      // The inner handler is finished by now, so this passes on the first failure, the one for the
      // upper-case name, and not the second.
      throw;
    }
  };
  const std::string type = text("UNITTYPE", "UnitType");
  const std::string firmware = text("FIRMWAREVERSION", "FirmwareVersion");
  KEL_ASSERT(UnitTypeFactory(), "The unit type factory has not been made");
  return UnitTypeFactory()->CreateUnitIn(cached->GetWorkSpace(), type, firmware);
}

// --- TZarnUnitManager

TZarnUnitManager::TZarnUnitManager(TCollectionManager* manager, std::string name)
    : TKelCollection(manager, std::move(name)) {}

TZarnUnit* TZarnUnitManager::CreateUnit() { return AddNewInOwnerWorkSpace<TZarnUnit>(this); }

TKeshObjectBuilder* TZarnUnitManager::GetBuilder(IKeshObject* source) {
  return New<TKeshUnitBuilder>(source);
}

TZarnUnit* TZarnUnitManager::UnitAt(int index) { return UnitIn(this, index); }

void TZarnUnitManager::ReplaceAt(int index, TZarnUnit* unit) { SetItem(index, unit); }

int TZarnUnitManager::IndexOfAddress(int32_t address) {
  return IndexOfItem<TZarnUnit>(
      this, [address](TZarnUnit* unit) { return unit->GetAddress() == address; });
}

TZarnUnit* TZarnUnitManager::FindByAddress(int32_t address) {
  return FindByAddressExcept<TZarnUnit>(this, address);
}

int32_t TZarnUnitManager::FirstFreeAddress() {
  // Addresses 0 and 1 are never given out.
  return ::FirstFreeAddress<TZarnUnit>(this, 2, MaxUnitAddress);
}

bool TZarnUnitManager::ContainsSameUnit(TZarnUnit* unit) {
  return FirstItem<TZarnUnit>(this, [unit](TZarnUnit* item) {
           // The listed item is the receiver, so the unit passed in decides whether only an exact
           // type match will do.
           return item->GetAddress() == unit->GetAddress() && item->IsSameUnitType(unit);
         }) != nullptr;
}

bool TZarnUnitManager::IsDuplicate(TZarnUnit* unit, bool useModelTest) {
  if (HasNoSerial(unit)) return false;
  // Compared in display form, so "3003.4" and "3003.0004" count as equal. Addresses are not looked
  // at, and the unit itself is not left out: one that is already in this list is found as its own
  // duplicate.
  const std::string serial = FormatUnitSerialNumber(unit);
  for (int i = 0; i < GetCount(); ++i) {
    TZarnUnit* item = UnitAt(i);
    if (!item || FormatUnitSerialNumber(item) != serial) continue;
    // The model test only widens the match; a model class may accept there what the type
    // comparison refuses.
    if (item->IsSameUnitType(unit) || (useModelTest && item->IsSameModelAs(unit))) return true;
  }
  return false;
}

TZarnUnit* TZarnUnitManager::FindBySerial(const std::string& text) {
  // Every unit without a serial shows one of these; none of them names a unit.
  if (Trim(text).empty() || text == "0000 0000 0000" || text == "N/A" || text == "No serial #")
    return nullptr;
  // The text must be in display form: "0000 3003 0004" finds the unit whose stored serial is
  // "3003.4", while the stored text itself finds nothing.
  return FirstItem<TZarnUnit>(this, [&](TZarnUnit* unit) {
    return !HasNoSerial(unit) && FormatUnitSerialNumber(unit) == text;
  });
}

bool TZarnUnitManager::RebuildUnitAt(int index, bool plainOnly) {
  TZarnUnit* unit = UnitAt(index);
  if (!unit || (plainOnly && unit->ClassType() != TZarnUnit::StaticClass())) return false;
  KEL_ASSERT(UnitTypeFactory(), "The unit type factory has not been made");
  // Fetched now because the old unit is freed by ReplaceAt, and the workspace is still needed
  // after that.
  TKeshWorkSpace* workSpace = unit->TCustomKeshObject::GetWorkSpace();
  // Owned here until the swap, so that leaving early, when the factory offers nothing beyond the
  // base class, or a failure while copying frees the new unit and keeps the old one in place.
  TOwned<TZarnUnit> made(
      UnitTypeFactory()->CreateUnitIn(workSpace, unit->GetUnitType(), unit->GetFirmwareVersion()));
  if (made->ClassType() == TZarnUnit::StaticClass()) return false;
  made->AssignFrom(unit);
  // The slots are references and are not streamed: they move over one by one.
  made->Groups->AddItemsOf(unit->Groups);
  made->Levels->AddItemsOf(unit->Levels);
  // Ownership passes to the collection with the next call. From then on the old unit is gone and
  // its pointer must not be used.
  TZarnUnit* replacement = made.release();
  ReplaceAt(index, replacement);
  // The copy carries the old unit's OID, which the old unit held in the index until now.
  workSpace->ReindexObject(replacement);
  return true;
}

void TZarnUnitManager::BuildModelUnits() {
  if (!UnitTypeFactory()) return;
  // Each replacement keeps its index and the count, so the list can be walked while its items
  // change. Units that already have a model class are skipped.
  for (int i = 0; i < GetCount(); ++i) RebuildUnitAt(i, true);
}

// --- helpers on lists of units

std::string FormatUnitSerialNumber(TZarnUnit* unit) {
  const std::string serial = unit->GetSerialNumber();
  if (serial == NoSerialNumber) return "No serial #";
  std::string joined = serial;
  // The stored low part has lost its leading zeros and gets them back before the parts are joined:
  // "3003.4" becomes "30030004", then "000030030004", and shows as "0000 3003 0004". Joined
  // without them it would read "30034", another number.
  if (size_t dot = serial.find('.'); dot != std::string::npos && dot + 1 < serial.size())
    joined = serial.substr(0, dot) + PadLeft(serial.substr(dot + 1), 4);
  std::string digits;
  for (char ch : joined)
    if (ch != '.' && ch != ' ') digits += ch;
  digits = PadLeft(digits, 12);
  std::string shown = digits.substr(0, 4) + " " + digits.substr(4, 4) + " " + digits.substr(8, 4);
  return shown == "0000 0000 0000" ? "N/A" : shown;
}

namespace {

// A name holding the separator, a quote or a line break would shift the columns of its line
// or break it in two.
std::string CsvField(const std::string& text) {
  // Ordinary names pass unquoted. Otherwise the text is wrapped in quotes and each inner quote
  // doubled, so Hall, "A" is written as "Hall, ""A""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return quoted + "\"";
}

}  // namespace

void WriteUnitListCsv(TKeshObjectReferenceCollection* units, std::vector<std::string>& lines) {
  lines.push_back(
      "Unit, Part Name, Unit Type, Application, Area, Group 1, Group 2, Group 3, Group 4, Group 5, "
      "Group 6, Group 7, Group 8, Group 9, Group 10, Group 11, Group 12, Group 13, Group 14, "
      "Group 15, Group 16");
  for (int i = 0; i < units->GetCount(); ++i) {
    TZarnUnit* unit = UnitIn(units, i);
    if (!unit) continue;
    TZarnApplication* application = unit->GetApplication();
    TZarnGroup* area = unit->GetAreaGroup();
    std::string line = unit->GetAddressDecimal() + ", " + CsvField(unit->GetUnitName()) + "," +
                       CsvField(unit->GetUnitType()) + ", " +
                       CsvField(application ? application->GetTagName() : "") + "," +
                       CsvField(area ? area->GetTagName() : "") + ",";
    const int slots = unit->Groups->GetCount();
    int unused = 0;
    for (int k = 0; k < slots; ++k) {
      // Skipped slots are counted and written as "Unused" after the others, so each slot still
      // yields one field but a column does not tell the slot number: with slot 1 of 0 to 3
      // skipped, the row lists slots 0, 2 and 3 and then one "Unused".
      if (!unit->IsGroupSlotUsed(k)) {
        ++unused;
        continue;
      }
      TZarnGroup* group = unit->Groups->GroupAt(k);
      line += (IsUnusedObject(group) ? std::string("Unused") : CsvField(group->GetTagName())) + ",";
    }
    for (int k = 0; k < unused; ++k) line += "Unused,";
    lines.push_back(line);
  }
}

int CountNewlyFoundUnits(TKeshObjectReferenceCollection* units) {
  int count = 0;
  for (int i = 0; i < units->GetCount(); ++i)
    if (TZarnUnit* unit = UnitIn(units, i); unit && unit->NewlyFound) ++count;
  return count;
}

int MatchUnitInList(TKeshObjectReferenceCollection* units, TZarnUnit* unit) {
  // At one address equal serial texts are one unit, also when both say "no serial"; at
  // another address two units that both lack a serial are not the same unit for that.
  const bool serialKnown = !HasNoSerial(unit);
  const std::string serial = unit->GetSerialNumber();
  // The first item that decides ends the search, so list order matters: an equal serial at another
  // address gives 2 even if a later item stands at the unit's own address. Serials are compared as
  // stored, not in display form as IsDuplicate does.
  for (int i = 0; i < units->GetCount(); ++i) {
    TZarnUnit* item = UnitIn(units, i);
    if (!item || item->GetUnitType() != unit->GetUnitType()) continue;
    const bool sameSerial = item->GetSerialNumber() == serial;
    if (item->GetAddress() == unit->GetAddress()) return sameSerial ? 0 : 3;
    if (serialKnown && sameSerial) return 2;
  }
  return 1;
}

// --- enumerations

TZarnRampRate ToZarnRampRate(int32_t value) {
  // The value is a position in the enumeration and not a number of seconds: 4 gives rr20Seconds.
  // Negative values end at the longest rate, just as those above 15 do, apart from 255.
  if (value >= 0 && value <= 15) return static_cast<TZarnRampRate>(value);
  if (value == 255) return rr4Seconds;
  return rr1020Seconds;
}

TZarnMSecSetting ToZarnMSecSetting(int32_t value) {
  // The value counts steps of 16 milliseconds, so 10 stands for 160. Unlike a ramp rate, a value
  // out of range is not replaced by another but raises.
  if (value < 0 || value > 63) throw Exception("Invalid ZarnMSecSetting value");
  return static_cast<TZarnMSecSetting>(value);
}

void RegisterZarnEnumerations() {
  // Built by the same formula as MSecIdentifiers, so that display text and identifier agree at
  // each position.
  std::vector<std::string> msecs;
  for (int n = 0; n < 64; ++n) msecs.push_back(std::to_string(16 * n) + " msecs");
  SetEnumDisplayTexts(&TZarnMSecSettingInfo, msecs);
  SetEnumDisplayTexts(&TZarnRampRateInfo,
                      {"Instant", "4 secs", "8 secs", "12 secs", "20 secs", "30 secs", "40 secs",
                       "60 secs", "90 secs", "120 secs", "180 secs", "300 secs", "420 secs",
                       "600 secs", "900 secs", "1020 secs"});
  SetEnumDisplayTexts(&TZarnIRBankInfo, {"Bank AB", "Bank CD", "Bank EF", "Bank GH"});
}

// The display texts are set here and not when the type infos are made, so this has to run before
// anything shows these values by their texts.
void InitialiseZarnModelUnit() { RegisterZarnEnumerations(); }

void FinaliseZarnModelUnit() {}
