// The modules the bus model stands on and the model's own, started in the program's order and
// ended in reverse: the mains of the suites of the model and of the libraries above it.
#pragma once

void StartBusModelModules();
void EndBusModelModules();
