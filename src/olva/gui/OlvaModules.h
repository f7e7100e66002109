// Every module of the program starts in one fixed order, the order the registrations depend
// on: the message bus, the error, preference and log managers, the exception manager, the
// attribute kinds, the agents, the unit types, the standard applications, the application
// object, the numbered errors and the editor pages, then the application's own preferences,
// country table and installer defaults. They end in the reverse order. The program and the
// test suites that need the whole application start it through here.
#pragma once

void InitialiseOlvaModules();
void FinaliseOlvaModules();

// Starts the modules for its own life.
class TOlvaModules {
 public:
  TOlvaModules() { InitialiseOlvaModules(); }
  ~TOlvaModules() { FinaliseOlvaModules(); }
  TOlvaModules(const TOlvaModules&) = delete;
  TOlvaModules& operator=(const TOlvaModules&) = delete;
};
