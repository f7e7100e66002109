// Module start and end of the tag API in the program: the host is "localhost", the application
// manager goes into the application object, which must exist, and the model's steps that an
// object's loss leaves run once the call that met it has ended.
#pragma once

void InitialiseTagApiModule();
void FinaliseTagApiModule();
