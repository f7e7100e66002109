// The gateway client's side of a look (kel_common/Kel_Look.h): a command that would change what
// the gateway holds, sent while a look stands, is refused before it leaves, logged, told where
// it was refused, and raised as EQaldoWriteInLook naming the look and the command; a look that
// tries to write is found at once and does nothing. The check runs in TQaldoCommand::Execute.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Look.h"

// A refused write is this program's fault, never the gateway's answer: it is told to the
// installer as such where it is refused (WriteInLookMessage), so whoever meets it on the way up
// tells nothing more and shows no words of the gateway for it (an abort, as the error manager
// takes it).
KEL_EXCEPTION(EQaldoWriteInLook, EAbort)
inline constexpr int32_t WriteInLookMessage = 20120;
extern const char* const WriteInLookText;

// The command changes what the gateway holds or does: its database, its projects and their
// networks, a unit's programming, files, or the bus's values.
bool IsGatewayWrite(const std::string& commandText);

// Where the installer's message is told (none: at once, where the write was refused). A box
// shown inside the look would run its loop under the action that looks (its hourglass, its
// next question, the look still standing): the program's runner tells it once that has ended.
void SetWriteInLookTeller(std::function<void(std::function<void()>)> teller);

// Told of every write a look refused (the look's name and the command), after the log line and
// before the refusal is raised, in place of the installer's message; tests fail on it. Returns
// the one set before; none tells the installer (WriteInLookMessage).
using TWriteInLookEvent = std::function<void(const std::string& look, const std::string& command)>;
TWriteInLookEvent SetOnWriteInLook(TWriteInLookEvent event);

class TQaldoCommunicator;
// A test's way into the looks: run on each command a look sends that the rule lets out, just
// before it leaves; a write sent from it meets the rule as one of the look's own. Returns the
// one set before.
using TLookCommandSeam = std::function<void(TQaldoCommunicator* communicator)>;
TLookCommandSeam SetLookCommandSeam(TLookCommandSeam seam);
