// Whether a blocking call is waiting in the calling thread.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// True while ProcessMessagesWhileWaiting runs in the calling thread: what it delivers runs in
// the middle of the call that waits.
bool InsideWait();

// How many waits the calling thread is in: what runs at a greater depth than a call started at
// runs in the middle of that call, started by something else.
size_t WaitDepth();

// What the innermost wait of the calling thread waits on, as its caller named it; empty outside
// any wait.
std::string WaitingFor();

}  // namespace plat
