// A step that takes an object out of the model, as the gateway client hands it to the program
// that shows the model: the program decides when it may run.
#pragma once

#include <functional>

class TKeshObject;

// frees: finds, each time it is asked, the object whose branch the step frees (none: gone
// already, or nothing is freed).
struct THeldModelStep {
  std::function<TKeshObject*()> Frees;
  std::function<void()> Run;
  // The step finds its object afresh when it runs and nothing once the object's workspace has
  // started to go: it may wait past every road and window.
  bool OutlivesItsRoad = false;
};
