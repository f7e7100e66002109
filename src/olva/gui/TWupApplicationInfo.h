// What the program tells about itself (its version strings) and about the system it runs
// on, and the key of the current user's hive under which the application keeps per-user
// window and list state.
#pragma once

#include <map>
#include <string>

// The program's version strings by name ("CompanyName", "FileVersion", ...). A Linux
// executable carries no version resource: the program states its strings at start-up, as
// it states its file version.
void SetProgramVersionStrings(const std::map<std::string, std::string>& strings);

class TWupApplicationInfo {
 public:
  // Fills every field.
  TWupApplicationInfo();

  std::string FileName;
  // From the program's version strings; empty when absent.
  std::string CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright,
      LegalTrademarks, OriginalFileName, ProductName, ProductVersion, Comments, Author, Telephone,
      Email, Address, WebSite, Fax, Support, FirmWareMin, FirmWareMax, ReleaseDate, PromotionLevel;
  // The operating system: its name, a code (3: a system other than the three Windows
  // families), its release as major, minor and build numbers, and its version text where
  // Windows had its service pack.
  std::string PlatformName;
  int PlatformCode = 0;
  std::string MajorVersion, MinorVersion, BuildNumber, ServicePack;

  // "Version " and FileVersion cut before its last full stop; empty for an empty FileVersion.
  std::string GetShortVersionText() const;
  // "Software\<CompanyName>\<title>", or "Software\<title>" without a company name; relative
  // to the current user's hive. The title is the application's.
  std::string GetRegistryKey() const;
  // Empty when it cannot be told.
  static std::string GetUserName();
  // At most 15 characters, as a buffer of 16 holds; empty when it cannot be told.
  static std::string GetComputerName();
};

// The application's title: the Qt application name.
std::string ApplicationTitle();
