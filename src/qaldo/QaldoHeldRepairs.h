// What a change left half done on the gateway when the connection dropped in its middle (an
// object added without the values that make it what it is): repairs held for the
// communicator and run, in order, once it is connected again, so that the gateway holds no
// object the program does not know of.
#pragma once

#include <exception>
#include <functional>

class TQaldoCommunicator;

void HoldRepair(TQaldoCommunicator* communicator, std::function<void()> repair);
// Runs the held repairs in order; one the connection fails again stays held with those after
// it, one the gateway refuses is dropped.
void RunHeldRepairs(TQaldoCommunicator* communicator);
bool HasHeldRepairs(TQaldoCommunicator* communicator);
// The communicator goes: its repairs with it.
void ForgetHeldRepairs(TQaldoCommunicator* communicator);
// A failure that says the connection to the gateway is gone (a closed socket, a socket error).
bool IsConnectionLoss(const std::exception& failure);
