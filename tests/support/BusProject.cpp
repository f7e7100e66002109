/*
 * Builds the project's XML from fixed rows and the suite's own, which are inserted unescaped just
 * before the closing tag of the element they belong to, so they must be well-formed.
 */
#include "support/BusProject.h"

std::string TBusProject::Xml() const {
  return R"(<?xml version="1.0"?>
<qaldo-sim>
  <project name="HOME">
    <Network oid="20" TagName="Main" Address="254" NetworkNumber="254" live-state="running">
      <Application oid="30" Address="56" TagName="Lighting">
        <Group oid="40" Address="7" TagName="Kitchen">
          <Level oid="41" Value="3" Address="3" TagName="Dim"/>
        </Group>
)" + Groups +
         "      </Application>\n" + Applications + Units + "    </Network>\n" + Networks +
         "  </project>\n" + Projects + "</qaldo-sim>\n";
}
