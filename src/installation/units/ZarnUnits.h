// Start and end of the unit catalogue: every family module in a fixed order, computer
// interfaces first, ended in reverse. The bus model (InitialiseZarnModel) and the gateway
// client's agent factory must have started before.
#pragma once

void InitialiseZarnUnits();
void FinaliseZarnUnits();
