// What the gateway's database holds, read back into the model where a change of this program
// met another program's work: the model shows what the gateway holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TQaldoAgent;
class TQaldoObject;

// The object the gateway holds at the address below the owner's path (a network's unit or
// application, an application's group, a group's level, a project's network), read into the
// owner's list of its kind as a new object of the model, unless the owner holds one the
// gateway gave there already; that list tells its change, so whoever shows it hears of the
// object. None when the gateway holds none there. Read where an add at the address was
// refused ("Address 20 in use"): the object another program put there.
TQaldoObject* ReadServerObjectAt(TQaldoObject* owner, const std::string& ownerPath,
                                 const std::string& kind, int32_t address);
// As ReadServerObjectAt; where the connection is gone, the object is read once it stands
// again (QaldoHeldRepairs.h), the owner found again by its OID.
void ReadServerObjectAtOnceAnswered(TQaldoObject* owner, const std::string& ownerPath,
                                    const std::string& kind, int32_t address);
// Adds the agent's object whole below the owner's path (TQaldoAgent::AddToServerWith). Where
// the gateway refuses its address, another program's object holds it: the model takes that
// one in below the owner (ReadServerObjectAtOnceAnswered; none without an owner) and the
// refusal passes on.
void AddWholeOrTakeInTheirs(TQaldoAgent& agent, TQaldoObject* owner, const std::string& ownerPath,
                            const std::string& kind, const std::function<void()>& identity);
