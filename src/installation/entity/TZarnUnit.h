// The base of every bus unit model, the unit collection of a network with the builder that
// makes each unit of its registered model class while XML is loaded, the small objects units
// own, the bus timing enumerations and helpers on lists of units.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TqdCommandProcessor.h"
#include "qaldo/commands/TqdcPP.h"

class TLevelManager;
class TZarnApplication;
class TZarnGroup;
class TZarnGroupManager;
class TZarnNetwork;
class TZarnUnit;

// The serial number of a unit that has none (all 32 bits set).
inline constexpr const char* NoSerialNumber = "1048575.4095";

class TZarnOutput : public TQaldoObject {
  KEL_CLASS(TZarnOutput, TQaldoObject)
 public:
  using inherited::inherited;

 protected:
  void Initialise() override;
};

class TZarnOutputManager : public TKelCollection {
  KEL_CLASS(TZarnOutputManager, TKelCollection)
 public:
  using TKelCollection::TKelCollection;
  TZarnOutput* CreateOutput() { return AddNewInOwnerWorkSpace<TZarnOutput>(this); }
  TKeshObject* AddNew() override { return CreateOutput(); }
};

class TZarnProgrammingBlock : public TQaldoObject {
  KEL_CLASS(TZarnProgrammingBlock, TQaldoObject)
 public:
  using inherited::inherited;

 protected:
  void Initialise() override;
};

class TZarnProgrammingBlockManager : public TKelCollection {
  KEL_CLASS(TZarnProgrammingBlockManager, TKelCollection)
 public:
  using TKelCollection::TKelCollection;
  TZarnProgrammingBlock* CreateBlock() {
    return AddNewInOwnerWorkSpace<TZarnProgrammingBlock>(this);
  }
  TKeshObject* AddNew() override { return CreateBlock(); }
};

// The holder of a unit's programming parameters.
class TPPDummy : public TZarnNonPersistantObject {
  KEL_CLASS(TPPDummy, TZarnNonPersistantObject)
 public:
  using inherited::inherited;

 protected:
  void Initialise() override;
};

// The data of the parameter-retrieval event: name=value lines.
class TRetrieveParametersData : public TObject {
  KEL_CLASS(TRetrieveParametersData, TObject)
 public:
  std::vector<std::string> Lines;
  // The text after the first "=" of the first line named so; empty when none.
  std::string GetValue(const std::string& name) const;
};

// A unit takes the parameters a pp get reads into its attributes of the same names.
class TZarnUnit : public TQaldoObject, public IQaldoParameterReceiver {
  KEL_CLASS(TZarnUnit, TQaldoObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* ApplicationObject = nullptr;
  TObjectReferenceAttribute* Application2Object = nullptr;
  TObjectReferenceAttribute* NetworkObject = nullptr;
  TQaldoAttribute* FirmwareVersion = nullptr;
  TQaldoAttribute* Version2 = nullptr;
  TZarnGroupManager* Groups = nullptr;  // group slots; not owning
  TLevelManager* Levels = nullptr;      // not owning
  // Every family is a "Unit" on the gateway, whatever its model class.
  std::string GetGatewayKind() override { return "Unit"; }
  bool InTheGatewaysDatabase() override { return !Physical; }
  TZarnOutputManager* Outputs = nullptr;
  TZarnProgrammingBlockManager* ProgramBlocks = nullptr;
  TObjectAttribute* PP = nullptr;  // a TPPDummy
  TStringQaldoAttribute* CatalogNumber = nullptr;
  TQaldoAttribute* Project = nullptr;
  TStringQaldoAttribute* SerialNumber = nullptr;
  TQaldoAttribute* State = nullptr;
  TIntegerQaldoAttribute* UnitAddress = nullptr;
  TQaldoAttribute* UnitName = nullptr;
  TQaldoAttribute* UnitType = nullptr;
  TBooleanAttribute* Burden = nullptr;
  TBooleanAttribute* ClockGenEnable = nullptr;
  // Owned, with its TRetrieveParametersData.
  TBroadcastEvent* ParameterRetrievalEvent = nullptr;

  // Working state filled by scans, dialogs and the unit agent; never streamed.
  bool Physical = false;
  bool NewlyFound = false;
  int32_t NewAddress = 0;
  std::string LiveSessionName;
  std::string DatabaseSessionName;
  // The live session under which a save of the unit's programming stood (the unit's own, or
  // the database copy's of what the unit holds): only its end brings the database copy up to
  // the unit. Any other end leaves the copy as it is, so a road stopped before its save never
  // writes the bus's old values over the copy the installer meant to send.
  std::string LiveSessionSaved;
  // The programming parameters as the unit's session of the kind read them (live, database),
  // kept while the session is the unit's: a write that must start a session afresh finds the
  // unit still holding them first. FoundSince holds what such a write found instead.
  struct TParametersRead {
    std::map<std::string, std::string> AsRead;
    std::map<std::string, std::string> FoundSince;
  };
  TParametersRead LiveParametersRead;
  TParametersRead DatabaseParametersRead;
  TParametersRead& ParametersRead(bool database) {
    return database ? DatabaseParametersRead : LiveParametersRead;
  }
  bool StateRead = false;
  uint32_t StateReadTick = 0;
  bool BurdenAsRead = false;
  std::string CloneOid;
  int32_t CloneAddress = 0;
  // The clone as the gateway holds it after the writes of CloneUnit that stood: what a
  // take-back of it must find under CloneOid.
  THeldObject CloneMade;
  // Why the last clone was refused, in the gateway's words, and what became of a clone it made;
  // empty where it stood or none could be made.
  std::vector<std::string> CloneRefusal;
  // Set by the unit dialog: reads end their session at once.
  bool ReadOnly = false;
  // The unit's applications and groups were read once and are not read again.
  bool ApplicationsRead = false;
  bool GroupsRead = false;
  // What the last read of the applications, and of the groups, refused by name (and told);
  // empty when it went through. What only shows the unit reads both again and tells only a
  // refusal of a read whose last one went through: a read the installer starts tells its own.
  std::vector<std::string> ApplicationsRefused;
  std::vector<std::string> GroupsRefused;
  // The cached group assignments stay as they are; the levels were read once.
  bool GroupsPinned = false;
  bool LevelsRead = false;
  // A unit dialog is saving the unit.
  bool Saving = false;
  // The last state read found no unit at the address.
  bool NotFound = false;
  // The model's agent can send only the changed parameters, so a save may offer that choice
  // (request "ChangesOnly"); a model class sets it when it is made.
  bool OffersChangesOnly = false;
  // The unit's stored checksum equals that of its database copy; its last computed checksum.
  bool ParametersMatch = false;
  int32_t ChecksumValue = 0;
  // The unit whose parameters "AlignUnit" copies into this unit's database copy; not owned.
  TZarnUnit* AlignmentSource = nullptr;
  // The network voltage last read from the unit.
  double Voltage = 0;
  std::function<void(int Position, const std::string& Text)> OnProgress;

  TZarnApplication* GetApplication();
  void SetApplication(TZarnApplication* application);
  TZarnApplication* GetApplication2();
  void SetApplication2(TZarnApplication* application);
  std::string GetFirmwareVersion() { return FirmwareVersion->GetAsString(); }
  void SetFirmwareVersion(const std::string& text) { FirmwareVersion->SetAsString(text); }
  void SetVersion2(const std::string& text) { Version2->SetAsString(text); }
  bool GetBurden() { return Burden->GetValue(); }
  void SetBurden(bool value) { Burden->SetValue(value); }
  bool GetClockGenEnable() { return ClockGenEnable->GetValue(); }
  void SetClockGenEnable(bool value) { ClockGenEnable->SetValue(value); }
  std::string GetProjectName() { return Project->GetAsString(); }
  void SetProjectName(const std::string& text) { Project->SetAsString(text); }
  std::string GetSerialNumber() { return SerialNumber->GetAsString(); }
  // A text without a dot is split into a high part and its last four digits.
  void SetSerialNumber(const std::string& text);
  void SetState(const std::string& text) { State->SetAsString(text); }
  // The unit has one address: the number of its address attribute, which the network's units
  // are found by and the gateway's database holds. UnitAddress carries it for the files and the
  // lists; a unit not yet given an address has that alone.
  int32_t GetUnitAddress();
  // Moves the unit's one address.
  void SetUnitAddress(int32_t address);
  // The number the address attribute holds; false for a unit not yet given an address.
  bool HeldAddress(int32_t& address);
  std::string GetUnitName() { return UnitName->GetAsString(); }
  void SetUnitName(const std::string& text) { UnitName->SetAsString(text); }
  std::string GetUnitType() { return UnitType->GetAsString(); }
  void SetUnitType(const std::string& text) { UnitType->SetAsString(text); }
  void SetNewAddress(int32_t address) { NewAddress = address; }
  void SetPhysical(bool value) { Physical = value; }
  void SetNewlyFound(bool value) { NewlyFound = value; }
  TZarnNetwork* GetNetwork();

  std::string GetQualifiedAddress() override;
  std::string GetProjectRelativeAddress();
  bool IsSameUnitType(TZarnUnit* other);
  bool IsPhysicalUnitPresent();
  bool IsDatabaseUnitPresent();
  // A unit found on the live network, added to the project database.
  void CreateDatabaseUnit();
  void CopyAssignmentsToPhysicalUnit();
  void TransferDatabaseToNetwork();
  void TransferNetworkToDatabase();
  bool CloneUnit();
  // Moves the database unit to the address on the gateway (DBReaddress). Where the gateway
  // refused the write, or the connection dropped or the gateway fell silent before it
  // answered, the unit stands where the gateway holds it (read back at once, or once the
  // gateway answers again) and the failure passes on. A write that stood keeps the new
  // address, also where the project's save after it failed (EQaldoUnitSavedThenFailed).
  void ReaddressInDatabase(int32_t address);
  // Takes the clone CloneUnit made off the gateway: at once, or, where the connection is gone,
  // once it stands again (true), told in the installer's words should it stay. A refusal passes
  // on. The unit holds no clone after it.
  bool TakeBackClone(const std::string& savedProject);
  void ReportProgress(int position, const std::string& text);
  bool BurdenChanged() { return GetBurden() != BurdenAsRead; }
  bool NeedsStateRefresh();
  bool HasNetworkSession() { return !LiveSessionName.empty(); }
  bool HasDatabaseSession() { return !DatabaseSessionName.empty(); }
  bool HasAddressConflict();
  bool IsBridgeOrGateway();
  bool IsComputerInterface();
  bool CanMakeNetwork();
  bool SupportsIdentify();

  // The model classes override these.
  virtual std::string GetFirmwareVersionCaption() { return "Firmware Version"; }
  virtual std::string GetVersion2Caption() { return {}; }
  virtual void ApplicationChanged() {}
  virtual void Application2Changed() {}
  virtual bool IsWirelessInputUnit() { return false; }
  virtual bool HasSecondFirmware() { return false; }
  virtual bool RequiresExactTypeMatch() { return false; }
  virtual TZarnGroup* GetAreaGroup() { return nullptr; }
  virtual bool IsGroupSlotUsed(int slot) { return true; }
  virtual std::string DescribeGroupUse(TZarnGroup* group) { return {}; }
  virtual bool UsesGroup(TZarnGroup* group);
  virtual bool IsSameModelAs(TZarnUnit* unit) { return IsSameUnitType(unit); }
  virtual void SetAttributeByName(const std::string& name, const std::string& text);
  virtual std::string GetApplicationName();
  virtual std::string GetApplication2Name();
  // The change hook of CatalogNumber: the network's units changed.
  void CatalogNumberChanged();
  // The change hook of the address: the unit address follows it.
  void AddressChanged();
  // IQaldoParameterReceiver: SetAttributeByName.
  void ReceiveParameter(const std::string& name, const std::string& value) override {
    SetAttributeByName(name, value);
  }

 protected:
  void Initialise() override;
  void Finalise() override;
};

// A builder that makes the unit of one load placeholder through the unit-type factory.
class TKeshUnitBuilder : public TKeshObjectBuilder {
  KEL_CLASS(TKeshUnitBuilder, TKeshObjectBuilder)
 public:
  // Asserts that there is a context.
  explicit TKeshUnitBuilder(IKeshObject* context);
  TKeshObject* Build() override;

 private:
  IKeshObject* Context;
};

// The units of a network (database or physical); owns them, of any model class.
class TZarnUnitManager : public TKelCollection {
  KEL_CLASS(TZarnUnitManager, TKelCollection)
 public:
  explicit TZarnUnitManager(TCollectionManager* manager = nullptr, std::string name = "Units");
  static constexpr int32_t MaxUnitAddress = 255;

  // A plain TZarnUnit.
  TZarnUnit* CreateUnit();
  TKeshObject* AddNew() override { return CreateUnit(); }
  TKeshObject* AddNewForElement(const std::string& elementName) override { return nullptr; }
  TKeshObjectBuilder* GetBuilder(IKeshObject* source) override;
  TZarnUnit* UnitAt(int index);
  // The unit takes the place of the item at the index, which is freed.
  void ReplaceAt(int index, TZarnUnit* unit);
  TZarnUnit* FindByAddress(int32_t address);
  int IndexOfAddress(int32_t address);
  // From 2 up; -1 when every address is taken.
  int32_t FirstFreeAddress();
  bool ContainsSameUnit(TZarnUnit* unit);
  bool IsDuplicate(TZarnUnit* unit, bool useModelTest);
  TZarnUnit* FindBySerial(const std::string& text);
  // Every item that is a plain TZarnUnit becomes the object of its registered model class.
  void BuildModelUnits();
  // The factory's object for the unit, taking over the unit's content at its index; false
  // when the factory has no class beyond the base for it.
  bool RebuildUnitAt(int index, bool plainOnly);
};

// Display form "0012 0034 0000"; "No serial #" and "N/A" for units without one.
std::string FormatUnitSerialNumber(TZarnUnit* unit);
// A serial number as a unit stores it (TZarnUnit::SetSerialNumber): a text without a dot is
// split into a high part and its last four digits, so "30030004" is "3003.4".
std::string StoredSerialNumber(const std::string& text);
void WriteUnitListCsv(TKeshObjectReferenceCollection* units, std::vector<std::string>& lines);
int CountNewlyFoundUnits(TKeshObjectReferenceCollection* units);
// 0 same type, address and serial; 3 same type and address, other serial; 2 same type and
// serial at another address; 1 no decision. A unit without a serial never matches by serial
// at another address.
int MatchUnitInList(TKeshObjectReferenceCollection* units, TZarnUnit* unit);
inline bool BridgeUnitDataSupported() { return true; }

// Bus timing values.
enum TZarnMSecSetting : uint8_t { dt0MSecs = 0, dt1008MSecs = 63 };
enum TZarnRampRate : uint8_t {
  rrNone,
  rr4Seconds,
  rr8Seconds,
  rr12Seconds,
  rr20Seconds,
  rr30Seconds,
  rr40Seconds,
  rr60Seconds,
  rr90Seconds,
  rr120Seconds,
  rr180Seconds,
  rr300Seconds,
  rr420Seconds,
  rr600Seconds,
  rr900Seconds,
  rr1020Seconds
};
enum TZarnIRBank : uint8_t { ibBankAB, ibBankCD, ibBankEF, ibBankGH };
extern const TEnumTypeInfo TZarnMSecSettingInfo;
extern const TEnumTypeInfo TZarnRampRateInfo;
extern const TEnumTypeInfo TZarnIRBankInfo;

// Told of an action a read of its unit's held address stopped.
inline constexpr const char* HeldAddressNotRead =
    "The unit's address was not read from the gateway: nothing was changed.";

// The read of a database unit's address that an action needed was refused or left unanswered:
// the action acted on nothing. Cause: the read's own failure; the message is its message with
// HeldAddressNotRead.
class EUnitAddressNotConfirmed : public Exception {
  KEL_CLASS(EUnitAddressNotConfirmed, Exception)
 public:
  EUnitAddressNotConfirmed() = default;
  explicit EUnitAddressNotConfirmed(std::exception_ptr cause);
  std::exception_ptr Cause;
};

// The address the gateway holds a database unit at, read when this is made: another program
// may have moved the unit, and whatever acts on the unit's address while this stands (the bus
// unit picked for it, a transfer to that bus unit) acts on the confirmed one, which the model
// takes. A read that does not confirm it raises: refused or unanswered as
// EUnitAddressNotConfirmed, a unit another program deleted as EQaldoObjectGone (it leaves the
// model), a lost link as it came. Made while one stands for the unit, it reads nothing again:
// an action that acts on the address twice reads it once. A transfer to the bus makes one
// itself, so that nothing acts on an address the gateway did not confirm.
class THeldAddress {
 public:
  explicit THeldAddress(TZarnUnit* unit);
  ~THeldAddress();
  THeldAddress(const THeldAddress&) = delete;
  THeldAddress& operator=(const THeldAddress&) = delete;
  // The read found the unit at another address than the model held.
  bool Moved() const { return WasMoved; }
  // The unit on the bus at the confirmed address, when it is of the database unit's type.
  TZarnUnit* BusUnit() const;
  static bool Stands(const TZarnUnit* unit);

 private:
  TZarnUnit* Unit;
  bool WasMoved = false;
};

// 0..15 unchanged, 255 rr4Seconds, anything else rr1020Seconds.
TZarnRampRate ToZarnRampRate(int32_t value);
inline int32_t ZarnRampRateToInt(TZarnRampRate rate) { return rate; }
// 0..63 unchanged; anything else raises "Invalid ZarnMSecSetting value".
TZarnMSecSetting ToZarnMSecSetting(int32_t value);
inline int32_t ZarnMSecSettingToInt(TZarnMSecSetting setting) { return setting; }
void RegisterZarnEnumerations();

// Module start of the unit base.
void InitialiseZarnModelUnit();
void FinaliseZarnModelUnit();
