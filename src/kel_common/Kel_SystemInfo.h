// What a problem report tells about the machine it ran on. Every item may be missing on a
// given system: the texts answer "(unavailable)", the numbers raise, and the report leaves
// such an item out.
#pragma once

#include <cstdint>
#include <string>

// 1 "Identifier", 2 "VendorIdentifier", 3 "MMXIdentifier", 4 "DeviceDesc" of the numeric
// processor, 5 the measured speed as "%f MHz", 6 number of processors, 7 active processor
// mask, 8 processor revision.
std::string GetCpuInfo(int selector);
// Time-stamp counter ticks over 500 ms of the replaceable clock, in MHz.
double MeasureCpuSpeedMHz();
// 1 load in percent; 2 total and 3 available physical, 4 total and 5 available swap, 6
// total and 7 available virtual memory of the process, in bytes.
std::string GetMemoryInfo(int selector);
// The same figures as numbers; raises EInOutError when the system does not tell.
uint64_t MemoryFigure(int selector);
// The system's name and release, then " (build ", the kernel release and ")".
std::string GetWindowsVersionName();
// The executable that opens web pages, or an "Error : ..." text.
std::string GetDefaultBrowser();
// The path with links and relative parts resolved; the path itself when that fails.
std::string GetLongPathName(const std::string& path);
// Runs as the superuser or as a member of a group that may administer the machine.
bool IsAdminUser();
// Free bytes of the file system holding the path; raises EInOutError when it cannot be read.
uint64_t FreeDiskSpace(const std::string& path);
