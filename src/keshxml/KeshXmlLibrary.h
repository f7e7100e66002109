// The object-model framework on the message bus: the attribute kinds, the expressions and the
// studio.
#pragma once

#include "kel_common/Kel_LibraryStart.h"

void InitialiseKeshXmlLibrary();
void FinaliseKeshXmlLibrary();

using TKeshXmlLibrary = TLibraryScope<InitialiseKeshXmlLibrary, FinaliseKeshXmlLibrary>;
