// Agents make each gateway command on their object's communicator, execute it once and free
// it before the next.
#pragma once

#include "kel_common/Kel_Class.h"

class TQaldoCommunicator;

template <class C>
TOwned<C> MakeCommand(TQaldoCommunicator* communicator) {
  return TOwned<C>(New<C>(communicator));
}
