// The universal dimmer: a DIN-rail dimmer whose fitted channels are read from the unit, with
// a dimming curve and kickstart per channel, a kickstart time, and error reporting that
// drives an enable group and a trigger group with two action selectors. A private level
// named "<Unused>" stands for no action selector.
#pragma once

#include "installation/units/output/TZarnDINRailOutputUnit.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"

enum TUniversalDimmerChannelDimmingCurve : int32_t { cdcLighting = 0, cdcFanControl = 1 };
extern const TEnumTypeInfo TUniversalDimmerChannelDimmingCurveInfo;

class TUniversalDimmerChannel : public TDimmerChannel {
  KEL_CLASS(TUniversalDimmerChannel, TDimmerChannel)
 public:
  using inherited::inherited;
  TEnumeratedTypeAttribute* DimmingCurve = nullptr;
  TBooleanAttribute* EnableKickstart = nullptr;

  int32_t GetDimmingCurve() { return DimmingCurve->GetValue(); }
  // A value outside the curves raises "Invalid value".
  void SetDimmingCurve(int32_t value) { DimmingCurve->SetValue(value); }
  bool GetEnableKickstart() { return EnableKickstart->GetValue(); }
  void SetEnableKickstart(bool value) { EnableKickstart->SetValue(value); }

 protected:
  void Initialise() override;
};

class TUniversalDimmerChannelCollection : public TDimmerChannelCollection {
  KEL_CLASS(TUniversalDimmerChannelCollection, TDimmerChannelCollection)
 public:
  using inherited::inherited;
  TDimmerChannel* AddChannel() override;
  TUniversalDimmerChannel* UniversalChannelAt(int index) {
    return dynamic_cast<TUniversalDimmerChannel*>(GetItem(index));
  }

 protected:
  void Construct() override;
};

class TUniversalDimmerUnit : public TZarnDimmerUnit {
  KEL_CLASS(TUniversalDimmerUnit, TZarnDimmerUnit)
 public:
  using inherited::inherited;
  TIntegerAttribute* InstalledChannels = nullptr;
  TIntegerAttribute* KickstartTime = nullptr;
  TBooleanAttribute* ErrorReportOn = nullptr;
  TBooleanAttribute* ErrorLatchReportOn = nullptr;
  TIntegerAttribute* ErrorRefreshTime = nullptr;
  TObjectReferenceAttribute* EnableErrorGroup = nullptr;
  TObjectReferenceAttribute* TriggerErrorGroup = nullptr;
  TObjectReferenceAttribute* TriggerErrorAcSel = nullptr;
  TObjectReferenceAttribute* TriggerErrorClearAcSel = nullptr;
  // The "<Unused>" level, then the trigger group's levels that have an address.
  TZarnReferenceLevelManager* TriggerErrorGroupLevels = nullptr;

  int32_t GetInstalledChannels() { return InstalledChannels->GetValue(); }
  void SetInstalledChannels(int32_t value) { InstalledChannels->SetValue(value); }
  int32_t GetKickstartTime() { return KickstartTime->GetValue(); }
  void SetKickstartTime(int32_t value) { KickstartTime->SetValue(value); }
  bool GetErrorReportOn() { return ErrorReportOn->GetValue(); }
  // Off clears the latch.
  void SetErrorReportOn(bool value) { ErrorReportOn->SetValue(value); }
  bool GetErrorLatchReportOn() { return ErrorLatchReportOn->GetValue(); }
  // On turns reporting on.
  void SetErrorLatchReportOn(bool value) { ErrorLatchReportOn->SetValue(value); }
  int32_t GetErrorRefreshTime() { return ErrorRefreshTime->GetValue(); }
  void SetErrorRefreshTime(int32_t value) { ErrorRefreshTime->SetValue(value); }
  TZarnGroup* GetEnableErrorGroup();
  void SetEnableErrorGroup(TZarnGroup* group) { EnableErrorGroup->SetObject(group); }
  TZarnGroup* GetTriggerErrorGroup();
  void SetTriggerErrorGroup(TZarnGroup* group) { TriggerErrorGroup->SetObject(group); }
  TLevel* GetTriggerErrorAcSel();
  void SetTriggerErrorAcSel(TLevel* level);
  TLevel* GetTriggerErrorClearAcSel();
  void SetTriggerErrorClearAcSel(TLevel* level);
  TLevel* GetUnusedLevel() { return UnusedLevel; }
  TUniversalDimmerChannel* UniversalChannelAt(int index);

  void ResetToDefaults() override;
  bool IsSameModelAs(TZarnUnit* unit) override;
  // Adds new channels or deletes the last ones until there are count.
  void ResizeChannels(int count);

 protected:
  void Initialise() override;
  void Finalise() override;
  TDimmerChannelCollection* MakeChannels() override;

 private:
  void ErrorReportOnChanged();
  void ErrorLatchReportOnChanged();
  // Without a group the list keeps the "<Unused>" level alone and both action selectors
  // fall back on it: a cleared trigger group has no levels to offer.
  void TriggerErrorGroupChanged();

  TLevel* UnusedLevel = nullptr;  // owned
};

class TUniversalDimmerUnit4 : public TUniversalDimmerUnit {
  KEL_CLASS(TUniversalDimmerUnit4, TUniversalDimmerUnit)
 public:
  using inherited::inherited;
  int ChannelCount() override { return 4; }
  int LogicGroupCount() override { return 4; }
};
