// Whether a blocking call is waiting in the calling thread.
#pragma once

namespace plat {

// True while ProcessMessagesWhileWaiting runs in the calling thread: what it delivers runs in
// the middle of the call that waits.
bool InsideWait();

}  // namespace plat
