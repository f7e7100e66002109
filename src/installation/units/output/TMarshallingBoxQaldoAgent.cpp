/*
 * Moves a unit's values between the gateway's lists and its channels where the places differ from
 * the plain DIN-rail order. Both directions let the inherited agent do the common work first and
 * then correct what lies elsewhere. Units with the position layout have their channels read or
 * written again at the shifted places; the other boxes need only their emergency and area groups
 * handled.
 */
#include "installation/units/output/TMarshallingBoxQaldoAgent.h"

#include "installation/units/output/TDinRailModels.h"
#include "installation/units/output/TMarshallingBoxUnit.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/units/UnitRegistrations.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// The place after p in the position layout.
int NextPlace(int place) { return place == 4 ? 7 : place + 1; }

}  // namespace

// The casts accept derived classes too, so a model built on either relay class gets the same
// layout.
bool TMarshallingBoxQaldoAgent::HasPositionLayout() {
  TZarnDimmerUnit* unit = GetDimmerUnit();
  return dynamic_cast<TMarshallingBoxRelayUnit*>(unit) || dynamic_cast<TDinRailRelayUnit8*>(unit);
}

void TMarshallingBoxQaldoAgent::CopyGatewayAttributesToEntity() {
  TZarnDimmerUnit* unit = GetDimmerUnit();
  // Must run first: it resets the unit to its model's channels, which would undo everything read
  // below.
  inherited::CopyGatewayAttributesToEntity();
  auto* box = dynamic_cast<TMarshallingBoxUnit*>(unit);
  auto groupAt = [&](int place) {
    return FindPrimaryApplicationGroup(
        unit, {GroupAddress, Entry(GroupAddress, place, UnusedGroupNumber)});
  };
  if (HasPositionLayout()) {
    int place = 1;
    // Nine channels take places 1, 2, 3, 4, 7, 8, 9, 10 and 11. The index i goes along as the
    // "MaxDimmingLevel" entry, since that list has no fillers.
    for (int i = 0; place < ChannelPlaces && i < unit->Channels->GetCount();
         ++i, place = NextPlace(place))
      ReadChannel(unit->ChannelAt(i), place, i);
    if (box) {
      // Channel 8 has just been read from place 11, so the unit's reference follows the channel
      // here.
      box->SetEmergencyLightingGroup(
          unit->ChannelAt(TMarshallingBoxUnit::EmergencyChannel)->GetGroup());
      unit->SetAreaGroup(groupAt(RelayAreaPlace));
    }
  } else if (box) {
    // Without the position layout the channel's index is its place, so the emergency group is read
    // from entry 8.
    box->SetEmergencyLightingGroup(groupAt(TMarshallingBoxUnit::EmergencyChannel));
    unit->SetAreaGroup(groupAt(BoxAreaPlace));
  }
}

void TMarshallingBoxQaldoAgent::CopyEntityToGatewayAttributes() {
  TZarnDimmerUnit* unit = GetDimmerUnit();
  inherited::CopyEntityToGatewayAttributes();
  const bool positions = HasPositionLayout();
  if (positions) {
    // The inherited write has filled these lists in plain order; without clearing, the entries
    // below would be appended behind them.
    for (TQaldoAttribute* list : PlacedLists()) list->SetAsString("");
    WriteFiller(false);
    const int count = unit->Channels->GetCount();
    for (int i = 0; i < count; ++i) {
      WriteChannel(unit->ChannelAt(i));
      if (i == 3) {
        WriteFiller(false);
        WriteFiller(false);
      }
    }
    // One leading filler and two in the gap make channel count plus 3 the next free place. Eight
    // channels leave place 11 to fill, nine leave none; the logic groups then start at 12.
    for (int place = count + 3; place < ChannelPlaces; ++place) WriteFiller(true);
    WriteLogicGroupPlaces(unit);
  }
  // A box carries its area group among the channel groups.
  if (dynamic_cast<TMarshallingBoxUnit*>(unit)) {
    // Done after the rebuild, which would otherwise wipe the area group out again.
    std::string groups = GroupAddress->GetAsString();
    ReplaceWord(groups, GroupAddressText(unit->GetAreaGroup()),
                positions ? RelayAreaPlace : BoxAreaPlace);
    GroupAddress->SetAsString(groups);
    AreaGroupAddress->SetValue(UnusedGroupNumber);
  }
}

void InitialiseMarshallingBoxAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  // Bindings go by exact class, so TDinRailRelayUnit8Extra needs its own entry.
  for (TClass unitClass :
       {TMarshallingBoxRelayUnit::StaticClass(), TMarshallingBoxDsiUnit::StaticClass(),
        TMarshallingBoxAnalogueUnit::StaticClass(), TDinRailRelayUnit8::StaticClass(),
        TDinRailRelayUnit8Extra::StaticClass()})
    factory->RegisterAgent(unitClass, TMarshallingBoxQaldoAgent::StaticClass());
}

void FinaliseMarshallingBoxAgents() {
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TMarshallingBoxQaldoAgent::StaticClass();
  });
}
