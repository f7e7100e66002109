/*
 * Registers one agent class for both ten-key remote classes and takes those registrations out
 * again; the agent factory must exist before they are added.
 */
#include "installation/units/wireless/Kel_TZarnRemoteControlQaldoAgent.h"

#include "installation/units/wireless/Kel_TWirelessRemote10.h"
#include "installation/units/wireless/WirelessInputModules.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/TQaldoWorkSpace.h"

void InitialiseRemoteControlAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  factory->RegisterAgent(TWirelessRemote10::StaticClass(),
                         TZarnRemoteControlQaldoAgent::StaticClass());
  factory->RegisterAgent(TWirelessRemote10Plus::StaticClass(),
                         TZarnRemoteControlQaldoAgent::StaticClass());
}

void FinaliseRemoteControlAgents() {
  // Matches the agent class, not the unit class, so a single test takes out both registrations.
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TZarnRemoteControlQaldoAgent::StaticClass();
  });
}
