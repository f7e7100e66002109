// The browser node of one database unit, and the factory that decides which node manager a
// unit type gets and which dialog director belongs to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "installation/gui/TNodeManager.h"
#include "kel_common/Kel_TObjectManager.h"

class THeldAddress;
class TZarnNetwork;
class TZarnUnit;

class TnmUnits;
class TKeshElementStateSubscriberList;

// "Unit does not have a corresponding match on the Network, cannot download": no unit of the
// database unit's type stands on the bus at the address the gateway holds it at.
inline constexpr int32_t NoBusMatchMessage = 8123;

class TnmZarnUnit : public TnmBASE {
  KEL_CLASS(TnmZarnUnit, TnmBASE)
 public:
  TnmZarnUnit();

  TZarnUnit* GetUnit() const;
  TPersistableObject* ActiveTarget() override;

  void Edit() override;
  void ShowContent() override;
  void UpdateSelectionState() override;
  void Delete() override;
  void BuildPopupMenu(QMenu* menu) override;
  void UpdateTreeNode() override;
  void UpdateListItem() override;
  // Before the unit's editor opens: a database unit may first be converted to the type of
  // the unit at its address on the network.
  void NodeHookE() override;
  void BeforeDestruction() override;

  // True when the programming reached the network; failures are shown. An action on the units
  // already under way (one waiting for the gateway) turns it away.
  bool TransferToNetwork();
  void CopyUnit();
  void Readdress();
  void Reinstall();
  void OfferConversion();
  // Shows 23214 and answers true while a unit dialog edits a unit of this unit's network.
  bool IsNetworkBeingEdited();
  void UpdateGroupColumns();
  void ObserveGroups();
  void TransferProgress(int position, const std::string& text);

  // The list column of the first group slot.
  static constexpr int FirstGroupColumn = 9;

 private:
  // The units node shown in the browser, when it is the one this row belongs to.
  TnmUnits* UnitsNode();
  void RefreshUnitsDisplay();
  // Adds and selects a row for the unit with the node manager its type gets.
  void AddUnitRow(TZarnUnit* unit);
  void DeleteUnit();
  // The address the gateway holds the database unit at, confirmed right before an action acts
  // on it, into the unit and its row (moved: it was not the one the model held). A read that
  // confirms none stops the action (false) and is told here, once: refused or unanswered with
  // the action's message (number, params) in the gateway's words, a unit another program
  // deleted as gone (it leaves the model, and this row with it). A lost link passes on to the
  // action's report. held stands for the rest of the action: what acts on the address under
  // it reads it no more.
  bool ConfirmHeldAddress(std::optional<THeldAddress>& held, TZarnUnit* unit, int32_t number,
                          const std::vector<std::string>& params = {});
  bool ConfirmHeldAddress(TZarnUnit* unit, int32_t number,
                          const std::vector<std::string>& params = {});
  // TransferToNetwork inside an action on the units that is already taken (Reinstall's).
  bool TransferTakenToNetwork();

  bool Busy = false;
  TKeshElementStateSubscriberList* GroupSubscriber = nullptr;  // owned
  int ProgressCount = 0;
};

// One unit type name and the node manager class registered for it.
class TUnitNodeManagerRegistration : public TBASEObject {
  KEL_CLASS(TUnitNodeManagerRegistration, TBASEObject)
 public:
  std::string UnitTypeName;
  TClass NodeManagerClass = nullptr;  // a TnmZarnUnit class
};

class TUnitNodeManagerFactory : public TTypedObjectManager<TUnitNodeManagerRegistration> {
  KEL_CLASS(TUnitNodeManagerFactory, TTypedObjectManager<TUnitNodeManagerRegistration>)
 public:
  // Appends; a second registration of a name is kept but never found.
  TUnitNodeManagerRegistration* AddNew(const std::string& unitTypeName, TClass nodeManagerClass);
  void Register(const std::string& unitTypeName, TClass nodeManagerClass) {
    AddNew(unitTypeName, nodeManagerClass);
  }
  // The registered class's node manager, or a plain TnmZarnUnit; the caller owns it.
  TnmZarnUnit* CreateNodeManager(const std::string& unitTypeName);
  // The director class a node manager of the type offers; none without a registration.
  TClass DirectorClassForType(const std::string& unitTypeName);
  // The director a node manager of the type chooses for the unit; none without a registration.
  TClass DirectorForUnit(const std::string& unitTypeName, TKeshElement* unit);
  TUnitNodeManagerRegistration* GetItem(int index) const {
    return TTypedObjectManager::GetItem(index);
  }

 private:
  // The first registration whose name matches ignoring case; none when there is none.
  TUnitNodeManagerRegistration* Find(const std::string& unitTypeName) const;
};

// The process-wide factory (nullptr outside its module's life).
TUnitNodeManagerFactory* UnitNodeManagerFactory();
void InitialiseUnitNodeManagerFactory();
void FinaliseUnitNodeManagerFactory();

// The node manager the unit's type gets (a plain TnmZarnUnit without the factory); the
// caller owns it.
TnmZarnUnit* CreateUnitNodeManager(TZarnUnit* unit);

// Message 2064 for a unit of a family this program has no dialog for: its text sends the user
// to the maker for an update, so a line under it says plainly that the program has none.
void ShowNoUnitDialog(const std::string& unitType);

// A unit dialog edits a unit of the network (of those on the bus only, when physicalOnly).
bool UnitOfNetworkBeingEdited(TZarnNetwork* network, bool physicalOnly);

// What a road frees or disturbs, for the guard below.
enum class TUnitsDisturbed {
  Found,    // the units found on the network's bus
  Network,  // every unit of the network, in the database or found on its bus
  // Every unit of the network and the units found on every network of its project: the
  // project's restart frees them all.
  ProjectFound,
};
// Every road that frees found units, or disturbs a unit a dialog edits, asks here before it
// sends anything: while a unit dialog edits a unit the road frees or disturbs, the road's
// message is shown and the answer is true. A road that frees found units without asking
// fails in the model before they go (ExpectFoundUnitsFree), so no dialog holds a freed unit.
bool RefusedWhileUnitsEdited(TZarnNetwork* network, TUnitsDisturbed disturbed, int message);
// The refusal where only found units of another network of the project are edited. Its
// parameters: that network's tag name and number.
inline constexpr int32_t OtherNetworksUnitsEditedMessage = 20092;
// The model's own check before found units go answers through the guard.
void InitialiseEditedUnitsGuard();
void FinaliseEditedUnitsGuard();

// The messages of the unit node's module.
void InitialiseUnitNodeMessages();
void FinaliseUnitNodeMessages();
