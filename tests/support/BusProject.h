// The gateway project the suites share, in the gateway simulator's fixture form: project
// "HOME" with network 254 "Main" (running, oid 20), its application 56 "Lighting" (oid 30)
// with group 7 "Kitchen" (oid 40) and that group's level 3 "Dim" (oid 41). A suite extends it
// with the rows its tests need.
#pragma once

#include <string>

struct TBusProject {
  std::string Groups = {};        // rows after group 7, in application 56
  std::string Applications = {};  // rows after application 56, in network 254
  std::string Units = {};         // rows after the applications, in network 254
  std::string Networks = {};      // rows after network 254, in project HOME
  std::string Projects = {};      // rows after project HOME

  std::string Xml() const;
};
