// Every module of the browser program starts in one fixed order, the order the registrations
// depend on: the message bus, the error, preference and log managers, the exception manager,
// the attribute kinds, the agents, the unit types, the installation tool's preferences, the
// application object and its manager, the image registry and table with the micro-button
// pictures, the node-manager registries, the numbered messages, the form-help table and the
// hint collector. They end in the reverse order. The program and its test suite start them
// through here.
#pragma once

void InitialiseTobrinModules();
void FinaliseTobrinModules();

class TTobrinModules {
 public:
  TTobrinModules() { InitialiseTobrinModules(); }
  ~TTobrinModules() { FinaliseTobrinModules(); }
  TTobrinModules(const TTobrinModules&) = delete;
  TTobrinModules& operator=(const TTobrinModules&) = delete;
};
