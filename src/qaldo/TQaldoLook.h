// The gateway client's side of a look (kel_common/Kel_Look.h): a command that would change what
// the gateway holds, sent while a look stands, is refused before it leaves, logged, told to the
// event, and raised as EQaldoWriteInLook naming the look and the command; a look that tries to
// write is found at once and does nothing. The check runs in TQaldoCommand::Execute.
#pragma once

#include <functional>
#include <string>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Look.h"

KEL_EXCEPTION(EQaldoWriteInLook, Exception)

// The command changes what the gateway holds or does: its database, its projects and their
// networks, a unit's programming, files, or the bus's values.
bool IsGatewayWrite(const std::string& commandText);

// Told of every write a look refused (the look's name and the command), after the log line and
// before the refusal is raised; tests fail on it. Returns the one set before.
using TWriteInLookEvent = std::function<void(const std::string& look, const std::string& command)>;
TWriteInLookEvent SetOnWriteInLook(TWriteInLookEvent event);
