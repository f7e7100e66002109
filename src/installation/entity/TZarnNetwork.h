// A network of a bus project: its units (those of the project database and those a scan found
// on the live network), its applications, how the server reaches it, its labelling languages,
// its programming locks and the power calculator's results.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TFloatAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoObject.h"

class TProject;
class TZarnApplication;
class TZarnApplicationManager;
class TZarnGroup;
class TZarnNetwork;
class TZarnUnit;
class TZarnUnitManager;
namespace zarn_agent {
class TRefusals;
}

// The interface state of a network that is open on the server; any other text the server
// answers means closed.
inline constexpr const char* InterfaceStateRunning = "running";
inline constexpr const char* InterfaceStateClosed = "closed";
// Shown while the network is being opened or closed.
inline constexpr const char* InterfaceStateOpening = "opening";
inline constexpr const char* InterfaceStateClosing = "closing";
// A network the server has not answered about yet: neither running nor closed.
inline constexpr const char* InterfaceStateUnknown = "unknown";

enum TNetworkInterfaceType : uint8_t {
  nitSerial = 0,
  nitNbx = 1,
  nitEtherlite = 2,
  nitSocket = 3,
  nitBridge = 4,
  nitBridgeWireless = 5,
  nitDorn = 6
};
extern const TEnumTypeInfo TNetworkInterfaceTypeInfo;

// A network reached through a bridge from another network.
inline bool IsBridged(TNetworkInterfaceType type) {
  return type == nitBridge || type == nitBridgeWireless;
}
// The server's text of each type ("Serial" ... "modem") and its caption ("Serial" ... "Dorn").
std::string NetworkInterfaceTypeText(TNetworkInterfaceType type);
std::string NetworkInterfaceTypeCaption(TNetworkInterfaceType type);

class TNetworkInterface;

class TNetworkInterfaceProperty : public TQaldoObject {
  KEL_CLASS(TNetworkInterfaceProperty, TQaldoObject)
 public:
  using inherited::inherited;
  TStringAttribute* Name = nullptr;
  TStringAttribute* Value = nullptr;

  std::string GetName() override { return Name->GetAsString(); }
  // Its name is the property's own: the gateway holds each as a Property.
  std::string GetGatewayKind() override { return "Property"; }
  void SetName(const std::string& text) { Name->SetAsString(text); }
  std::string GetValue() { return Value->GetAsString(); }
  void SetValue(const std::string& text) { Value->SetAsString(text); }
  TNetworkInterface* GetInterface();

 protected:
  void Initialise() override;
};

class TNetworkInterfacePropertyManager : public TKelCollection {
  KEL_CLASS(TNetworkInterfacePropertyManager, TKelCollection)
 public:
  using TKelCollection::TKelCollection;
  TNetworkInterfaceProperty* CreateProperty() {
    return AddNewInOwnerWorkSpace<TNetworkInterfaceProperty>(this);
  }
  TKeshObject* AddNew() override { return CreateProperty(); }
  TNetworkInterfaceProperty* PropertyAt(int index);
  // Exact name.
  TNetworkInterfaceProperty* FindByName(const std::string& name);
  // Empty when there is no such property.
  std::string GetValue(const std::string& name);
  // Makes the property when it is missing.
  void SetValue(const std::string& name, const std::string& value);
};

// How the server reaches a network.
class TNetworkInterface : public TQaldoObject {
  KEL_CLASS(TNetworkInterface, TQaldoObject)
 public:
  using inherited::inherited;
  TStringAttribute* InterfaceAddress = nullptr;
  TStringAttribute* InterfaceType = nullptr;
  TEnumeratedTypeAttribute* InterfaceTypeEnum = nullptr;
  TNetworkInterfacePropertyManager* Property = nullptr;

  TZarnNetwork* GetNetwork();
  // From the InterfaceType text, any case; "Bridge" is wireless when the network has a
  // wireless unit; unknown texts are serial.
  TNetworkInterfaceType GetInterfaceType();
  void SetInterfaceType(TNetworkInterfaceType type);
  std::string GetInterfaceTypeText() { return NetworkInterfaceTypeText(GetInterfaceType()); }
  std::string GetInterfaceTypeCaption() { return NetworkInterfaceTypeCaption(GetInterfaceType()); }
  std::string GetGatewayKind() override { return "Interface"; }

 protected:
  void Initialise() override;
};

class TCalculatorResults : public TZarnNonPersistantObject {
  KEL_CLASS(TCalculatorResults, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TStringAttribute* ResultString = nullptr;
  TIntegerAttribute* CurrentSupply = nullptr;
  TIntegerAttribute* CurrentConsumption = nullptr;
  TFloatAttribute* Impedance = nullptr;
  TIntegerAttribute* UnitsCalculated = nullptr;
  TIntegerAttribute* UnitsNotCalculated = nullptr;

 protected:
  void Initialise() override;
};

// One stored language entry of a network: ID 0 holds the default language's identifier as
// text, any other ID one language in use with its description.
class TNetworkLanguageType : public TQaldoObject {
  KEL_CLASS(TNetworkLanguageType, TQaldoObject)
 public:
  using inherited::inherited;
  TDatabaseNumberAttribute* ID = nullptr;
  TStringAttribute* TagValue = nullptr;

  int32_t GetID() { return ID->GetValue(); }
  void SetID(int32_t id) { ID->SetValue(id); }
  std::string GetTagValue() { return TagValue->GetAsString(); }
  void SetTagValue(const std::string& text) { TagValue->SetAsString(text); }
  TZarnNetwork* GetNetwork();
  std::string DoGetDisplayText() override { return GetTagValue(); }
  // Whether the item read from the gateway stands for a language of the network or for its
  // default: it carries the gateway's OID, and it names a language, or names the default where
  // its ID is 0. The folder's own OID read as an item, and an entry added but never given its
  // values, stand for none.
  bool StandsForALanguage();

 protected:
  void Initialise() override;
};

class TNetworkLanguageTypeCollection : public TKelCollection {
  KEL_CLASS(TNetworkLanguageTypeCollection, TKelCollection)
 public:
  explicit TNetworkLanguageTypeCollection(TCollectionManager* manager = nullptr,
                                          std::string name = "Languages");
  virtual TNetworkLanguageType* AddLanguage();
  TKeshObject* AddNew() override { return AddLanguage(); }
  TNetworkLanguageType* ItemAt(int index);
  TNetworkLanguageType* FindByID(int32_t id);

 protected:
  void Construct() override;
};

// What the network scan offers the network; the synchroniser's own module supplies it.
class IZarnNetworkSynchroniser {
 public:
  virtual bool Synchronise() = 0;
  virtual bool SynchroniseCancel() = 0;

 protected:
  ~IZarnNetworkSynchroniser() = default;
};

// A programming lock on the server whose name the model records.
struct TZarnNetworkLock {
  std::string Name;
  bool Held = false;
  int32_t UseCount = 0;
};

class TZarnNetwork : public TQaldoObject {
  KEL_CLASS(TZarnNetwork, TQaldoObject)
 public:
  using inherited::inherited;
  TDatabaseNumberAttribute* NetworkNumber = nullptr;
  TZarnUnitManager* Units = nullptr;
  TZarnUnitManager* PhysicalUnits = nullptr;
  TZarnApplicationManager* Applications = nullptr;
  // What units name that the project lacks, held by number: never streamed nor written.
  TZarnApplicationManager* MissingHeld = nullptr;
  TObjectAttribute* Interface = nullptr;          // a TNetworkInterface
  TObjectAttribute* Synchroniser = nullptr;       // the network scan, when its module made one
  TObjectAttribute* CalculatorResults = nullptr;  // a TCalculatorResults, not streamed
  TStringAttribute* Status = nullptr;
  TStringAttribute* NetFailMessage = nullptr;
  TStringAttribute* InterfaceState = nullptr;
  TNetworkLanguageTypeCollection* Languages = nullptr;
  TLanguageTypeReferenceCollection* LanguageTypes = nullptr;
  TObjectReferenceAttribute* LanguageTypeDefault = nullptr;

  // Decimal unit addresses the server flagged as in conflict; sorted, no duplicates.
  std::set<std::string> AddressConflicts;
  TZarnNetworkLock LiveLock;
  TZarnNetworkLock DatabaseLock;
  int32_t NewNetworkNumber = 0;
  std::function<void(const std::string& Text)> OnProgress;
  // Set whenever the units change.
  bool UnitsChanged = true;
  uint8_t TransientFlag = 0;

  int32_t GetNetworkNumber() { return NetworkNumber->GetValue(); }
  void SetNetworkNumber(int32_t number) { NetworkNumber->SetValue(number); }
  // Raises the refusal, by its name and text, of a number or an address the database gave the
  // network that no network can have.
  void CheckNumber();
  TProject* GetProject();
  std::string GetQualifiedAddress() override;
  std::string DoGetDisplayText() override { return GetTagName(); }

  std::string GetStatus() { return Status->GetAsString(); }
  void SetStatus(const std::string& text) { Status->SetAsString(text); }
  std::string GetNetFailMessage() { return NetFailMessage->GetAsString(); }
  void SetNetFailMessage(const std::string& text) { NetFailMessage->SetAsString(text); }
  std::string GetInterfaceState() { return InterfaceState->GetAsString(); }
  void SetInterfaceState(const std::string& text) { InterfaceState->SetAsString(text); }
  // What the server last answered about the network's run. InterfaceState holds nothing else:
  // a loss of the gateway is shown beside it, never written into it, and a network the server
  // never answered about is unknown, neither taken for running nor for closed. What decides on
  // the run asks these.
  bool Runs() { return GetInterfaceState() == InterfaceStateRunning; }
  bool RunUnknown() { return GetInterfaceState() == InterfaceStateUnknown; }
  // Running as far as the server said: its units are shown and it can be closed.
  bool MayRun() { return Runs() || RunUnknown(); }
  // Reads the status of a network the server never answered about, before a step decides on it.
  void ReadStatusIfUnknown();
  // The server took an open of the network: it runs there, whatever a read after it meets.
  void OpenTaken();
  // The server answered about the network's run: the state, taken into the model.
  void RunStateAnswered(const std::string& state);
  // The connection to the server came back: what it answered before the loss is no answer
  // about now (another program, or a restart, may have opened or closed the network), and the
  // run is unknown until it answers again.
  void ForgetRunState();
  // Whether the run is unknown because the connection came back and the server has not
  // answered about it since, where it had answered before the loss.
  bool RunForgotten() const { return Forgotten; }
  // A read of the network's status failed: true for the first such failure since the server
  // last answered about the run (or the run was forgotten), false after it. A failure that
  // lasts is the installer's to hear once, however many views meet it.
  bool FirstStatusFailure() { return !std::exchange(StatusFailureTold, true); }
  TNetworkInterface* GetInterface();
  TCalculatorResults* GetCalculatorResults();
  TLanguageType* GetDefaultLanguageType();
  void SetDefaultLanguageType(TLanguageType* type) { LanguageTypeDefault->SetObject(type); }

  // The application with the number, made (and saved) when missing.
  TZarnApplication* GetApplication(int32_t number);
  // What the reads that show units take: the application with the number. One the project
  // lacks is held by number (shown as "<n> (missing)", in no list of the project, never
  // written), so that showing a unit that names it makes nothing on the gateway.
  TZarnApplication* ApplicationOrHeld(int32_t number);
  // Group n of the application; held by number, as above, where the project lacks it.
  TZarnGroup* GroupOrHeld(TZarnApplication* application, int32_t number);
  // Group n of the application held by number, the unused group too.
  TZarnGroup* HeldGroup(TZarnApplication* application, int32_t number);
  TZarnApplication* GetLightingApplication();
  TZarnApplication* GetTriggerControlApplication();
  TZarnApplication* GetEnableControlApplication();
  TZarnApplication* GetUnusedApplication();
  TZarnApplication* FindApplicationByTagName(const std::string& text);
  TZarnApplication* FindOtherApplicationByTagName(const std::string& text,
                                                  TZarnApplication* application);
  // The application other than except that already carries the name (any case): in this
  // network, or under another number than the one given in another network of the project.
  // An application may take a name only when none does.
  TZarnApplication* ApplicationHoldingName(const std::string& name, int32_t number,
                                           TZarnApplication* except);
  // Applications 56, 224, 202, 203, 136 and 255, group 255 in every application, the old
  // lighting name replaced where no other application holds the standard one, then the project
  // saved: each only where it is missing, so a network that has them all is left as it is.
  void CreateStandardApplications();
  void ImportApplications(TZarnNetwork* otherNetwork);
  // Writes the project name into every unit on the live network; the number that succeeded.
  // Each unit goes as an object of the run over several objects under way (DoEachObject),
  // which then tells at its end what stood after a unit's save and what a lost connection
  // left; a unit's own refusal is asked about and listed here.
  int UpdateUnitProjectNames();
  // Every database unit as the object of its registered model class.
  void RebuildUnitModels();
  bool HasWirelessUnit();
  int UnitGroupColumnCount() { return HasWirelessUnit() ? 18 : 12; }
  // Opens the network on the gateway and reads its status (an open the gateway took stands
  // whatever the read after it meets).
  void OpenOnGateway();
  // Opens the networks a bridged network is reached through, upstream first, each as
  // OpenOnGateway does.
  void OpenUpstreamNetwork();
  bool Synchronise();
  bool SynchroniseCancel();
  // LanguageTypes and LanguageTypeDefault rebuilt from the stored entries of Languages, with
  // the user's preferred languages added; the languages that stay keep their places.
  void LoadLanguageTypes();
  // The languages and the default are those of the entries: whatever road brings an entry
  // into Languages, takes one out or changes its values (a save, a read-back, the question on
  // a half entry, another program's delete met as gone) derives them again, at once, unless a
  // choice of the installer's is being written. While one stands (from the choice to the end
  // of its save), LanguageTypes and the default hold the choice, and they are derived once at
  // its end, from what the entries are then; a choice a failure ends is derived always.
  class TLanguageChoice {
   public:
    explicit TLanguageChoice(TZarnNetwork* network);
    ~TLanguageChoice();
    TLanguageChoice(const TLanguageChoice&) = delete;
    TLanguageChoice& operator=(const TLanguageChoice&) = delete;

   private:
    TZarnNetwork* Network;
    // The failures unwinding when the choice began: one more at its end is a choice that failed.
    int Unwinding;
  };
  // LanguageTypes and the default written back as entries: stale ones deleted on the server,
  // missing ones created there. A save that failed leaves the model as the gateway holds it: an
  // entry the gateway did not take is out of Languages, and LanguageTypes and the default are
  // rebuilt from the entries, before the failure passes on. defaultChosen: the installer chose
  // the default itself (Set Default), so it stands over the one the gateway holds, even where
  // it is the one he was shown.
  void SaveLanguageTypes(bool defaultChosen = false);
  // Set while a read-back of the entries waits for the gateway, cleared by each read of the
  // folder: meanwhile the entries may not be what the gateway holds, and a save reads them first.
  bool LanguageEntriesUnread = false;
  // The entry the gateway's XML of one item of the Languages folder gives, in Languages as the
  // gateway holds it, the languages and the default derived again; none where the item stands
  // for no language, as every read of the folder judges it.
  TNetworkLanguageType* TakeInLanguageEntry(const std::string& xml,
                                            zarn_agent::TRefusals& refusals);
  bool SetLiveLockName(const std::string& name);
  bool SetDatabaseLockName(const std::string& name);
  void SetNewNetworkNumber(int32_t number) { NewNetworkNumber = number; }
  void ClearStateFlag(bool ignored = false) { TransientFlag = 0; }

  // Units read from XML come back as their registered model classes.
  void AfterLoad() override;

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  // The held namesake of application n, made in the model only.
  TZarnApplication* GetHeldApplication(int32_t number);
  void AddressChanged();
  void NetworkNumberChanged();
  // The networks already on the way up (this one first).
  void OpenUpstreamNetworks(std::vector<TZarnNetwork*>& chain);
  void SaveLanguageEntries();
  void LanguageEntriesChanged();
  friend class TNetworkLanguageType;
  int LanguageChoices = 0;
  bool LanguageEntriesOwed = false;
  bool CopyingNumber = false;
  bool Forgotten = false;
  bool StatusFailureTold = false;
};

class TZarnNetworkManager : public TKelCollection {
  KEL_CLASS(TZarnNetworkManager, TKelCollection)
 public:
  explicit TZarnNetworkManager(TCollectionManager* manager = nullptr,
                               std::string name = "Networks");

  TZarnNetwork* CreateNetwork(int32_t number);
  TKeshObject* AddNew() override { return CreateNetwork(0); }
  TZarnNetwork* NetworkAt(int index);
  TZarnNetwork* FindByNumber(int32_t number);
  // Over all networks: the first application named text (any case) whose number differs.
  TZarnApplication* FindApplicationByTagName(const std::string& text, int32_t number);
  // Over all networks: the first application with the number that carries another name.
  TZarnApplication* FindConflictingApplication(int32_t number, const std::string& currentName,
                                               const std::string& newName);

 protected:
  void Construct() override;
};

// The network that holds the object (an application, group, level or unit), or none.
TZarnNetwork* NetworkOf(TKeshObject* object);
