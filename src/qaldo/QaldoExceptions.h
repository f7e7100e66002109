// The failures of the gateway client that the connection, the command wait and the
// server start raise. Error replies of individual commands add their own classes beside
// their command families.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "keshxml/Kel_TKeshAgent.h"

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

// --- Failures the command families raise ---
// Each class carries a message only; "no message" below means it is raised with an empty
// one. The reply texts that raise each are the raising command's own rules.

// Never raised itself; the label-tag tools catch the family.
KEL_EXCEPTION(EQaldoCommand, Exception)
// File download of a file the server does not have; the label-graphic tools catch it.
KEL_EXCEPTION(EQaldoFileNotFound, EQaldoCommand)
// A downloaded label bitmap that is no bitmap: "Invalid Bitmap format".
KEL_EXCEPTION(EQaldoFileInvalidBitmap, EQaldoCommand)
// An application-label command refused: "Syntax Error" and the server's reason.
KEL_EXCEPTION(EQaldoSyntaxError, EQaldoCommand)
// An application-label command failed: "Operation Failed" or "Operation Not Supported".
KEL_EXCEPTION(EQaldoException, EQaldoCommand)

// The project agent: "Could not delete Project", or a text the agent builds.
KEL_EXCEPTION(EQaldoAgent, EKeshPersistenceException)

// --- The gateway object family ---
// Never raised itself; the installation GUI catches the family.
KEL_EXCEPTION(EQaldoObjectException, Exception)

// Programming-parameter commands.
KEL_EXCEPTION(EQaldoNoUnitSpecAvailable, EQaldoObjectException)  // pp load
KEL_EXCEPTION(EQaldoNetworkLockFailed, EQaldoObjectException)    // pp lock
KEL_EXCEPTION(EQaldoUnitAddressNotFound, EQaldoObjectException)  // pp load
KEL_EXCEPTION(EQaldoUnitSpecParseError, EQaldoObjectException)   // pp load
KEL_EXCEPTION(EQaldoUnitFailedToSave, EQaldoObjectException)     // pp save, pp end
KEL_EXCEPTION(EQaldoUnitFailedToRead, EQaldoObjectException)     // pp load
KEL_EXCEPTION(EQaldoBadUnitSpec, EQaldoObjectException)          // pp load, quickget, get, set
KEL_EXCEPTION(EQaldoFailedToStartProgrammingSesssion, EQaldoObjectException)  // pp start
KEL_EXCEPTION(EQaldoUnitParametersEmpty, EQaldoObjectException)        // pp get, the unit agent
KEL_EXCEPTION(EQaldoUnitParameterMissingError, EQaldoObjectException)  // pp set
// The unit agents: a value read from a unit that is no number or one the unit cannot hold,
// named with its parameter.
KEL_EXCEPTION(EQaldoUnitParameterFormatError, EQaldoObjectException)
KEL_EXCEPTION(EQaldoUnitParameterRangeError, EQaldoObjectException)          // pp load, pp get
KEL_EXCEPTION(EQaldoBadSixbitString, EQaldoObjectException)                  // pp set
KEL_EXCEPTION(EQaldoUnitSaveParameterNoValue, EQaldoObjectException)         // pp save, pp set
KEL_EXCEPTION(EQaldoUnitSaveParameterRangeError, EQaldoObjectException)      // pp set
KEL_EXCEPTION(EQaldoRunHaltFlagFailed, EQaldoObjectException)                // pp load, pp save
KEL_EXCEPTION(EQaldoFailedToCancelLock, EQaldoObjectException)               // pp cancel_lock, Mark
KEL_EXCEPTION(EQaldoObjectSyntaxError, EQaldoObjectException)                // pp end, pp set
KEL_EXCEPTION(EQaldoUnitSaveFirmwareVersionMismatch, EQaldoObjectException)  // pp save
KEL_EXCEPTION(EQaldoReadFailed, EQaldoObjectException)                // pp get, with the reply text
KEL_EXCEPTION(EQaldoParameterUnlockFailed, EQaldoObjectException)     // pp unlock
KEL_EXCEPTION(EQaldoUnableToConnectToNetwork, EQaldoObjectException)  // pp get
// pp reset to defaults, set, save, load, get
KEL_EXCEPTION(EQaldoProgrammingSessionNotFound, EQaldoObjectException)
// The unit agent: a session already open, a parameter load that failed (its own text) or
// timed out, programming refused (its own text).
KEL_EXCEPTION(EQaldoSessionAlreadyOpen, Exception)
// The installer was asked whether to end a session another connection holds, and chose to
// leave it to its holder: asking again would only repeat the question.
KEL_EXCEPTION(EQaldoSessionLeftToItsHolder, EQaldoSessionAlreadyOpen)
KEL_EXCEPTION(EQaldoUnitParameterLoadFailed, EQaldoObjectException)
KEL_EXCEPTION(EQaldoUnitParameterLoadTimeout, EQaldoObjectException)
// "pp save" went out but no answer to it was understood in time: the unit may hold the new
// values. A time-out still, for the callers that treat one so.
KEL_EXCEPTION(EQaldoUnitSaveOutcomeUnknown, EQaldoCommandTimeOut)
// As above, the connection lost after the save went out: nothing more reaches the gateway.
KEL_EXCEPTION(EQaldoUnitSaveCutOff, EQaldoUnitSaveOutcomeUnknown)
// The unit (or the database copy) answered its save and holds the new values; a step after
// it failed, and the message tells which and why. No failed save.
KEL_EXCEPTION(EQaldoUnitSavedThenFailed, Exception)
// A change written value by value, some of whose values stood before one was refused or the
// connection was lost at it: a save that stood, told with what stood and what did not. The
// values that did not stand, by their attribute names, are read back from the gateway. Told
// says the same without the project's debt, for a command that saves the project after more
// objects; Lost: the connection was lost, so nothing more reaches the gateway.
class EQaldoChangeStoodInPart : public EQaldoUnitSavedThenFailed {
  KEL_CLASS(EQaldoChangeStoodInPart, EQaldoUnitSavedThenFailed)
 public:
  EQaldoChangeStoodInPart() = default;
  EQaldoChangeStoodInPart(std::string message, std::string told, bool lost,
                          std::vector<std::string> notStood)
      : EQaldoUnitSavedThenFailed(std::move(message)),
        NotStood(std::move(notStood)),
        Told(std::move(told)),
        Lost(lost) {}
  std::vector<std::string> NotStood;
  std::string Told;
  bool Lost = false;
};
// A write that had to start a session afresh found the unit no longer holding what its
// session read: nothing was written. The message names each value that differs, one a line.
KEL_EXCEPTION(EQaldoUnitChangedSinceRead, Exception)
KEL_EXCEPTION(EUnitProgrammingNotAllowed, Exception)

// Database and project commands.
KEL_EXCEPTION(EQaldoDBCopyFailed, EQaldoObjectException)  // dbcopy, with the server's reason
// dbset of an address that another object of the same place holds: the server's reason.
KEL_EXCEPTION(EQaldoAddressInUse, EQaldoCommandError)
// An add the gateway refused part way, whose half-made object it then refused to delete: the
// object stays on the gateway without what makes it what it is. The message is the add's own
// refusal; the object is named by its element, OID and the value it lacks.
class EQaldoHalfObjectStays : public EQaldoCommandError {
  KEL_CLASS(EQaldoHalfObjectStays, EQaldoCommandError)
 public:
  EQaldoHalfObjectStays() = default;
  EQaldoHalfObjectStays(std::string message, std::string kind, std::string oid, std::string lacks,
                        bool addressInUse)
      : EQaldoCommandError(std::move(message)),
        Kind(std::move(kind)),
        Oid(std::move(oid)),
        Lacks(std::move(lacks)),
        AddressInUse(addressInUse) {}
  std::string Kind;
  std::string Oid;
  std::string Lacks;
  // The add was refused because another object holds its address.
  bool AddressInUse = false;
};
// The half-made object of a refused add was told to the installer where the add met it (with
// whatever stood before it on the same road): nothing more is told of the add.
KEL_EXCEPTION(EQaldoHalfObjectTold, EAbort)
KEL_EXCEPTION(EQaldoProjectFailedToStart, EQaldoObjectException)  // project start

// Network commands and the network agents.
KEL_EXCEPTION(EQaldoNetworkSyncFailed,
              EQaldoObjectException)  // the synchroniser's agent, its own text
KEL_EXCEPTION(EUnravelUnitNotFound, EQaldoObjectException)        // DO unravel: "Unit not found"
KEL_EXCEPTION(ECheckUnravelFailed, EQaldoObjectException)         // the GUI's duplicate-unit check
KEL_EXCEPTION(EQaldoPCIFailedToReset, EQaldoObjectException)      // net open
KEL_EXCEPTION(EMMIFailed, EQaldoObjectException)                  // net check_unravel
KEL_EXCEPTION(EQaldoPortInUse, EQaldoObjectException)             // net open
KEL_EXCEPTION(EQaldoPortDoesntExist, Exception)                   // net open
KEL_EXCEPTION(EFlushFailedSyncInProgress, EQaldoObjectException)  // net flush
KEL_EXCEPTION(EProposedUnitIsNotABridge, EQaldoObjectException)   // net open
KEL_EXCEPTION(EUnableToCreateBridgeUnit, EQaldoObjectException)   // net open
KEL_EXCEPTION(ENetOpenMMIFailed, EQaldoObjectException)           // net open
// Not raised in this system; the network tools catch it.
KEL_EXCEPTION(EBridgeUnitNotFound, EQaldoObjectException)
// The GUI's network agent, when a unit of the wrong kind is added.
KEL_EXCEPTION(EAddingWirelessUnitToWiredNetwork, EQaldoObjectException)
KEL_EXCEPTION(EAddingWiredUnitToWirelessNetwork, EQaldoObjectException)
KEL_EXCEPTION(ENbxNotAccessible, EQaldoObjectException)                          // net open
KEL_EXCEPTION(ENetworkNotFound, EQaldoObjectException)                           // net open
KEL_EXCEPTION(EBridgeNotFound, EQaldoObjectException)                            // net open
KEL_EXCEPTION(EDornNotAccessible, EQaldoObjectException)                         // net open
KEL_EXCEPTION(EDornAccessDenied, EQaldoObjectException)                          // net open
KEL_EXCEPTION(EQaldoNetFailedToCloseOperationInProgress, EQaldoObjectException)  // net close
