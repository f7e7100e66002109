// Module start and end of the bus model, in the program's order: the gateway workspace gets
// its installation, the unit enumerations, the unit-type factory, the standard application
// table and the agents of the model. The gateway client's agent factory must exist first.
#pragma once

void InitialiseZarnModel();
void FinaliseZarnModel();
