/*
 * Holds the settings of a generic output unit, its channels and its logic groups, and turns the
 * collections into parameter text. Each object makes its attributes in Initialise, after the
 * inherited ones, and the getters and setters work straight on those attributes. A channel also
 * watches its group reference and passes real changes on to GroupChanged. The text methods walk a
 * collection in item order, so an entry's position in the text is the channel's, logic attribute's
 * or logic group's index.
 */
#include "installation/units/output/TGOCUnit.h"

#include "installation/units/output/TZarnDINRailOutputUnit.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "qaldo/TQaldoObject.h"
#include "installation/entity/ZarnCollections.h"

namespace {

constexpr int32_t LogicUsed = 1;
constexpr int32_t LogicOr = 128;

std::string GroupEntry(TZarnGroup* group) {
  return std::to_string(WrittenNumber(group, UnusedGroupNumber));
}

}  // namespace

// --- TGOCUnit

void TGOCUnit::Initialise() {
  // Comes first so that the inherited "Burden" and "UnitAddress" precede the ones made below; a
  // lookup by name then finds the inherited ones.
  inherited::Initialise();
  LocalToggleEnable = New<TBooleanAttribute>(Attributes(), "LocalToggleEnable");
  NetworkPriority = New<TBooleanAttribute>(Attributes(), "NetworkPriority");
  CheckSum = New<TBooleanAttribute>(Attributes(), "CheckSum");
  GOCBurden = New<TBooleanAttribute>(Attributes(), "Burden");
  GOCBurden->SetIsStreamed(false);
  NetworkAddress = New<TIntegerAttribute>(Attributes(), "NetworkAddress");
  AreaGroup = New<TObjectReferenceAttribute>(Attributes(), "AreaGroup");
  GOCUnitAddress = New<TIntegerAttribute>(Attributes(), "UnitAddress");
  GOCUnitAddress->SetIsStreamed(false);
  // Every unit is made with its default values.
  ResetAddresses();
}

// A value outside a byte is brought into range, not refused, so the getter may return another
// number than was set.
void TGOCUnit::SetNetworkAddress(int32_t value) { NetworkAddress->SetValue(ClampToByte(value)); }

void TGOCUnit::SetGOCUnitAddress(int32_t value) { GOCUnitAddress->SetValue(ClampToByte(value)); }

// Null when no area group is set, and also when the referenced object is not a TZarnGroup.
TZarnGroup* TGOCUnit::GetAreaGroup() { return dynamic_cast<TZarnGroup*>(AreaGroup->GetObject()); }

// Uses both address attributes, so Initialise calls it only after making them.
void TGOCUnit::ResetAddresses() {
  SetNetworkAddress(255);
  SetGOCUnitAddress(255);
}

// --- channels

void TOutputChannel::Initialise() {
  inherited::Initialise();
  SetName("OutputChannel");
  Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  Group->OnChange = [this](TKeshAttribute*) { TellGroupChange(); };
}

// Compares session IDs, with 0 for no group. Going from no group to one with ID 7 stores 7 and
// runs the hook; the repeated notice finds 7 again and returns.
void TOutputChannel::TellGroupChange() {
  TKeshObject* group = Group->GetObject();
  const int32_t told = group ? group->GetSessionID() : 0;
  if (told == ToldGroup) return;
  // Stored before the hook runs, so that a further notice for the same group from inside
  // GroupChanged ends at the comparison above.
  ToldGroup = told;
  GroupChanged();
}

TZarnGroup* TOutputChannel::GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }

void TGOCChannel::Initialise() {
  inherited::Initialise();
  // Replaces the name "OutputChannel" that the inherited Initialise has just set.
  SetName("GOCChannel");
  LightLevelOnPowerUp = New<TIntegerAttribute>(Attributes(), "LightLevelOnPowerUp");
}

void TGOCChannel::SetLightLevelOnPowerUp(int32_t value) {
  LightLevelOnPowerUp->SetValue(ClampToByte(value));
}

TOutputChannelCollection::TOutputChannelCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TOutputChannelCollection::Construct() {
  inherited::Construct();
  TagText = "OutputChannels";
}

TOutputChannel* TOutputChannelCollection::AddChannel() {
  return AddNewInOwnerWorkSpace<TOutputChannel>(this);
}

// Channels on group 5, on none and on group 12 give "5 255 12 ". A channel without group still
// writes its entry, or the later ones would move up.
std::string TOutputChannelCollection::GetGroupAddressText() {
  std::string text;
  for (int i = 0; i < GetCount(); ++i) text += GroupEntry(ChannelAt(i)->GetGroup()) + " ";
  return text;
}

// The inherited AddNew and AddNewForElement both call this, so channels rebuilt from XML are
// TGOCChannel objects too.
TOutputChannel* TGOCChannelCollection::AddChannel() {
  return AddNewInOwnerWorkSpace<TGOCChannel>(this);
}

std::string TGOCChannelCollection::GetLightLevelOnPowerUpText() {
  return EntryText<TGOCChannel>(
      [](TGOCChannel* channel) { return channel->GetLightLevelOnPowerUp(); });
}

// --- logic groups

void TGOCLogicAttribute::Initialise() {
  inherited::Initialise();
  SetName("LogicAttribute");
  UseLogic = New<TBooleanAttribute>(Attributes(), "UseLogic");
  LogicOR = New<TBooleanAttribute>(Attributes(), "LogicOR");
}

TGOCLogicAttributesCollection::TGOCLogicAttributesCollection(TCollectionManager* manager,
                                                             std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

TGOCLogicAttribute* TGOCLogicAttributesCollection::AddAttribute() {
  return AddNewInOwnerWorkSpace<TGOCLogicAttribute>(this);
}

// The two flags add up independently: both set give 129, LogicOR alone 128, UseLogic alone 1,
// neither 0.
std::string TGOCLogicAttributesCollection::GetLogicAttributesText() {
  std::string text;
  for (int i = 0; i < GetCount(); ++i) {
    TGOCLogicAttribute* attribute = AttributeAt(i);
    const int32_t entry =
        (attribute->GetUseLogic() ? LogicUsed : 0) + (attribute->GetLogicOR() ? LogicOr : 0);
    text += std::to_string(entry) + " ";
  }
  return text;
}

void TGOCLogicGroup::Initialise() {
  inherited::Initialise();
  SetName("LogicGroup");
  Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  // Made with the group itself, so AddLogicGroup can fill it at once.
  LogicAttributes = New<TGOCLogicAttributesCollection>(Collections(), "LogicAttributes");
}

TZarnGroup* TGOCLogicGroup::GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }

TGOCLogicGroupCollection::TGOCLogicGroupCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TGOCLogicGroupCollection::Construct() {
  inherited::Construct();
  TagText = "LogicGroupCollection";
}

// The count should match the unit's channels, as the attribute at index i stands for channel i. A
// count of 0 leaves the collection empty.
TGOCLogicGroup* TGOCLogicGroupCollection::AddLogicGroup(int attributeCount) {
  auto* logicGroup = AddNewInOwnerWorkSpace<TGOCLogicGroup>(this);
  for (int i = 0; i < attributeCount; ++i) logicGroup->LogicAttributes->AddAttribute();
  return logicGroup;
}

std::string TGOCLogicGroupCollection::GetLogicGroupAddressText() {
  std::string text;
  for (int i = 0; i < GetCount(); ++i) text += GroupEntry(LogicGroupAt(i)->GetGroup()) + " ";
  // Padding is 0, unlike the 255 of an existing logic group without group: two logic groups, on 20
  // and on none, give "20 255 0 0 ".
  for (int i = GetCount(); i < LogicGroupPlaces; ++i) text += "0 ";
  return text;
}
