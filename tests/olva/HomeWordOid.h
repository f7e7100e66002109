// The built-in word "home", which the phrases of older project files name by its OID.
#pragma once

#include <string>

inline const std::string HomeWordOid = "{22DD98A2-E75A-4F78-9625-FEF0E2FD53AF}";
