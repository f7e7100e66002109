/*
 * Builds the attributes of a wireless output channel and the collection that makes such channels,
 * and supplies the name tables and display texts of the two channel enumerations. Initialise
 * creates the attribute objects, and the inline accessors in the header work through those
 * pointers, so it has to run before any of them. AddNew in the collection makes a channel and
 * links it, and that link later decides which display text the channel gives.
 */
#include "installation/units/wireless/Kel_TWirelessChannel.h"

#include "installation/units/wireless/WirelessCollections.h"
#include "installation/units/wireless/WirelessInputModules.h"

const TEnumTypeInfo TWirelessChannelOutputTypeInfo{{"wotDimmer", "wotRelay", "wotLatchingRelay"}};
const TEnumTypeInfo TWirelessChannelDimmingCurveInfo{
    {"wdcNone", "wdcIncandescent", "wdcFanControl"}};

TWirelessChannelDimmingCurve IntegerToWirelessChannelDimmingCurve(int32_t value) {
  // Out-of-range input falls back instead of failing: -1 and 3 both give wdcIncandescent, while 2
  // passes through as wdcFanControl.
  if (value < wdcNone || value > wdcFanControl) return wdcIncandescent;
  return static_cast<TWirelessChannelDimmingCurve>(value);
}

int32_t WirelessChannelDimmingCurveToInteger(TWirelessChannelDimmingCurve curve) {
  // Keeps the low seven bits; the declared curves 0, 1 and 2 come out unchanged.
  return curve & 0x7F;
}

void TWirelessChannel::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  OutputType =
      New<TEnumeratedTypeAttribute>(Attributes(), "OutputType", &TWirelessChannelOutputTypeInfo);
  ApplicationType = New<TEnumeratedTypeAttribute>(Attributes(), "ApplicationType",
                                                  &TWirelessUnitApplicationTypeInfo);
  Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  DimmingCurve = New<TEnumeratedTypeAttribute>(Attributes(), "DimmingCurve",
                                               &TWirelessChannelDimmingCurveInfo);
  MinimumLevel = New<TIntegerAttribute>(Attributes(), "MinimumLevel");
  MaximumLevel = New<TIntegerAttribute>(Attributes(), "MaximumLevel");
  ThresholdLevel = New<TIntegerAttribute>(Attributes(), "ThresholdLevel");
  SavedLevel = New<TIntegerAttribute>(Attributes(), "SavedLevel");
}

std::string TWirelessChannel::DoGetDisplayText() {
  // A position exists only inside a collection, so a channel without one falls back to the
  // inherited text.
  return Collection ? PositionText(Collection, this) : inherited::DoGetDisplayText();
}

TWirelessChannelCollection::TWirelessChannelCollection(TCollectionManager* manager,
                                                       std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TWirelessChannelCollection::Construct() {
  inherited::Construct();
  TagText = "WirelessChannels";
}

void TWirelessChannelCollection::SetCount(int count) { ResizeCollection(this, count); }

TKeshObject* TWirelessChannelCollection::AddNew() { return AddLinkedItem<TWirelessChannel>(this); }

void InitialiseWirelessChannels() {
  // The latching relay has no text of its own: lists show its identifier.
  SetEnumDisplayTexts(&TWirelessChannelOutputTypeInfo, {"Dimmer", "Relay"});
  // Texts are listed in the order of the enumeration, so the second one belongs to
  // wdcIncandescent.
  SetEnumDisplayTexts(&TWirelessChannelDimmingCurveInfo,
                      {"None (1:1 mapping)", "Incandescent Lighting", "Fan Control"});
}

void FinaliseWirelessChannels() {}
