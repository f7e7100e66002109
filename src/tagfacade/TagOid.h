// Tag-database OIDs and paths: "N254" names network 254 of the current project, "N254,A56"
// application 56 in it and "N254,A56,G3" group 3 of that application; "P0" names the first
// project of the gateway's list. A path puts the workspace type "TAGDB" and "|" before the OID.
#pragma once

#include <cstdint>
#include <string>

enum TTagOidKind : uint8_t {
  tokInvalid = 0,
  tokProject = 1,
  tokNetwork = 2,
  tokApplication = 3,
  tokGroup = 4
};

struct TTagOidNumbers {
  int32_t Network = 0;
  int32_t Application = 0;
  int32_t Group = 0;
  int32_t Project = 0;
};

// What the OID names. A part that looks like a number but is none (as "1.5") raises
// EConvertError.
TTagOidKind ParseTagOid(const std::string& oid);
// The same, with the numbers of the parts that are numbers.
TTagOidKind ParseOidNumbers(const std::string& oid, TTagOidNumbers& numbers);

// Only the part of a path after its first "|" is read.
bool NetworkNumberFromPath(const std::string& path, int32_t& network);
bool ApplicationNumberFromPath(const std::string& path, int32_t& application);
bool GroupNumberFromPath(const std::string& path, int32_t& group);

// Each number must lie in 0..255 (assertion).
std::string BuildNetworkPath(int32_t network);
std::string BuildApplicationPath(int32_t network, int32_t application);
std::string BuildGroupPath(int32_t network, int32_t application, int32_t group);
