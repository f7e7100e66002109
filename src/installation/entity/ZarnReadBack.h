// What the gateway's database holds, read back into the model where a change of this program
// met another program's work: the model shows what the gateway holds.
#pragma once

#include <cstdint>

class TZarnNetwork;
class TZarnUnit;

// The database unit the gateway holds at the address of the network, read into the
// network's database units as the object of its model class; none when the gateway holds
// none there; the network tells its change. Read where an add at the address was refused
// ("Address 20 in use"): the unit another program put there.
TZarnUnit* ReadServerUnitAt(TZarnNetwork* network, int32_t address);
// As ReadServerUnitAt; where the connection is gone, the unit is read once it stands again
// (QaldoHeldRepairs.h), unless the network holds one there by then.
void ReadServerUnitAtOnceAnswered(TZarnNetwork* network, int32_t address);
