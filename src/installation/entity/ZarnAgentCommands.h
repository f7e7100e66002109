// Agents make each gateway command on their object's communicator, execute it once and free
// it before the next.
#pragma once

#include "kel_common/Kel_Class.h"

class TQaldoCommunicator;
class TZarnNetwork;

template <class C>
TOwned<C> MakeCommand(TQaldoCommunicator* communicator) {
  return TOwned<C>(New<C>(communicator));
}

// The gateway works on one project at a time: the network's project is made the active one
// before anything of the network is asked.
void ActivateProject(TZarnNetwork* network);
