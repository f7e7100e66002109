/*
 * One call covers every thread, and programs started by exec inherit it.
 */
#include "platform/Signals.h"

#include <csignal>

namespace plat {

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace plat
