/*
 * Creates and frees the one bus, which owns its subscription list and message stack from
 * construction.
 */
#include "vantex/Kel_TVantex.h"

namespace {
TVantex* TheVantex = nullptr;
}

TVantex::TVantex()
    : FSubscriptions(New<TSubscriptionList>()), FMessageStack(New<TMessageStack>()) {}

TVantex* Vantex() { return TheVantex; }

void InitialiseVantex() {
  if (!TheVantex) TheVantex = New<TVantex>();
}

void FinaliseVantex() { FreeAndNil(TheVantex); }
