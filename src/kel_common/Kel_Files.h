// Program and temporary folders, quiet deletion and the version information of program files.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "kel_common/Kel_Exception.h"

// The running program's folder, with a trailing separator.
std::string GetProgramFolder();
// The temporary folder, with a trailing separator.
std::string GetTempFolder();
// Deletes the file; a failure is ignored.
void DeleteFileQuiet(const std::string& fileName);
bool HasFolderPart(const std::string& fileName);
// Whether a regular file of that name exists; false when it cannot be told.
bool FileExists(const std::string& path);
// The file of that name in the folder, found without regard to case (an exact match first);
// the folder followed by the name when there is none. The folder ends with a separator.
std::string FindFileInFolder(const std::string& folder, const std::string& name);

// A file that holds more than its reader takes.
KEL_EXCEPTION(EFileTooLarge, EInOutError)

// The bytes of a regular file, read to their end whatever size the file gave when it was
// opened. Only a regular file is read: a FIFO would wait for a writer for ever, and a folder
// or a device has no content to go by. A file that is none, or cannot be opened, raises
// EInOutError "Cannot open file ..."; one that cannot be read, "Cannot read file ...". A file
// that holds more than maxSize bytes raises EFileTooLarge once that much has been read.
std::string ReadRegularFile(const std::string& fileName,
                            size_t maxSize = std::numeric_limits<size_t>::max());

struct TFixedFileVersion {
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint16_t Release = 0;
  uint16_t Build = 0;
  uint16_t Flags = 0;
};

// Linux executables carry no version resource: the program states its own version at
// start-up, and that is the version information of its file.
void SetFixedFileVersion(const std::string& fileName, const TFixedFileVersion& version);
// False when the file has no version information.
bool GetFixedFileVersion(const std::string& fileName, TFixedFileVersion* version = nullptr);
