// The failures of the gateway client that the connection, the command wait and the
// server start raise. Error replies of individual commands add their own classes beside
// their command families.
#pragma once

#include <string>

#include "kel_common/Kel_Exception.h"

KEL_EXCEPTION(EThreadedSocketException, Exception)
// Secure connections are never switched on; asking for one raises this.
KEL_EXCEPTION(ESSLDLLMissingException, EThreadedSocketException)
// The TCP layer could not reach or keep the server (refused, unreachable, reset).
KEL_EXCEPTION(ESocketError, Exception)

KEL_EXCEPTION(EQaldoCommandError, Exception)
KEL_EXCEPTION(EQaldoCommandTimeOut, EQaldoCommandError)

KEL_EXCEPTION(EQaldoServerException, Exception)
KEL_EXCEPTION(EQaldoServerCannotStart, EQaldoServerException)
KEL_EXCEPTION(EQaldoServerFailedToStart, EQaldoServerException)
KEL_EXCEPTION(EQaldoServerFailedToConnect, EQaldoServerException)
KEL_EXCEPTION(EQaldoServerFailedToPing, EQaldoServerException)
