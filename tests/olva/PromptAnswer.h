// The time-outs of the tests that talk to the simulated unit over a pseudo-terminal.
#pragma once

#include <cstdint>

// How long the tests give a unit that answers at once: far more than it needs even on a loaded
// machine. The unit's own short time-out of 100 ms is tested on a line that keeps a fake clock.
constexpr uint32_t PromptAnswerMs = 1000;
