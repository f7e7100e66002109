// The DALI gateway: two DALI lines (channels A and B) on the bus. Per channel it keeps ramp
// matching, error reporting with the groups and levels that error states drive, and whether
// DALI targets report back to bus groups; both channels share the two translation maps
// between bus groups and DALI action codes, a monitor rate and the list of DALI actions that
// name the codes. The second model adds status correction and a restore level per channel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "installation/units/interface/TComputerInterfaceUnit.h"
#include "installation/entity/TZarnApplication.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"

// A DALI target of the maps: an action code with its name. Channel B's codes are channel A's
// plus 128; 255 names no target.
class TDaliAction : public TQaldoObject {
  KEL_CLASS(TDaliAction, TQaldoObject)
 public:
  using inherited::inherited;
  bool Scene = false;  // kept in memory only
};

class TDaliActionManager : public TKelCollection {
  KEL_CLASS(TDaliActionManager, TKelCollection)
 public:
  explicit TDaliActionManager(TCollectionManager* manager = nullptr,
                              std::string name = "DaliActions");
  TDaliAction* AddAction() { return AddNewInOwnerWorkSpace<TDaliAction>(this); }
  TKeshObject* AddNew() override { return AddAction(); }
  TDaliAction* ActionAt(int index);
};

enum TDaliToZarnMapping : uint8_t { dcDisabled, dcOneToOne };
extern const TEnumTypeInfo TDaliToZarnMappingInfo;

namespace dali {
inline constexpr int32_t NoTarget = 255;  // in either map: no action code, no bus group
inline constexpr int MapSize = 256;
inline constexpr int32_t ChannelBOffset = 128;
inline constexpr int32_t OffCode = 97;  // channel A's "off"; channel B's is 225
// The action name of a code; empty for a code that names nothing.
std::string ActionName(int32_t code);
bool IsSceneCode(int32_t code);
}  // namespace dali

// The settings of one channel; the attribute names carry "DaliA" or "DaliB".
struct TDaliChannel {
  TBooleanAttribute* RampMatching = nullptr;
  TBooleanAttribute* ErrorReportingStatus = nullptr;
  TBooleanAttribute* EnableErrorRefreshTime = nullptr;
  TIntegerAttribute* ErrorRefreshTime = nullptr;
  TObjectReferenceAttribute* EnableErrorGroup = nullptr;
  TObjectReferenceAttribute* EnableErrorLevel = nullptr;
  TObjectReferenceAttribute* DisableErrorGroup = nullptr;
  TObjectReferenceAttribute* DisableErrorLevel = nullptr;
  TObjectReferenceAttribute* TriggerErrorGroup = nullptr;
  TObjectReferenceAttribute* TriggerErrorAcSel = nullptr;
  TZarnReferenceLevelManager* EnableErrorGroupLevels = nullptr;
  TZarnReferenceLevelManager* DisableErrorGroupLevels = nullptr;
  TZarnReferenceLevelManager* TriggerErrorGroupLevels = nullptr;
  TEnumeratedTypeAttribute* ToZarnMapping = nullptr;
  // The restore model only.
  TBooleanAttribute* StatusCorrection = nullptr;
  TIntegerAttribute* RestoreLevel = nullptr;
};

class TDaliGatewayUnit : public TComputerInterfaceUnit4 {
  KEL_CLASS(TDaliGatewayUnit, TComputerInterfaceUnit4)
 public:
  using inherited::inherited;
  enum TChannel { ChannelA = 0, ChannelB = 1 };

  TIntegerAttribute* DaliMonitorRate = nullptr;
  std::array<TDaliChannel, 2> Channels{};
  std::array<TIntegerAttribute*, dali::MapSize> ZarnToDali{};
  std::array<TIntegerAttribute*, dali::MapSize> DaliToZarn{};
  std::array<TIntegerAttribute*, 128> DaliUnitPresent{};
  TDaliActionManager* DaliActions = nullptr;
  // Set while the agent copies parameters in: the mapping hooks then leave the maps alone.
  bool SuppressMappingHooks = false;
  // The editor's slot for a change of the secondary application; nothing here sets it.
  std::function<void(TDaliGatewayUnit*)> OnApplication2Changed;

  // The secondary application's tag name: the gateway works in it.
  std::string GetApplication2Name() override;
  // True exactly for the DALI-capable computer interface.
  bool IsSameModelAs(TZarnUnit* unit) override;
  bool ShowsUnitStatus() override { return false; }
  void Application2Changed() override;
  virtual bool HasRestore() { return false; }

  TDaliChannel& Channel(TChannel channel) { return Channels.at(channel); }
  int32_t GetZarnToDali(int index) { return ZarnToDali.at(index)->GetValue(); }
  int32_t GetDaliToZarn(int index) { return DaliToZarn.at(index)->GetValue(); }
  // A value other than 255 is taken from any other entry of the same map that holds it.
  void SetZarnToDali(int index, int32_t code) { SetMapEntry(ZarnToDali, index, code); }
  void SetDaliToZarn(int index, int32_t group) { SetMapEntry(DaliToZarn, index, group); }
  int32_t GetDaliMonitorRate() { return DaliMonitorRate->GetValue(); }
  void SetDaliMonitorRate(int32_t value) { DaliMonitorRate->SetValue(value); }
  TDaliToZarnMapping GetToZarnMapping(TChannel channel);
  void SetToZarnMapping(TChannel channel, TDaliToZarnMapping mapping);
  // The level that stands for "no level" in the error level references; in no collection.
  TLevel* GetPlaceholderLevel() { return PlaceholderLevel; }

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  void SetMapEntry(std::array<TIntegerAttribute*, dali::MapSize>& map, int index, int32_t value);
  void MappingChanged(TChannel channel);

  bool SettingMap = false;
  TLevel* PlaceholderLevel = nullptr;  // owned
};

class TDaliGatewayUnitWithRestore : public TDaliGatewayUnit {
  KEL_CLASS(TDaliGatewayUnitWithRestore, TDaliGatewayUnit)
 public:
  using inherited::inherited;
  bool HasRestore() override { return true; }

 protected:
  void Initialise() override;
};

// Module start: the mapping's display texts and the two models under the two DALI gateway
// codes in the unit-type factory (made first when missing). The end takes them out again.
void InitialiseDaliGatewayUnits();
void FinaliseDaliGatewayUnits();
