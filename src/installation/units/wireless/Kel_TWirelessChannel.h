// The output channels a wireless input unit switches itself: one or two dimmers or relays,
// each following a group of one of the unit's applications.
#pragma once

#include <cstdint>

#include "installation/units/wireless/Kel_TWirelessCommon.h"
#include "installation/entity/TZarnApplication.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TObjectAttribute.h"

// The ordinals line up with the names in TWirelessChannelOutputTypeInfo and with the display
// texts, so a new or moved value needs the same change in both lists.
enum TWirelessChannelOutputType : uint8_t { wotDimmer, wotRelay, wotLatchingRelay };
extern const TEnumTypeInfo TWirelessChannelOutputTypeInfo;

// wdcNone and wdcFanControl serve as the lower and upper bound in
// IntegerToWirelessChannelDimmingCurve; a value added after wdcFanControl would be turned into
// wdcIncandescent until that check is widened.
enum TWirelessChannelDimmingCurve : uint8_t { wdcNone, wdcIncandescent, wdcFanControl };
extern const TEnumTypeInfo TWirelessChannelDimmingCurveInfo;

// 0..2 as they stand; anything else is an incandescent curve.
TWirelessChannelDimmingCurve IntegerToWirelessChannelDimmingCurve(int32_t value);
// Reverses the conversion above for the three declared curves, so 2 becomes wdcFanControl and then
// 2 again.
int32_t WirelessChannelDimmingCurveToInteger(TWirelessChannelDimmingCurve curve);

class TWirelessChannelCollection;

// One output channel, whose settings live in attribute objects rather than plain members. The
// accessors pass values straight through, with no range check and no comparison between the
// levels, so a caller that needs minimum below maximum has to see to it.
class TWirelessChannel : public TZarnNonPersistantObject {
  KEL_CLASS(TWirelessChannel, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  // The attribute pointers are null until Initialise has created them, and the accessors below use
  // them without a test.
  TEnumeratedTypeAttribute* OutputType = nullptr;
  TEnumeratedTypeAttribute* ApplicationType = nullptr;
  TObjectReferenceAttribute* Group = nullptr;
  TEnumeratedTypeAttribute* DimmingCurve = nullptr;
  TIntegerAttribute* MinimumLevel = nullptr;
  TIntegerAttribute* MaximumLevel = nullptr;
  TIntegerAttribute* ThresholdLevel = nullptr;
  TIntegerAttribute* SavedLevel = nullptr;
  TWirelessChannelCollection* Collection = nullptr;  // the one that made it; not owned

  // Enumerated settings travel as plain ordinals: 1 here means wotRelay. The setter takes any
  // int32_t, so convert or check foreign numbers first.
  int32_t GetOutputType() { return OutputType->GetValue(); }
  void SetOutputType(int32_t ordinal) { OutputType->SetValue(ordinal); }
  int32_t GetApplicationType() { return ApplicationType->GetValue(); }
  void SetApplicationType(int32_t ordinal) { ApplicationType->SetValue(ordinal); }
  // Gives null when no group is set, and also when the referenced object is not a TZarnGroup;
  // callers have to allow for both.
  TZarnGroup* GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }
  void SetGroup(TZarnGroup* group) { Group->SetObject(group); }
  int32_t GetDimmingCurve() { return DimmingCurve->GetValue(); }
  void SetDimmingCurve(int32_t ordinal) { DimmingCurve->SetValue(ordinal); }
  int32_t GetMinimumLevel() { return MinimumLevel->GetValue(); }
  void SetMinimumLevel(int32_t value) { MinimumLevel->SetValue(value); }
  int32_t GetMaximumLevel() { return MaximumLevel->GetValue(); }
  void SetMaximumLevel(int32_t value) { MaximumLevel->SetValue(value); }
  int32_t GetThresholdLevel() { return ThresholdLevel->GetValue(); }
  void SetThresholdLevel(int32_t value) { ThresholdLevel->SetValue(value); }
  int32_t GetSavedLevel() { return SavedLevel->GetValue(); }
  void SetSavedLevel(int32_t value) { SavedLevel->SetValue(value); }
  // Its number in the unit, from 1.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TWirelessChannelCollection : public TKeshObjectCollection {
  KEL_CLASS(TWirelessChannelCollection, TKeshObjectCollection)
 public:
  explicit TWirelessChannelCollection(TCollectionManager* manager = nullptr,
                                      std::string name = "Channels");
  // The index starts at 0 while the displayed channel number starts at 1, so the channel shown as
  // 2 is at index 1.
  TWirelessChannel* ChannelAt(int index) { return dynamic_cast<TWirelessChannel*>(GetItem(index)); }
  // Growing keeps the channels there are; shrinking frees the last ones.
  virtual void SetCount(int count);
  // Returns the new channel as the base type; it is already linked to this collection.
  TKeshObject* AddNew() override;

 protected:
  void Construct() override;
};
