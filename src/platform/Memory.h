// Memory the process holds and no longer needs, given back to the system.
#pragma once

#include <cstddef>

namespace plat {

// Gives back the whole pages of memory that lie inside [begin, end) of a block the caller
// owns: they stop counting in the process's resident memory and read as zeros afterwards
// (writing to them takes fresh pages). The parts of the range outside whole pages are left
// as they are. Answers the bytes given back; 0 where the system refuses.
size_t GiveBackPages(char* begin, char* end);

}  // namespace plat
