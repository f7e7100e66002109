// Module start and end of the tag API in the program: the host is "localhost" and the
// application manager goes into the application object, which must exist.
#pragma once

void InitialiseTagApiModule();
void FinaliseTagApiModule();
