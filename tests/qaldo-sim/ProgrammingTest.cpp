// Programming locks and sessions across connections, and a parameter load, edit and save.
#include "SimTestSupport.h"

namespace simtest {
namespace {

// Takes the programming commands through the order they need: pp lock on a network, pp start of a
// session under that lock, then load, get, set and save of unit parameters, and at the end pp end
// and pp unlock. A session holds values of its own, so a set reaches a unit only through a save.
// The bus and the database are separate places, and /db/ in front picks the database. Locks belong
// to a connection, which is why two tests open a second one.
class ProgrammingTest : public SimTest {};

TEST_F(ProgrammingTest, ALockHeldByOneConnectionIsRefusedToAnother) {
  auto other = Connect();
  RunTable({{"pp lock TheLock_Net254 !20", {"200 OK"}},
            {"pp lock TheLock_Net254 !20", {"200 OK"}},  // the holder may ask again
            {"pp lock TheLock_Net99 !99", {"401 Bad object or device ID: Network not found"}}});
  EXPECT_EQ(
      Texts(other->Command(2, "pp lock TheLock_Net254 !20")),
      (std::vector<std::string>{"425 Lock failed: TheLock_Net254 is held by another connection"}));
  // Another lock name on the database copy is free.
  EXPECT_EQ(Texts(other->Command(3, "pp lock TheLock_DbHOMENet254 /db/!20")),
            (std::vector<std::string>{"200 OK"}));
  // Sessions may be opened under a held lock from any connection; the names are the server's.
  EXPECT_EQ(Texts(other->Command(4, "pp start S2 TheLock_Net254")),
            (std::vector<std::string>{"200 OK"}));
  // S2 was opened by the other connection, yet the name is taken here too, pp units shows it and
  // pp end closes it. The lock cannot be released while S2 is open; after pp end it can, but only
  // once.
  RunTable({
      {"pp start S2 TheLock_Net254",
       {"408 Operation failed: Unable to create programming session: S2 is open"}},
      {"pp start S3 NoSuchLock",
       {"408 Operation failed: Unable to create programming session: no lock NoSuchLock"}},
      {"pp units", {"121 name=S2 lock=TheLock_Net254"}},
      {"pp unlock TheLock_Net254",
       {"426 Unlock failed: programming sessions are open under TheLock_Net254"}},
      {"pp end S2", {"200 OK"}},
      {"pp end S2", {"408 Operation failed: Programming session not found"}},
      {"pp units", {"122 no open sessions"}},
      {"pp unlock TheLock_Net254", {"200 OK"}},
      {"pp unlock TheLock_Net254", {"426 Unlock failed: no lock TheLock_Net254"}},
  });
  // The connection that was refused at the start now gets the lock.
  EXPECT_EQ(Texts(other->Command(5, "pp lock TheLock_Net254 !20")),
            (std::vector<std::string>{"200 OK"}));
}

TEST_F(ProgrammingTest, CancelLockDropsEveryLockOfTheNetworkWithItsSessions) {
  auto other = Connect();
  // Lock and session are made on the second connection, while the cancel below comes from the
  // first: cancel_lock works for a connection that does not hold the lock.
  EXPECT_EQ(Texts(other->Command(2, "pp lock TheLock_Net254 !20")),
            (std::vector<std::string>{"200 OK"}));
  EXPECT_EQ(Texts(other->Command(3, "pp start S1 TheLock_Net254")),
            (std::vector<std::string>{"200 OK"}));
  RunTable({{"pp lock TheLock_DbHOMENet254 /db/!20", {"200 OK"}},
            {"pp cancel_lock !20", {"200 OK"}},
            {"pp units", {"122 no open sessions"}},
            {"pp lock TheLock_Net254 !20", {"200 OK"}},
            // The database lock named another network key and stands.
            {"pp unlock TheLock_DbHOMENet254", {"200 OK"}},
            {"pp cancel_lock !99", {"408 Operation failed: Network not found"}}});
}

TEST_F(ProgrammingTest, ParametersLoadFromTheBusAndSaveIntoTheDatabaseCopy) {
  // Before a load the session has no values, so even * fails. The values that were set survive the
  // reset after them: Burden goes from 1 to 0, while KITCHEN and 56 255 are what the save writes.
  // The sixbit check refuses the lower-case kitchen, and Colour is refused because the loaded unit
  // has no such parameter. The session was loaded from a DIM4, so it cannot be saved to !51, whose
  // type or version differs, but can be saved to !50.
  RunTable({
      {"pp lock L /db/!20", {"200 OK"}},
      {"pp start S L", {"200 OK"}},
      {"pp get S *", {"408 Operation failed: No valid or current value for parameter *"}},
      {"pp load S //HOME/p/254/12",
       {"120-read 1/5", "120-read 2/5", "120-read 3/5", "120-read 4/5", "120-read 5/5", "200 OK"}},
      {"pp get S *",
       {"315-UnitType=DIM4", "315-UnitName=DIMMER1", "315-Application=56 202",
        "315-GroupAddress=7 255", "315 Burden=1"}},
      {"pp get S unitname", {"315 UnitName=DIMMER1"}},
      {"pp get S Colour", {"460 No such parameter: Colour"}},
      {"pp set S UnitName kitchen", {"462 Character out of sixbit range"}},
      {"pp set S Colour red", {"460 No such parameter: Colour"}},
      {"pp set S UnitName KITCHEN", {"200 OK"}},
      {"pp set S Application 56 255", {"200 OK"}},
      {"PP RESET_TO_DEFAULTS S", {"200 OK"}},
      {"pp get S Burden", {"315 Burden=0"}},
      {"pp save S /db/!51",
       {"408 Operation failed: Destination version or type do not match source"}},
      {"pp save S /db/!99", {"408 Operation failed: No such address /db/!99"}},
      {"pp save S /db/!50",
       {"120-saved 1/5", "120-saved 2/5", "120-saved 3/5", "120-saved 4/5", "120-saved 5/5",
        "200 OK"}},
      {"pp quickget /db/!50 UnitName", {"315 UnitName=KITCHEN"}},
      {"pp quickget /db/!50 Application", {"315 Application=56 255"}},
      // The unit on the bus keeps its values until a live save.
      {"pp quickget !50 UnitName", {"315 UnitName=DIMMER1"}},
      {"pp quickget !50 Colour", {"460 Parameter not found: Colour"}},
      {"pp quickget !99 UnitName", {"401 Bad object or device ID: Element !99 not found"}},
      {"pp load S //HOME/p/254/99", {"408 Operation failed: No such address //HOME/p/254/99"}},
      {"pp load NOSESSION !50", {"408 Operation failed: Programming session not found"}},
      {"pp end S", {"200 OK"}},
      {"pp unlock L", {"200 OK"}},
  });
}

TEST_F(ProgrammingTest, ANewDatabaseUnitTakesTheParameterNamesOfItsType) {
  auto relay = Run("DBAdd !20 Unit");
  auto odd = Run("DBAdd !20 Unit");
  ASSERT_EQ(relay[0].rfind("301 OID=", 0), 0u);
  ASSERT_EQ(odd[0].rfind("301 OID=", 0), 0u);
  // The OID follows the eight characters of "301 OID=". The pp commands want /db/ in front of it,
  // and substr(4) below cuts that off again for dbset.
  std::string r = "/db/!" + relay[0].substr(8), o = "/db/!" + odd[0].substr(8);
  // The fixture has a REL8, so the first unit gets that type's names with empty values, and Colour
  // is refused. What is saved as UnitName also reads back as Partname. No unit has the type ODD1,
  // so the second session starts without names and accepts Colour.
  RunTable({
      {"dbset " + r.substr(4) + "/UnitType REL8", {"200 OK"}},
      {"dbset " + o.substr(4) + "/UnitType ODD1", {"200 OK"}},
      {"pp lock L /db/!20", {"200 OK"}},
      {"pp start S L", {"200 OK"}},
      {"pp load S " + r, {"200 OK"}},
      {"pp get S *", {"315-UnitType=", "315 UnitName="}},  // the names of unit 13, a REL8
      {"pp set S Colour red", {"460 No such parameter: Colour"}},
      {"pp set S UnitName NEWRELAY", {"200 OK"}},
      {"pp save S " + r, {"120-saved 1/2", "120-saved 2/2", "200 OK"}},
      {"pp quickget " + r + " Partname", {"315 Partname=NEWRELAY"}},
      {"pp end S", {"200 OK"}},
      // A type no unit on the server has: whatever is written is kept.
      {"pp start S L", {"200 OK"}},
      {"pp load S " + o, {"200 OK"}},
      {"pp get S *", {"408 Operation failed: No valid or current value for parameter *"}},
      {"pp set S Colour red", {"200 OK"}},
      {"pp get S Colour", {"315 Colour=red"}},
      {"pp end S", {"200 OK"}},
  });
  // A type no unit has, whose parameters the fixture lists: a new unit takes their values.
  {
    std::lock_guard lock(Server->State().Mutex);
    // Puts the unit-spec just before the closing root tag. Its type holds two names with two
    // blanks between them, the second in lower case, and ODD1 must still match.
    ASSERT_EQ(Server->State().Db.LoadFixtureText(
                  std::string(kFixture).insert(std::string(kFixture).rfind("</qaldo-sim>"),
                                               R"(<unit-spec type="ODD0  odd1">
                                                    <param name="UnitName" value=""/>
                                                    <param name="Burden" value="0"/>
                                                  </unit-spec>)")),
              "");
  }
  auto unit = Run("DBAdd !20 Unit");
  ASSERT_EQ(unit[0].rfind("301 OID=", 0), 0u);
  const std::string u = "/db/!" + unit[0].substr(8);
  // The listed parameters now give names and values, such as Burden=0, and they also set the
  // limit: Colour, accepted for this type before, is refused.
  RunTable({
      {"dbset " + u.substr(4) + "/UnitType ODD1", {"200 OK"}},
      {"pp lock L /db/!20", {"200 OK"}},
      {"pp start S L", {"200 OK"}},
      {"pp load S " + u, {"200 OK"}},
      {"pp get S *", {"315-UnitName=", "315 Burden=0"}},
      {"pp set S Colour red", {"460 No such parameter: Colour"}},
  });
  // A unit-spec without a type must make the load fail. The database here is a temporary one, so
  // the server's own is not touched.
  EXPECT_NE(sim::Database().LoadFixtureText("<qaldo-sim><unit-spec/></qaldo-sim>"), "");
}

TEST_F(ProgrammingTest, ParameterSyncBringsTheDatabaseCopyUpToTheBus) {
  // The save goes to !50 on the bus, so the database copy still reads DIMMER1; Psync then carries
  // LIVE over without a save to /db/.
  RunTable(
      {{"pp lock L !20", {"200 OK"}},
       {"pp start S L", {"200 OK"}},
       {"pp load S !50",
        {"120-read 1/5", "120-read 2/5", "120-read 3/5", "120-read 4/5", "120-read 5/5", "200 OK"}},
       {"pp set S UnitName LIVE", {"200 OK"}},
       {"pp save S !50",
        {"120-saved 1/5", "120-saved 2/5", "120-saved 3/5", "120-saved 4/5", "120-saved 5/5",
         "200 OK"}},
       {"pp quickget /db/!50 UnitName", {"315 UnitName=DIMMER1"}},
       {"do !50 Psync", {"202 Done"}},
       {"pp quickget /db/!50 UnitName", {"315 UnitName=LIVE"}}});
}

}  // namespace
}  // namespace simtest
