// A text as lines, the way the run-time's string lists read and write it: CR, LF and CR LF
// each end a line; written lines are ended by CR LF.
#pragma once

#include <limits>
#include <string>
#include <vector>

std::vector<std::string> SplitTextLines(const std::string& text);
// The lines with the separator between them (none after the last).
std::string JoinTextLines(const std::vector<std::string>& lines, const std::string& separator);
// The lines of a regular file (ReadRegularFile): raises EInOutError when it is none or cannot
// be read, EFileTooLarge when it holds more than maxSize bytes.
std::vector<std::string> ReadTextFileLines(const std::string& fileName,
                                           size_t maxSize = std::numeric_limits<size_t>::max());
// The text of a file of the lines, each ended by CR LF.
std::string TextFileText(const std::vector<std::string>& lines);
// Replaces the file as a whole (the old one stays when the write fails). Raises EInOutError
// when it cannot be written.
void WriteTextFileLines(const std::string& fileName, const std::vector<std::string>& lines);
