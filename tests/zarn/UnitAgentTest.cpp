// The unit agent against the simulator: parameters read and written under counted locks and
// named sessions, another client's lock and session, hints on failed loads, the checksum skip,
// re-addressing, cloning, alignment, transfers between bus and database, synchronise commands
// and live reads.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/ReplyClock.h"
#include "UnitAgentSupport.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "qaldo/QaldoExceptions.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "qaldo/TQaldoCommunicator.h"
#include "support/ExpectFailure.h"
#include "qaldo/commands/TqdcPP.h"

using namespace qtest;
using namespace ztest;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Lines = std::vector<std::string>;

namespace {

const std::string Live12 = "TheLockSession_Net254_Unit12";
const std::string Live13 = "TheLockSession_Net254_Unit13";
const std::string Db12 = "TheLockSession_DbHOMENet254_Unit12";
const std::string Db13 = "TheLockSession_DbHOMENet254_Unit13";

// The lines that begin with the text.
Lines Starting(const Lines& lines, const std::string& text) {
  Lines found;
  for (const std::string& line : lines)
    if (line.rfind(text, 0) == 0) found.push_back(line);
  return found;
}

TEST_F(UnitAgentTest, ParametersAreReadAndWrittenUnderTheNetworksLockAndTheUnitsSession) {
  TZarnUnit* dimmer = Unit(12);
  ASSERT_EQ(dimmer->ClassType(), TZarnUnitGeneric::StaticClass());
  dimmer->LoadWith({"ProgrammingParameters"});
  EXPECT_EQ(Sent(), (Lines{"project use HOME", "pp lock TheLock_Net254 !20", "pp units",
                           "pp start " + Own(Live12) + " TheLock_Net254",
                           "pp load " + Own(Live12) + " //HOME/p/254/12 all",
                           "pp get " + Own(Live12) + " *"}));
  EXPECT_EQ(dimmer->GetApplication()->GetNumber(), 56);
  EXPECT_EQ(dimmer->GetApplication2()->GetNumber(), 255);
  EXPECT_EQ(dimmer->GetUnitAddress(), 12);
  EXPECT_EQ(dimmer->LiveSessionName, Own(Live12));
  EXPECT_TRUE(Main->LiveLock.Held);
  EXPECT_EQ(Main->LiveLock.UseCount, 1);
  EXPECT_EQ(Main->GetStatus(), "ok");

  // Written with the session open: the parameters of the gateway kinds that are active, the
  // applications' text among them; the tag name beside them once their save stood.
  dimmer->SetUnitName("kitchen");
  dimmer->SaveWith({"ProgrammingParameters"});
  EXPECT_EQ(
      Sent(),
      (Lines{"get !50 state", "pp set " + Own(Live12) + " Application 56 255",
             "pp set " + Own(Live12) + " Project HOME", "pp set " + Own(Live12) + " UnitAddress 12",
             "pp set " + Own(Live12) + " UnitName KITCHEN", "pp save " + Own(Live12) + " !50",
             "dbset !50/TagName DIMMER", "project save HOME"}));
  EXPECT_EQ(dimmer->State->GetAsString(), "ok");

  // Ending the session resynchronises the database copy; the last session frees the lock.
  dimmer->LoadWith({"ProgrammingUnlock"});
  EXPECT_EQ(Sent(), (Lines{"pp end " + Own(Live12), "do !50 qsync", "pp units",
                           "pp unlock TheLock_Net254"}));
  EXPECT_FALSE(Main->LiveLock.Held);
  EXPECT_FALSE(dimmer->HasNetworkSession());
  EXPECT_EQ(QuickGet("!50", "UnitName"), "KITCHEN");
  EXPECT_EQ(QuickGet("/db/!50", "UnitName"), "KITCHEN");

  // A read-only read of the database copy ends its session and lock at once.
  dimmer->LoadWith({"ProgrammingParameters", "Database", "ReadOnly"});
  EXPECT_EQ(Sent(),
            (Lines{"project use HOME", "pp lock TheLock_DbHOMENet254 /db/!20", "pp units",
                   "pp start " + Own(Db12) + "_RO TheLock_DbHOMENet254",
                   "pp load " + Own(Db12) + "_RO /db/!50 all", "pp get " + Own(Db12) + "_RO *",
                   "pp end " + Own(Db12) + "_RO", "pp units", "pp unlock TheLock_DbHOMENet254"}));
  EXPECT_FALSE(Main->DatabaseLock.Held);
}

TEST_F(UnitAgentTest, LocksAreCountedAcrossUnitsAndAnotherClientsLockIsShared) {
  Unit(12)->LoadWith({"ProgrammingLock"});
  Unit(13)->LoadWith({"ProgrammingLock"});
  EXPECT_EQ(Starting(Sent(), "pp lock"), Lines{"pp lock TheLock_Net254 !20"});
  EXPECT_EQ(Main->LiveLock.UseCount, 2);
  // Unit 13's session is still listed: the lock stays.
  Unit(12)->LoadWith({"ProgrammingUnlock"});
  EXPECT_THAT(Sent(), Not(Contains(HasSubstr("pp unlock"))));
  EXPECT_EQ(Main->LiveLock.UseCount, 1);

  // Another client is refused the lock: its lock counts beside the session listed under it,
  // and it opens a session of its own.
  Other = Connect();
  TZarnNetwork* theirs = LoadHome(Other.get())->Networks->FindByNumber(254);
  TZarnUnit* their12 = theirs->Units->FindByAddress(12);
  their12->LoadWith({"ProgrammingLock"});
  EXPECT_EQ(theirs->LiveLock.UseCount, 2);
  EXPECT_EQ(their12->LiveSessionName, Own(Live12, Other.get()));
  // Unit 13's session is ours: theirs fails and keeps no name, so that no unlock of theirs
  // ends ours.
  TZarnUnit* their13 = theirs->Units->FindByAddress(13);
  EXPECT_THROW(their13->LoadWith({"ProgrammingParameters"}), EQaldoSessionAlreadyOpen);
  EXPECT_EQ(their13->LiveSessionName, "");
  Sent();
  their12->LoadWith({"ProgrammingUnlock"});
  their13->LoadWith({"ProgrammingUnlock"});
  EXPECT_THAT(Sent(), Not(Contains(HasSubstr("pp unlock"))));
  EXPECT_THAT(SessionsOnServer(), Contains(Own(Live13)));
  Unit(13)->LoadWith({"ProgrammingUnlock"});
  EXPECT_THAT(Sent(), Contains("pp unlock TheLock_Net254"));
}

TEST_F(UnitAgentTest, FailedLoadsCarryTheirHints) {
  TZarnUnit* dimmer = Unit(12);
  Server->Fault(Answer("pp load", "408 Operation failed: Read failed at address 12"));
  ExpectFailure<EQaldoUnitParameterLoadFailed>([&] { dimmer->LoadWith({"ProgrammingParameters"}); },
                                               "Is unit connected to Zarn?|");
  // The failed read ended the session it opened; a read that times out matches no hint.
  EXPECT_FALSE(dimmer->HasNetworkSession());
  dimmer->LoadWith({"ProgrammingLock", "ProgrammingLoad"});
  TOwned<TZarnUnitQaldoAgent> agent(New<TZarnUnitQaldoAgent>());
  agent->Target = dimmer;
  Server->Fault("silence for \"pp get\" times 1");
  {
    // Only the read the gateway leaves unanswered is waited out.
    TReplyClock clock(Server->Sim());
    clock.JumpOnceFaultsTaken();
    plat::TScopedClock scope(clock);
    ExpectFailure<EQaldoUnitParameterLoadTimeout>([&] { agent->ReadAllParameters(false); }, "");
  }
  // A family takes a base hint away and adds its own.
  agent->RemoveHint(EQaldoUnitFailedToRead::StaticClass(), UnitConnectedHint);
  agent->AddHint(EQaldoObjectException::StaticClass(), "Check the unit");
  EXPECT_EQ(agent->Hints.HintsFor(EQaldoUnitFailedToRead()), "Check the unit|");
  EXPECT_EQ(agent->Hints.HintsFor(EQaldoCommandTimeOut()), "Is unit connected to Zarn?|");
}

// The faults at each command of a read and of a write to the unit on the bus: refused,
// silent, garbled, answered late, connection dropped.
TEST_F(UnitAgentTest, NoFaultAtAnyStepLeavesTheUnitLockedOut) {
  TZarnUnit* dimmer = Unit(12);
  ExpectGivenBackAfterEveryFault(
      dimmer, FaultsAt({"pp lock", "pp start", "pp load", "pp get", "pp end"}), [&] {
        dimmer->LoadWith({"DisableEventPortDuringOperation", "ProgrammingParameters", "ReadOnly"});
      });
  ExpectGivenBackAfterEveryFault(dimmer, FaultsAt({"pp set", "pp save", "pp end"}), [&] {
    dimmer->SaveWith({"ProgrammingParameters"});
    dimmer->LoadWith({"ProgrammingUnlock"});
  });
}

// Two installers on one unit, each through a connection of its own: the session is its
// holder's until the holder ends it.
TEST_F(UnitAgentTest, AnotherHoldersSessionIsLeftToItAndOneLeftOpenHereIsEnded) {
  Other = Connect();
  TZarnUnit* their12 = LoadHome(Other.get())->Networks->FindByNumber(254)->Units->FindByAddress(12);
  their12->LoadWith({"ProgrammingParameters"});
  TZarnUnit* dimmer = Unit(12);
  Sent();
  for (const TRequestList& request :
       {TRequestList{"ProgrammingParameters"}, TRequestList{"ProgrammingLock"}}) {
    EXPECT_THROW(dimmer->LoadWith(request), EQaldoSessionAlreadyOpen);
    EXPECT_EQ(dimmer->LiveSessionName, "");
    dimmer->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
  }
  EXPECT_EQ(Starting(Sent(), "pp end"), Lines{});
  // A read-only read has a session of its own.
  dimmer->LoadWith({"ProgrammingParameters", "ReadOnly"});
  EXPECT_EQ(Starting(Sent(), "pp end"), Lines{"pp end " + Own(Live12) + "_RO"});
  // The holder's edits reach the unit through its own session.
  their12->SetUnitName("hall");
  their12->SaveWith({"ProgrammingParameters"});
  EXPECT_EQ(QuickGet("!50", "UnitName"), "HALL");
  their12->LoadWith({"ProgrammingUnlock"});
  EXPECT_EQ(SessionsOnServer(), Lines{});
  Sent();

  // An end of ours that meets silence twice leaves the session on the server, still counted
  // under the lock; the next start ends it and opens the unit's session afresh.
  dimmer->LoadWith({"ProgrammingLock"});
  Server->Fault("silence for \"pp end\" times 1");
  Server->Fault("silence for \"pp end\" times 1");
  {
    // Each end the gateway leaves unanswered is waited out; the list of sessions that
    // follows is answered.
    TReplyClock clock(Server->Sim());
    clock.JumpOnceFaultsTaken();
    plat::TScopedClock scope(clock);
    EXPECT_THROW(dimmer->LoadWith({"ProgrammingUnlock"}), EQaldoCommandTimeOut);
  }
  EXPECT_EQ(SessionsOnServer(), Lines{Own(Live12)});
  EXPECT_THAT(Sent(), Not(Contains(HasSubstr("pp unlock"))));
  dimmer->LoadWith({"ProgrammingParameters"});
  const Lines sent = Sent();
  EXPECT_EQ(Starting(sent, "pp end"), Lines{"pp end " + Own(Live12)});
  EXPECT_THAT(sent, Contains("pp start " + Own(Live12) + " TheLock_Net254"));
  EXPECT_EQ(dimmer->LiveSessionName, Own(Live12));
  dimmer->LoadWith({"ProgrammingUnlock"});
  EXPECT_EQ(SessionsOnServer(), Lines{});
  EXPECT_FALSE(Main->LiveLock.Held);
}

// Three installers on one gateway. The first one's connection drops at each step of a read and
// of a write to unit 12: what it leaves on the server is ended by neither of the others unasked.
// The second is told and leaves it to its holder; the third is told, ends it, and reads and
// writes the unit.
TEST_F(UnitAgentTest, ASessionALostConnectionLeftIsEndedOnlyByAnInstallersChoice) {
  TZarnUnit* dimmer = Unit(12);
  struct Row {
    std::string Name;
    std::vector<std::string> Steps;
    std::function<void()> Request;
  };
  const std::vector<Row> rows = {
      {"read",
       {"pp lock", "pp start", "pp load", "pp get"},
       [&] { dimmer->LoadWith({"ProgrammingParameters"}); }},
      {"write",
       {"pp set", "pp save", "pp end"},
       [&] {
         dimmer->LoadWith({"ProgrammingParameters"});
         dimmer->SetUnitName("porch");
         dimmer->SaveWith({"ProgrammingParameters"});
         dimmer->LoadWith({"ProgrammingUnlock"});
       }},
  };
  auto unit12Of = [this](TQaldoWorkSpace* ws) {
    return LoadHome(ws)->Networks->FindByNumber(254)->Units->FindByAddress(12);
  };
  int leftBehind = 0;
  for (const Row& row : rows)
    for (const TStepFault& fault : FaultsAt(row.Steps)) {
      if (!fault.Drops) continue;
      SCOPED_TRACE(row.Name + ", " + fault.Name);
      Server->Fault(fault.Rule);
      EXPECT_ANY_THROW(row.Request());
      WaitUntilLost(Ws->Communicator);
      const Lines left = SessionsOnServer();
      leftBehind += !left.empty();
      {
        TOwned<TQaldoWorkSpace> second = Connect();
        TZarnUnit* theirs = unit12Of(second.get());
        TSessionQuestion question(2);
        if (left.empty()) {
          theirs->LoadWith({"ProgrammingParameters"});
          theirs->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
        } else {
          EXPECT_THROW(theirs->LoadWith({"ProgrammingParameters"}), EQaldoSessionLeftToItsHolder);
        }
        EXPECT_EQ(question.Asked, left.size());
        EXPECT_EQ(SessionsOnServer(), left);
      }
      {
        TOwned<TQaldoWorkSpace> third = Connect();
        TZarnUnit* theirs = unit12Of(third.get());
        TSessionQuestion question(1);
        theirs->LoadWith({"ProgrammingParameters"});
        EXPECT_EQ(question.Asked, left.size());
        theirs->SetUnitName("hall");
        theirs->SaveWith({"ProgrammingParameters"});
        theirs->LoadWith({"ProgrammingUnlock"});
        EXPECT_EQ(SessionsOnServer(), Lines{});
      }
      // The first comes back and closes its unit: it has nothing left to end.
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      EXPECT_EQ(QuickGet("!50", "UnitName"), "HALL");
      dimmer->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
      EXPECT_EQ(SessionsOnServer(), Lines{});
      Sent();
    }
  EXPECT_GT(leftBehind, 0) << "no step left a session behind";
}

// The gateway restarts between two programs: the first one's connection goes with it, the
// second opens unit 12 afresh (a session of the same name), and the first comes back. Whether
// the first closed its unit while the gateway was gone or once it was back, or wrote it once
// back, the second's session and its save stay its own.
TEST_F(UnitAgentTest, AfterAGatewayRestartASessionOfOurNameIsNotOurs) {
  TZarnUnit* dimmer = Unit(12);
  enum TRoad { ClosedWhileGone, ClosedOnceBack, WrittenOnceBack };
  for (const TRoad road : {ClosedWhileGone, ClosedOnceBack, WrittenOnceBack}) {
    SCOPED_TRACE(road == ClosedWhileGone  ? "closed while the gateway was gone"
                 : road == ClosedOnceBack ? "closed once it was back"
                                          : "written once it was back");
    dimmer->LoadWith({"ProgrammingParameters"});
    Server->Restart();
    WaitUntilLost(Ws->Communicator);
    Other = Connect();
    TZarnUnit* their12 =
        LoadHome(Other.get())->Networks->FindByNumber(254)->Units->FindByAddress(12);
    their12->LoadWith({"ProgrammingParameters"});
    if (road == ClosedWhileGone) {
      EXPECT_ANY_THROW(dimmer->LoadWith({"ProgrammingUnlock"}));
    }
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    if (road == ClosedOnceBack) dimmer->LoadWith({"ProgrammingUnlock"});
    if (road == WrittenOnceBack) {
      // The session the unit kept is not written through: the one met is put to the installer.
      TSessionQuestion question(2);
      dimmer->SetUnitName("porch");
      EXPECT_THROW(dimmer->SaveWith({"ProgrammingParameters"}), EQaldoSessionLeftToItsHolder);
      EXPECT_EQ(question.Asked, 1u);
      EXPECT_THAT(Sent(), Not(Contains(HasSubstr("pp set "))));
    }
    EXPECT_EQ(SessionsOnServer(), Lines{Own(Live12, Other.get())});
    // Meeting it, the first is asked, and leaves it.
    {
      TSessionQuestion question(2);
      EXPECT_THROW(dimmer->LoadWith({"ProgrammingParameters"}), EQaldoSessionLeftToItsHolder);
      EXPECT_EQ(question.Asked, 1u);
    }
    their12->SetUnitName("hall");
    their12->SaveWith({"ProgrammingParameters"});
    EXPECT_EQ(QuickGet("!50", "UnitName"), "HALL");
    their12->LoadWith({"ProgrammingUnlock"});
    EXPECT_EQ(SessionsOnServer(), Lines{});
    Other.reset();
    Sent();
  }
}

// Programs on one gateway and one unit: a session is only ever written, saved or ended by the
// program that started it, so no installer's saved change is written over unknowingly. A reads
// unit 12, then on each road another installer (B, and C after him) ends A's session knowingly
// and saves, or the gateway restarts, or A's link drops, and then A writes his change. Where
// the unit no longer holds what A read, A is told which value and writes nothing; he then
// overwrites knowingly, and the unit then holds his dialog's values whole. Where nothing
// changed, A's save goes on as usual; where B cannot list the unit's open sessions (silence),
// B opens nothing rather than start beside A's session unasked. Each road again for
// unit 13, whose read the checksum skips when the unit's stored checksum vouches for its
// database copy: what A read is then the copy's values.
TEST_F(UnitAgentTest, NoProgramWritesOverAnotherInstallersSavedChangeUnknowingly) {
  TZarnUnit* mine = nullptr;  // A's unit on the road
  TOwned<TQaldoWorkSpace> third;
  auto unitOf = [this, &mine](TQaldoWorkSpace* ws) {
    return LoadHome(ws)->Networks->FindByNumber(254)->Units->FindByAddress(mine->GetAddress());
  };
  // An installer opens the unit (ending what he meets when asked to), renames it, moves it to
  // application 57 and saves.
  auto openAndSave = [&](TZarnUnit* unit, const char* name, bool close) {
    TSessionQuestion yes(1);
    unit->LoadWith({"ProgrammingParameters"});
    unit->SetUnitName(name);
    unit->SetApplication(TZarnUnitQaldoAgent::FindApplicationByAddress(unit, 57));
    unit->SaveWith({"ProgrammingParameters"});
    if (close) unit->LoadWith({"ProgrammingUnlock"});
  };
  auto reconnect = [&] { ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected); };
  struct Road {
    std::string Name;
    std::function<void()> Between;  // after A's read
    std::string Stands;             // the unit's name A is told of; empty: A's save goes on
    int Answer = 1;                 // A's answer when he meets another's session
    int32_t Address = 12;           // A's unit
  };
  std::vector<Road> roads = {
      {"B ends A's session and saves while A's dialog is open",
       [&] { openAndSave(unitOf(Other.get()), "hall", true); }, "HALL"},
      {"B ends A's session and keeps his dialog open; A ends B's knowingly",
       [&] {
         TSessionQuestion yes(1);
         unitOf(Other.get())->LoadWith({"ProgrammingParameters"});
       },
       ""},
      {"B ends A's session and saves while A's save runs",
       [&] {
         // Between A's read of the unit's state and his first "pp set".
         mine->State->OnChanging = [&, once = true](TKeshAttribute*, const std::string&,
                                                    std::string&, bool&) mutable {
           if (std::exchange(once, false)) openAndSave(unitOf(Other.get()), "hall", true);
         };
       },
       "HALL"},
      {"B ends A's session, C ends B's, and both save",
       [&] {
         TZarnUnit* their = unitOf(Other.get());
         {
           TSessionQuestion yes(1);
           their->LoadWith({"ProgrammingParameters"});
         }
         third = Connect();
         openAndSave(unitOf(third.get()), "hall", true);
         // B is told of C's save in turn, and writes nothing.
         their->SetUnitName("attic");
         EXPECT_THROW(their->SaveWith({"ProgrammingParameters"}), EQaldoUnitChangedSinceRead);
         their->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
       },
       "HALL"},
      {"A's link drops; B ends A's session and saves",
       [&] {
         Ws->Communicator->Disconnect();
         openAndSave(unitOf(Other.get()), "hall", true);
         reconnect();
       },
       "HALL"},
      {"A's link drops; nobody touches the unit",
       [&] {
         Ws->Communicator->Disconnect();
         reconnect();
       },
       ""},
      {"the gateway restarts with both dialogs open; B saves",
       [&] {
         Server->Restart();
         WaitUntilLost(Ws->Communicator);
         Other = Connect();
         openAndSave(unitOf(Other.get()), "hall", false);
         reconnect();
       },
       "HALL"},
      {"B's list of the unit's open sessions goes unanswered: B opens nothing",
       [&] {
         TReplyClock clock(Server->Sim());
         clock.JumpOnceFaultsTaken();
         plat::TScopedClock scope(clock);
         // The list B's start asks for. On unit 12 B first counts the sessions under the bus
         // lock A's connection holds; unit 13's checksum starts with the database copy, whose
         // lock is free.
         Server->Fault(std::string("silence for \"pp units\" skip ") +
                       (mine->GetAddress() == 12 ? "1" : "0") + " times 1");
         EXPECT_ANY_THROW(openAndSave(unitOf(Other.get()), "hall", true));
       },
       ""},
  };
  for (size_t i = 0, n = roads.size(); i < n; ++i) {
    Road checksummed = roads[i];
    checksummed.Name += ", the checksum skipped A's read";
    checksummed.Address = 13;
    roads.push_back(checksummed);
  }
  for (const Road& road : roads) {
    SCOPED_TRACE(road.Name);
    mine = Unit(road.Address);
    const std::string oid = "!" + mine->GetOIDText();
    if (auto* scene = dynamic_cast<TChecksumUnit*>(mine)) {
      // The unit stores the checksum of what its database copy holds.
      scene->LoadWith({"LiveAgentMode", "ProgrammingParameters"});
      scene->SaveWith({"ProgrammingParameters"});
      scene->LoadWith({"DefaultAgentMode", "ProgrammingUnlock"});
    }
    Other = Connect();
    mine->LoadWith({"ProgrammingParameters"});
    if (auto* scene = dynamic_cast<TChecksumUnit*>(mine)) {
      ASSERT_TRUE(scene->ParametersMatch);
    }
    const std::string application = QuickGet(oid, "Application");
    road.Between();
    mine->SetUnitName("porch");
    if (!road.Stands.empty()) {
      {
        TSessionQuestion question(road.Answer);
        const std::string told = "UnitName: \"" + mine->LiveParametersRead.AsRead["UnitName"] +
                                 "\" when read, \"" + road.Stands + "\" now\r\n";
        try {
          mine->SaveWith({"ProgrammingParameters"});
          ADD_FAILURE() << "A wrote over the unit's change unknowingly";
        } catch (const EQaldoUnitChangedSinceRead& e) {
          EXPECT_THAT(e.Message, HasSubstr(told));
        }
      }
      EXPECT_EQ(QuickGet(oid, "UnitName"), road.Stands);
      // Knowingly: what the unit holds now counts as read.
      mine->LiveParametersRead.AsRead = mine->LiveParametersRead.FoundSince;
    }
    {
      TSessionQuestion question(road.Answer);
      mine->SaveWith({"ProgrammingParameters"});
    }
    EXPECT_EQ(QuickGet(oid, "UnitName"), "PORCH");
    // Written over knowingly, the unit holds what A's dialog holds, not what A changed alone.
    EXPECT_EQ(QuickGet(oid, "Application"), application);
    mine->State->OnChanging = nullptr;
    mine->LoadWith({"ProgrammingUnlock"});
    for (TQaldoWorkSpace* ws : {Other.get(), third.get()})
      if (ws) try {
          unitOf(ws)->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
        } catch (const std::exception&) {
          // Its session was ended by another, knowingly.
        }
    third.reset();
    Other.reset();
    EXPECT_EQ(SessionsOnServer(), Lines{});
    Sent();
  }
}

// A new connection has no project in use: the reconnect names it before anything else, so
// that the database copy's save after a lost link or a gateway restart finds its project.
TEST_F(UnitAgentTest, AReconnectNamesTheProjectInUseFirst) {
  TZarnUnit* dimmer = Unit(12);
  for (const bool restart : {true, false}) {
    SCOPED_TRACE(restart ? "the gateway restarted" : "the link dropped");
    dimmer->LoadWith({"ProgrammingParameters", "Database"});
    Sent();
    if (restart) {
      Server->Restart();
      WaitUntilLost(Ws->Communicator);
    } else {
      Ws->Communicator->Disconnect();
    }
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    const Lines sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "project use HOME");
    dimmer->SetUnitName(restart ? "hall" : "porch");
    EXPECT_NO_THROW(dimmer->SaveWith({"ProgrammingParameters", "Database"}));
    EXPECT_EQ(QuickGet("/db/!50", "UnitName"), restart ? "HALL" : "PORCH");
    dimmer->LoadWith({"ProgrammingUnlock", "Database"});
  }
}

// A "pp end" the gateway carried out but answered garbled leaves a session of ours to end; it
// is ended by its name alone, which no other program's session carries: another installer's
// session of the unit, opened since, and his save stand.
TEST_F(UnitAgentTest, ASessionLeftOpenIsEndedByANameNoOtherProgramHolds) {
  TZarnUnit* dimmer = Unit(12);
  dimmer->LoadWith({"ProgrammingLock"});
  const std::string ours = dimmer->LiveSessionName;
  // Carried out but answered garbled; the end tried again at the lock's release meets silence.
  Server->Fault("malformed for \"pp end\" times 1");
  Server->Fault("silence for \"pp end\" times 1");
  {
    // Both ends are waited out; the list of sessions and the unlock that follow are answered.
    TReplyClock clock(Server->Sim());
    clock.JumpOnceFaultsTaken();
    plat::TScopedClock scope(clock);
    EXPECT_ANY_THROW(dimmer->LoadWith({"ProgrammingUnlock"}));
  }
  Other = Connect();
  TZarnUnit* their12 = LoadHome(Other.get())->Networks->FindByNumber(254)->Units->FindByAddress(12);
  {
    TSessionQuestion question(2);
    their12->LoadWith({"ProgrammingParameters"});
    EXPECT_EQ(question.Asked, 0u);
  }
  Sent();
  Unit(13)->LoadWith({"ProgrammingParameters"});
  const Lines ends = Starting(Sent(), "pp end");
  EXPECT_THAT(ends, Not(Contains("pp end " + their12->LiveSessionName)));
  their12->SetUnitName("hall");
  EXPECT_NO_THROW(their12->SaveWith({"ProgrammingParameters"}));
  EXPECT_EQ(QuickGet("!50", "UnitName"), "HALL");
  their12->LoadWith({"ProgrammingUnlock"});
  Unit(13)->LoadWith({"ProgrammingUnlock"});
  EXPECT_EQ(SessionsOnServer(), Lines{});
}

// The gateway restarts while the first program holds the bus lock of network 254, and the
// second opens the database copy of unit 12 under the database lock. The first, closing its
// unit once back, finds its lock gone with the restart: that refused unlock ends no other
// lock and no other session, and the second's save stands.
TEST_F(UnitAgentTest, AnUnlockTheGatewayRefusesEndsNoOtherLockOrSession) {
  TZarnUnit* dimmer = Unit(12);
  dimmer->LoadWith({"ProgrammingParameters"});
  Server->Restart();
  WaitUntilLost(Ws->Communicator);
  Other = Connect();
  TZarnUnit* their12 = LoadHome(Other.get())->Networks->FindByNumber(254)->Units->FindByAddress(12);
  their12->LoadWith({"ProgrammingParameters", "Database"});
  ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
  Sent();
  dimmer->LoadWith({"ProgrammingUnlock"});
  EXPECT_THAT(Sent(), Not(Contains(HasSubstr("pp cancel_lock"))));
  EXPECT_EQ(SessionsOnServer(), Lines{Own(Db12, Other.get())});
  their12->SetUnitName("hall");
  EXPECT_NO_THROW(their12->SaveWith({"ProgrammingParameters", "Database"}));
  their12->LoadWith({"ProgrammingUnlock", "Database"});
  EXPECT_EQ(SessionsOnServer(), Lines{});
}

// A read under a session of its own name while the unit may hold its session already (the key
// action selector read while the unit dialog is open), its end refused by the server, or found
// already ended by another program (no failure: the session is gone, as its end wanted).
TEST_F(UnitAgentTest, ARefusedEndGivesTheUnitItsEarlierSessionBack) {
  TZarnUnit* dimmer = Unit(12);
  Other = Connect();
  struct Row {
    std::string Name;
    bool Database;
    bool Earlier;  // the unit holds its session of the kind before the read
  };
  const std::vector<Row> rows = {{"live, under the unit's session", false, true},
                                 {"live, alone", false, false},
                                 {"database, under the unit's session", true, true},
                                 {"database, alone", true, false}};
  for (const bool endedByAnother : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(row.Name + (endedByAnother ? ", ended by another" : ", refused"));
      const std::string earlier = row.Database ? Own(Db12) : Own(Live12);
      const std::string kind = row.Database ? "Database" : "";
      if (row.Earlier) dimmer->LoadWith({"ProgrammingLock", kind});
      TOwned<TZarnUnitQaldoAgent> agent(New<TZarnUnitQaldoAgent>());
      agent->Target = dimmer;
      {
        TProgrammingGuard guard(*agent, {.Database = row.Database,
                                         .ReuseOpen = false,
                                         .SessionName = "KeySelectorRead",
                                         .Cancelling = true});
        if (endedByAnother) {
          TOwned<TqdcPPEnd> end(New<TqdcPPEnd>(Other->Communicator));
          end->SessionName = Own("KeySelectorRead");
          end->Execute();
          EXPECT_NO_THROW(guard.Release());
        } else {
          Server->Fault("error \"408 Operation failed\" for \"pp end\" times 1");
          EXPECT_THROW(guard.Release(), EQaldoUnitFailedToSave);
        }
      }
      EXPECT_EQ(row.Database ? dimmer->DatabaseSessionName : dimmer->LiveSessionName,
                row.Earlier ? earlier : "");
      EXPECT_EQ(SessionsOnServer(), row.Earlier ? Lines{earlier} : Lines{});
      Sent();
      // The dialog's close ends the unit's session and gives the lock back.
      dimmer->LoadWith({"ProgrammingUnlock", kind, "CancellingChanges"});
      EXPECT_EQ(Starting(Sent(), "pp end"), row.Earlier ? Lines{"pp end " + earlier} : Lines{});
      EXPECT_EQ(SessionsOnServer(), Lines{});
      EXPECT_FALSE(Main->LiveLock.Held);
      EXPECT_FALSE(Main->DatabaseLock.Held);
    }
}

// The connection goes once the save has gone out: the unit may hold the new values.
TEST_F(UnitAgentTest, ASaveWhoseConnectionDropsHasAnUnknownOutcome) {
  TZarnUnit* dimmer = Unit(12);
  dimmer->LoadWith({"ProgrammingParameters"});
  dimmer->SetUnitName("porch");
  Server->Fault("disconnect for \"pp save\" times 1");
  ExpectFailure<EQaldoUnitSaveOutcomeUnknown>(
      [&] { dimmer->SaveWith({"ProgrammingParameters"}); },
      "The outcome of the unit's save is unknown: the connection failed before it was answered "
      "(Socket Closed, cannot write data), and the unit may hold the new values. Read the unit "
      "before saving again.");
  // Without a connection the save never goes out, and says so.
  plat::ProcessMessages();
  ASSERT_FALSE(Ws->Communicator->IsConnected());
  TOwned<TZarnUnitQaldoAgent> agent(New<TZarnUnitQaldoAgent>());
  agent->Target = dimmer;
  dimmer->LiveSessionName = Own(Live12);
  ExpectFailure<EThreadedSocketException>([&] { agent->SaveProgrammingParameters(false, false); },
                                          "Socket Closed, cannot write data");
}

// A refusal on a line that says more follows is the save's outcome, whatever the gateway does
// after it: neither a later "200 OK" nor its silence turns it into a save or an unknown one.
TEST_F(UnitAgentTest, ASaveRefusedOnALineThatSaysMoreFollowsIsTheRefusedSave) {
  TZarnUnit* dimmer = Unit(12);
  const std::string name = QuickGet("!50", "UnitName");
  for (const char* after : {"", " \"200 OK\""}) {
    SCOPED_TRACE(*after ? "then 200 OK" : "then silence");
    dimmer->LoadWith({"ProgrammingParameters"});
    dimmer->SetUnitName("porch");
    Server->Fault(std::string("error \"408-Operation failed: Unit save failed\"") + after +
                  " for \"pp save\" times 1");
    EXPECT_THROW(dimmer->SaveWith({"ProgrammingParameters"}), EQaldoUnitFailedToSave);
    EXPECT_EQ(QuickGet("!50", "UnitName"), name);
    dimmer->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
  }
}

// The unit answers its save and the connection drops at a step after it: the save is told as
// done, the step's failure as itself.
TEST_F(UnitAgentTest, ASaveTheUnitAnsweredIsNoFailedSaveWhateverFollowsIt) {
  TZarnUnit* dimmer = Unit(12);
  dimmer->LoadWith({"ProgrammingParameters"});
  dimmer->SetUnitName("porch");
  // Neither save reached the project's own: the installer reads that it must save again.
  const std::string projectLost =
      "\r\n\r\nThe project was not saved on the gateway: the new values live in the gateway's "
      "memory only. Save again once the gateway can be reached.";
  Server->Fault("disconnect for \"project save\" times 1");
  ExpectFailure<EQaldoUnitSavedThenFailed>(
      [&] { dimmer->SaveWith({"ProgrammingParameters"}); },
      "The unit has saved the new values. What follows the save failed: Socket Closed, cannot "
      "write data" +
          projectLost);
  WaitUntilLost(Ws->Communicator);
  ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
  EXPECT_EQ(QuickGet("!50", "UnitName"), "PORCH");
  dimmer->LoadWith({"ProgrammingUnlock"});

  // The database copy: what its save writes after the parameters are saved follows the save.
  dimmer->LoadWith({"ProgrammingParameters", "Database"});
  dimmer->SetUnitName("hall");
  Server->Fault("disconnect for \"dbset !" + dimmer->GetOIDText() + "/SerialNumber\" times 1");
  ExpectFailure<EQaldoUnitSavedThenFailed>(
      [&] {
        dimmer->SaveWith({"ProgrammingParameters", "Database"});
      },
      "The project database has saved the new values. What follows the save failed: Socket "
      "Closed, cannot write data" +
          projectLost);
}

// A value the database copy took alone (a serial, a tag name with one, the firmware) stands:
// the project's save lost after it is told as following a save, and the model holds what the
// gateway holds. A transfer writes the copy's firmware only after its own save stood: the
// link lost at that write is told as following the transfer's save.
TEST_F(UnitAgentTest, AValueTheDatabaseTookStandsAndATransfersFirmwareFollowsItsSave) {
  TZarnUnit* dimmer = Unit(12);
  const std::string path = "!" + dimmer->GetOIDText() + "/";
  const std::string projectLost =
      "\r\n\r\nThe project was not saved on the gateway: the new values live in the gateway's "
      "memory only. Save again once the gateway can be reached.";
  auto cutAtTheProjectsSave = [&](const std::function<void()>& run) {
    Server->Fault("disconnect for \"project save\" times 1");
    run();
    WaitUntilLost(Ws->Communicator);
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
  };
  struct TValueCase {
    const char* Request;
    std::vector<const char*> Names;
  };
  for (const TValueCase& c : {TValueCase{"UpdateSerial", {"SerialNumber"}},
                              TValueCase{"SaveTagSerial", {"TagName", "SerialNumber"}},
                              TValueCase{"FirmwareVersion", {"FirmwareVersion"}}}) {
    SCOPED_TRACE(c.Request);
    dimmer->SetSerialNumber(std::string("7.") + std::to_string(std::string(c.Request).size()));
    dimmer->TagName->SetAsString(std::string("TAG ") + c.Request);
    dimmer->SetFirmwareVersion(std::string("3.") + std::to_string(std::string(c.Request).size()));
    cutAtTheProjectsSave([&] {
      ExpectFailure<EQaldoUnitSavedThenFailed>(
          [&] { dimmer->SaveWith({c.Request}); },
          "The project database has saved the new values. What follows the save failed: Socket "
          "Closed, cannot write data" +
              projectLost);
    });
    for (const char* name : c.Names)
      EXPECT_EQ(ServerValue(path + name), dimmer->Attributes()->FindAttribute(name)->GetAsString())
          << name;
  }
  const std::vector<std::pair<const char*, std::function<void()>>> transfers = {
      {"to the database", [&] { dimmer->TransferNetworkToDatabase(); }},
      {"to the unit", [&] { dimmer->TransferDatabaseToNetwork(); }},
      {"one parameter", [&] {
         dimmer->LoadWith({"UpdateSingleParameter", "UnitName"});
       }}};
  for (const auto& [name, transfer] : transfers) {
    SCOPED_TRACE(name);
    const std::string firmware = ServerValue(path + "FirmwareVersion");
    dimmer->SetFirmwareVersion(std::string("4.") + std::to_string(std::string(name).size()));
    Server->Fault("disconnect for \"dbset " + path + "FirmwareVersion\" times 1");
    try {
      transfer();
      ADD_FAILURE() << "the transfer went through";
    } catch (const EQaldoUnitSavedThenFailed& e) {
      EXPECT_THAT(e.what(), HasSubstr("Socket Closed"));
    } catch (const std::exception& e) {
      ADD_FAILURE() << "told as a save that failed: " << e.what();
    }
    WaitUntilLost(Ws->Communicator);
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    EXPECT_EQ(ServerValue(path + "FirmwareVersion"), firmware);
    EXPECT_FALSE(dimmer->HasNetworkSession() || dimmer->HasDatabaseSession());
  }
}

// The requests that take the network's lock and a session give both back when the start, the
// load or the save meets a fault, and the failure reaches the caller.
TEST_F(UnitAgentTest, EveryRequestThatTakesASessionGivesItBackWhenItFails) {
  TZarnUnit* dimmer = Unit(12);
  auto* scene = dynamic_cast<TChecksumUnit*>(Unit(13));
  ASSERT_NE(scene, nullptr);
  struct Row {
    std::string Name;
    TZarnUnit* Unit;
    std::vector<TStepFault> Faults;
    std::function<void()> Request;
  };
  const std::vector<Row> rows = {
      {"a lock and session taken alone", dimmer, FaultsAt({"pp start"}),
       [&] {
         dimmer->LoadWith({"ProgrammingLock", "ProgrammingLoad"});
       }},
      {"a read of the database copy", dimmer, FaultsAt({"pp load"}),
       [&] {
         dimmer->LoadWith({"ProgrammingParameters", "Database"});
       }},
      {"a write to the unit", dimmer, FaultsAt({"pp load", "pp save"}),
       [&] { dimmer->SaveWith({"ProgrammingParameters"}); }},
      {"a move to another application", dimmer, FaultsAt({"pp load", "pp save"}),
       [&] { dimmer->LoadWith({"MoveToLightingApplication"}); }},
      {"a single parameter written to unit and copy", dimmer, FaultsAt({"pp save"}),
       [&] {
         dimmer->LoadWith({"UpdateSingleParameter", "UnitName"});
       }},
      {"a transfer to the database", dimmer, FaultsAt({"pp save"}),
       [&] { dimmer->LoadWith({"TransferNetworkToDatabase"}); }},
      {"a checksum read of the database copy", scene, FaultsAt({"pp load"}),
       [&] { scene->LoadWith({"ProgrammingParameters"}); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ExpectGivenBackAfterEveryFault(row.Unit, row.Faults, row.Request);
  }
}

TEST_F(UnitAgentTest, AUnitWhoseChecksumMatchesItsDatabaseCopyIsNotReadAgain) {
  auto* scene = dynamic_cast<TChecksumUnit*>(Unit(13));
  ASSERT_NE(scene, nullptr);
  // The unit's checksum is 0: the database copy is read, the checksum differs, and the unit
  // is read in full.
  scene->LoadWith({"LiveAgentMode", "ProgrammingParameters"});
  Lines sent = Sent();
  EXPECT_THAT(sent, Contains("pp load " + Own(Db13) + " /db/!51"));
  EXPECT_THAT(sent, Contains("pp get " + Own(Live13) + " Checksum"));
  EXPECT_THAT(sent, Contains("pp get " + Own(Live13) + " *"));
  EXPECT_FALSE(scene->ParametersMatch);
  EXPECT_EQ(scene->Level->GetValue(), 100);

  // Written with the kept agent: checksum 0 first, then the values with their checksum; the
  // quick resync at the end brings the database copy up to them.
  scene->Level->SetValue(150);
  scene->SaveWith({"ProgrammingParameters"});
  sent = Sent();
  const Lines checksums = Starting(sent, "pp set " + Own(Live13) + " Checksum");
  ASSERT_EQ(checksums.size(), 2u);
  EXPECT_EQ(checksums[0], "pp set " + Own(Live13) + " Checksum 0");
  EXPECT_THAT(sent, Contains("pp set " + Own(Live13) + " Level 150"));
  scene->LoadWith({"DefaultAgentMode", "ProgrammingUnlock"});
  EXPECT_EQ(scene->GetKeptAgent(), nullptr);
  Sent();

  scene->Level->SetValue(0);
  scene->LoadWith({"ProgrammingParameters"});
  sent = Sent();
  EXPECT_TRUE(scene->ParametersMatch);
  EXPECT_THAT(sent, Contains("pp get " + Own(Live13) + " Checksum"));
  EXPECT_THAT(sent, Not(Contains("pp get " + Own(Live13) + " *")));
  EXPECT_EQ(scene->Level->GetValue(), 150);
  EXPECT_TRUE(scene->HasNetworkSession());

  // A stored checksum that is no number is a difference: the full read follows.
  TOwned<TqdcPPSet> set(New<TqdcPPSet>(Ws->Communicator));
  set->SessionName = Own(Live13);
  set->Parameter = "Checksum";
  set->Value = "abc";
  set->Execute();
  TOwned<TqdcPPSave> save(New<TqdcPPSave>(Ws->Communicator));
  save->SessionName = Own(Live13);
  save->Unit = "!51";
  save->Execute();
  scene->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
  Sent();
  scene->LoadWith({"ProgrammingParameters"});
  EXPECT_FALSE(scene->ParametersMatch);
  EXPECT_THAT(Sent(), Contains("pp get " + Own(Live13) + " *"));
  // A transfer always reads the unit itself.
  scene->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
  Sent();
  scene->LoadWith({"ProgrammingParameters", "Transfer"});
  EXPECT_THAT(Sent(), Not(Contains(HasSubstr("TheLockSession_DbHOMENet254_Unit13"))));
}

// The checksum stored ahead of a unit's values is no save of them: the values' save refused,
// a save of the database copy alone that stands is what the copy keeps, and the session's end
// brings nothing of the unit over it.
TEST_F(UnitAgentTest, AChecksumStoredAheadOfARefusedSaveIsNoSaveOfTheValues) {
  auto* scene = dynamic_cast<TChecksumUnit*>(Unit(13));
  ASSERT_NE(scene, nullptr);
  scene->LoadWith({"ProgrammingParameters"});
  const std::string live = QuickGet("!51", "Level");
  scene->Level->SetValue(150);
  // The checksum's store stands; the values' save after it is refused.
  Server->Fault("error \"408 Operation failed: Unit save failed\" for \"pp save\" skip 1 times 1");
  EXPECT_THROW(scene->SaveWith({"ProgrammingParameters"}), EQaldoUnitFailedToSave);
  scene->LoadWith({"ProgrammingParameters", "Database"});
  scene->Level->SetValue(150);
  scene->SaveWith({"ProgrammingParameters", "Database"});
  scene->LoadWith({"ProgrammingUnlock", "Database"});
  Sent();
  scene->LoadWith({"ProgrammingUnlock"});
  EXPECT_THAT(Sent(), Not(Contains("do !51 qsync")));
  EXPECT_EQ(QuickGet("/db/!51", "Level"), "150");
  EXPECT_EQ(QuickGet("!51", "Level"), live);
}

// What a write the unit did not take put into the session it found open (a dialog's) goes to
// the unit with no later save: the next one, whose values are refused again after the
// checksum's own store stood, leaves the unit holding what it held.
TEST_F(UnitAgentTest, ValuesTheUnitDidNotTakeReachItWithNoLaterSave) {
  auto* scene = dynamic_cast<TChecksumUnit*>(Unit(13));
  ASSERT_NE(scene, nullptr);
  scene->LoadWith({"ProgrammingParameters"});
  const std::string live = QuickGet("!51", "Level");
  scene->Level->SetValue(std::stoi(live) + 7);
  // Each time the checksum's store stands and the values' save after it is refused.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Server->Fault(
        "error \"408 Operation failed: Unit save failed\" for \"pp save\" skip 1 times 1");
    EXPECT_THROW(scene->SaveWith({"ProgrammingParameters"}), EQaldoUnitFailedToSave);
  }
  EXPECT_EQ(QuickGet("!51", "Level"), live);
}

// A live save refused anywhere leaves the model holding the checksum the unit stores: the 0
// stored ahead of the values where that store stood, else the one the unit held before.
TEST_F(UnitAgentTest, ARefusedLiveSaveLeavesTheChecksumTheUnitStores) {
  auto* scene = dynamic_cast<TChecksumUnit*>(Unit(13));
  ASSERT_NE(scene, nullptr);
  struct TRow {
    const char* Name;
    const char* Fault;
  };
  const TRow rows[] = {
      {"the values' save, after the checksum's store",
       "error \"408 Operation failed: Unit save failed\" for \"pp save\" skip 1 times 1"},
      {"a value's write, after the checksum's store",
       "error \"408 Operation failed: Busy\" for \"pp set\" skip 1 times 1"},
      {"the checksum's own store",
       "error \"408 Operation failed: Unit save failed\" for \"pp save\" times 1"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // A save that stands first, so that the unit stores a checksum of its own.
    scene->LoadWith({"ProgrammingParameters"});
    scene->Level->SetValue(scene->Level->GetValue() % 200 + 3);
    scene->SaveWith({"ProgrammingParameters"});
    scene->LoadWith({"ProgrammingUnlock"});
    ASSERT_NE(QuickGet("!51", "Checksum"), "0");
    ASSERT_EQ(std::to_string(scene->ChecksumValue), QuickGet("!51", "Checksum"));
    scene->LoadWith({"ProgrammingParameters"});
    scene->Level->SetValue(scene->Level->GetValue() + 5);
    Server->Fault(row.Fault);
    EXPECT_ANY_THROW(scene->SaveWith({"ProgrammingParameters"}));
    EXPECT_EQ(std::to_string(scene->ChecksumValue), QuickGet("!51", "Checksum"));
    if (scene->HasNetworkSession()) scene->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
  }
}

TEST_F(UnitAgentTest, ChecksumsNamesAndApplicationsFollowTheirRules) {
  TOwned<TZarnUnitQaldoAgent> agent(New<TZarnUnitQaldoAgent>());
  agent->Target = Unit(12);
  EXPECT_EQ(agent->SessionName(true, true), Own(Db12) + "_RO");
  EXPECT_EQ(agent->SessionName(false, false), Own(Live12));
  EXPECT_EQ(agent->LockName(true), "TheLock_DbHOMENet254");

  struct Row {
    std::string Application, Normalised;
  };
  for (const Row& row : {Row{"", "56 255"}, Row{"202", "202 255"}, Row{"56 203", "56 203"}}) {
    agent->Application->SetAsString(row.Application);
    agent->NormaliseApplicationParameter();
    EXPECT_EQ(agent->Application->GetAsString(), row.Normalised);
  }
  // An item that is no number is refused by name: it never becomes the default application,
  // which the next write would give the unit.
  for (const Row& row : {Row{"abc", "abc"}, Row{"56 abc", "abc"}, Row{"2147483648", "2147483648"},
                         Row{"5\v 6", "5\v"}}) {
    agent->Application->SetAsString(row.Application);
    ExpectFailure<EQaldoUnitParameterFormatError>(
        [&] { agent->NormaliseApplicationParameter(); },
        "Application read as \"" + row.Normalised + "\": no number the unit can hold");
  }

  // Hexadecimal tokens count as their decimal values; the excluded parameters not at all.
  agent->Application->SetAsString("0x10 0x20");
  const uint16_t hex = agent->ComputeParameterChecksum();
  agent->Application->SetAsString("16 32");
  EXPECT_EQ(agent->ComputeParameterChecksum(), hex);
  agent->SerialNo->SetAsString("99.1");
  agent->FirmwareVersion->SetAsString("3.0");
  EXPECT_EQ(agent->ComputeParameterChecksum(), hex);
  agent->UnitName->SetAsString("other");
  EXPECT_EQ(agent->UnitName->GetAsString(), "OTHER");
  EXPECT_NE(agent->ComputeParameterChecksum(), hex);

  TOwned<TKeshAgent> generic(QaldoAgentFactory()->CreateAgentFor(TZarnUnitGeneric::StaticClass()));
  EXPECT_EQ(generic->ClassName(), "TZarnUnitGenericQaldoAgent");
}

TEST_F(UnitAgentTest, AUnitIsReaddressedOnTheBusAndInTheDatabase) {
  TZarnUnit* dimmer = Unit(12);
  dimmer->SetNewAddress(14);
  dimmer->LoadWith({"ReAddress"});
  // The bus is read right before, so that the readdress goes only to the unit the model means.
  EXPECT_EQ(Sent(), (Lines{"TreeXML 254", "set 254/p/12 address 14"}));
  EXPECT_EQ(dimmer->GetAddress(), 14);
  EXPECT_EQ(dimmer->GetUnitAddress(), 14);
  dimmer->SaveWith({"DBReaddress"});
  EXPECT_EQ(Sent(),
            (Lines{"dbset !50/TagName DIMMER", "dbset !50/Address 14", "project save HOME"}));
  EXPECT_EQ(ServerValue("!50/Address"), "14");
  EXPECT_EQ(QuickGet("254/p/14", "UnitName"), "DIMMER1");
  dimmer->LoadWith({"Partname"});
  EXPECT_EQ(Sent(), Lines{"pp quickget !50 Partname"});
  EXPECT_EQ(dimmer->GetUnitName(), "DIMMER1");
}

TEST_F(UnitAgentTest, ACloneTakesTheFirstFreeAddressAndAShortenedName) {
  TZarnUnit* dimmer = Unit(12);
  ASSERT_TRUE(dimmer->CloneUnit());
  const std::string oid = dimmer->CloneOid;
  EXPECT_EQ(dimmer->CloneAddress, 2);
  // The address is asked of the gateway right before the copy is made.
  EXPECT_EQ(Sent(), (Lines{"dbgetxml !20/p/2", "dbcopy !50 //HOME/254",
                           "dbset !" + oid + "/TagName Copy of DIMMER",
                           "dbset !" + oid + "/Address 2", "project save HOME"}));
  EXPECT_EQ(ServerValue("!" + oid + "/UnitType"), "DIM4");

  // The browser shows the clone as a unit of the network.
  Main->Units->CreateUnit()->SetAddress(2);
  dimmer->TagName->SetAsString("THE DIMMER IN THE DINING ROOM");
  ASSERT_TRUE(dimmer->CloneUnit());
  EXPECT_EQ(dimmer->CloneAddress, 3);
  EXPECT_EQ(ServerValue("!" + dimmer->CloneOid + "/TagName"), "Copy of THE DIMMER IN THE DIN~01");

  // Unit 3 is not shown (another program's clone, say): the gateway holds it, so the copy
  // takes the next address the gateway has free.
  Sent();
  ASSERT_TRUE(dimmer->CloneUnit());
  EXPECT_EQ(dimmer->CloneAddress, 4);
  const std::string fourth = dimmer->CloneOid;
  EXPECT_EQ(Sent(), (Lines{"dbgetxml !20/p/3", "dbgetxml !20/p/4", "dbcopy !50 //HOME/254",
                           "dbset !" + fourth + "/TagName Copy of THE DIMMER IN THE DIN~01",
                           "dbset !" + fourth + "/Address 4", "project save HOME"}));
  EXPECT_EQ(ServerValue("!" + fourth + "/Address"), "4");

  // Another program takes the address between the read and the write: the gateway refuses the
  // copy that address, and the copy is taken back.
  Main->Units->CreateUnit()->SetAddress(3);
  Main->Units->CreateUnit()->SetAddress(4);
  Server->Fault("error \"408 Operation failed: Address 5 in use\" for dbset skip 1 times 1");
  EXPECT_FALSE(dimmer->CloneUnit());
  EXPECT_EQ(dimmer->CloneAddress, 255);
  EXPECT_TRUE(dimmer->CloneOid.empty());
  const Lines refused = Sent();
  ASSERT_EQ(refused.size(), 6u) << ::testing::PrintToString(refused);
  const std::string copy = refused[2].substr(7, refused[2].find('/') - 7);
  EXPECT_EQ(refused,
            (Lines{"dbgetxml !20/p/5", "dbcopy !50 //HOME/254",
                   "dbset !" + copy + "/TagName " + "Copy of THE DIMMER IN THE DIN~01",
                   "dbset !" + copy + "/Address 5", "DBDelete !" + copy, "project save HOME"}));
  EXPECT_EQ(ServerValue("!" + copy + "/UnitType"), "");

  Server->Fault(Answer("dbcopy", "408 Operation failed: Destination network not found"));
  EXPECT_FALSE(dimmer->CloneUnit());
  EXPECT_EQ(dimmer->CloneAddress, 255);
  EXPECT_TRUE(dimmer->CloneOid.empty());
}

TEST_F(UnitAgentTest, AlignmentCopiesAnotherUnitsParametersIntoTheDatabaseCopy) {
  TZarnUnit* dimmer = Unit(12);
  try {
    dimmer->SaveWith({"AlignUnit"});
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.Message, HasSubstr("Source unit for the Alignment operation is not available"));
  }
  TZarnUnit* scene = Unit(13);
  scene->LoadWith({"LiveAgentMode", "ProgrammingParameters", "ReadOnly"});
  dimmer->AlignmentSource = scene;
  Sent();
  dimmer->SaveWith({"AlignUnit"});
  const Lines sets = Starting(Sent(), "pp set");
  // The source's empty project is not written; its applications are, as it holds them.
  EXPECT_EQ(sets, (Lines{"pp set " + Own(Db12) + " Application 56",
                         "pp set " + Own(Db12) + " UnitAddress 13",
                         "pp set " + Own(Db12) + " UnitName SCENE"}));
  EXPECT_EQ(QuickGet("/db/!50", "UnitName"), "SCENE");
  EXPECT_FALSE(dimmer->HasDatabaseSession());
  EXPECT_FALSE(Main->DatabaseLock.Held);
}

// A source whose model holds what this unit's cannot (standing in: the source's unit address
// past a byte, where a model of another type may hold more) is refused by the parameter's
// name before any of the programming is written: no lock, no session, no value.
TEST_F(UnitAgentTest, AnAlignedValueTheUnitCannotHoldIsRefusedByNameBeforeAnyWrite) {
  TZarnUnit* dimmer = Unit(12);
  TZarnUnit* scene = Unit(13);
  scene->LoadWith({"LiveAgentMode", "ProgrammingParameters", "ReadOnly"});
  auto* source = dynamic_cast<TZarnUnitQaldoAgent*>(scene->GetKeptAgent());
  ASSERT_NE(source, nullptr);
  source->UnitAddress->SetValue(300);
  dimmer->AlignmentSource = scene;
  Sent();
  ExpectFailure<EQaldoUnitParameterFormatError>(
      [&] { dimmer->SaveWith({"AlignUnit"}); },
      "UnitAddress read as \"300\": the unit holds a number from 0 to 255");
  EXPECT_EQ(Starting(Sent(), "pp "), Lines{});
  EXPECT_EQ(QuickGet("/db/!50", "UnitAddress"), "12");
  EXPECT_FALSE(dimmer->HasDatabaseSession());
  EXPECT_FALSE(Main->DatabaseLock.Held);
}

// The saves of an alignment and of a resynchronisation show their progress on the unit.
TEST_F(UnitAgentTest, SavesOfAlignmentAndResynchronisationReportTheirProgress) {
  TZarnUnit* dimmer = Unit(12);
  TZarnUnit* scene = Unit(13);
  scene->LoadWith({"LiveAgentMode", "ProgrammingParameters", "ReadOnly"});
  dimmer->AlignmentSource = scene;
  struct Row {
    std::string Name;
    TRequestList Before;
    TRequestList Save;
  };
  const std::vector<Row> rows = {
      {"alignment", {}, {"AlignUnit"}},
      // The database session is the caller's to open, loaded.
      {"resynchronisation", {"ProgrammingParameters", "Database"}, {"ResycParameters"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    if (!row.Before.empty()) dimmer->LoadWith(row.Before);
    const auto saves = [&] {
      const Lines all = Server->ReceivedLines();
      return std::count_if(all.begin(), all.end(), [](const std::string& line) {
        return line.find("pp save") != std::string::npos;
      });
    };
    const auto savesBefore = saves();
    std::vector<int> positions;  // reported once the save went out
    dimmer->OnProgress = [&](int position, const std::string&) {
      if (saves() > savesBefore) positions.push_back(position);
    };
    dimmer->SaveWith(row.Save);
    dimmer->OnProgress = nullptr;
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100);
    EXPECT_FALSE(dimmer->HasDatabaseSession());
  }
}

TEST_F(UnitAgentTest, ProgrammingMovesBetweenTheDatabaseCopyAndTheUnitOnTheBus) {
  TZarnUnit* dimmer = Unit(12);
  // The database copy renamed alone.
  dimmer->LoadWith({"ProgrammingParameters", "Database"});
  dimmer->SetUnitName("LOUNGE");
  dimmer->SaveWith({"ProgrammingParameters", "Database"});
  dimmer->LoadWith({"ProgrammingUnlock", "Database"});
  ASSERT_EQ(QuickGet("/db/!50", "UnitName"), "LOUNGE");
  ASSERT_EQ(QuickGet("!50", "UnitName"), "DIMMER1");

  dimmer->TransferDatabaseToNetwork();
  EXPECT_THAT(Sent(), Contains("pp save " + Own(Live12) + " !50"));
  EXPECT_EQ(QuickGet("!50", "UnitName"), "LOUNGE");
  EXPECT_FALSE(dimmer->HasNetworkSession() || dimmer->HasDatabaseSession());
  EXPECT_FALSE(Main->LiveLock.Held || Main->DatabaseLock.Held);

  // The unit on the bus renamed alone, its session cancelled so that nothing resynchronises.
  dimmer->LoadWith({"ProgrammingParameters"});
  dimmer->SetUnitName("PORCH");
  dimmer->SaveWith({"ProgrammingParameters"});
  dimmer->LoadWith({"ProgrammingUnlock", "CancellingChanges"});
  ASSERT_EQ(QuickGet("/db/!50", "UnitName"), "LOUNGE");
  dimmer->TransferNetworkToDatabase();
  EXPECT_EQ(QuickGet("/db/!50", "UnitName"), "PORCH");
  EXPECT_EQ(ServerValue("!50/UnitName"), "PORCH");
  EXPECT_FALSE(Main->LiveLock.Held || Main->DatabaseLock.Held);

  // A live read that fails ends the live session without the quick resync.
  Server->Fault(Answer("pp get", "408 Operation failed: Read failed on the bus"));
  EXPECT_THROW(dimmer->TransferNetworkToDatabase(), EQaldoUnitParameterLoadTimeout);
  const Lines sent = Sent();
  EXPECT_THAT(sent, Contains("pp end " + Own(Live12)));
  EXPECT_THAT(sent, Not(Contains("do !50 qsync")));
  EXPECT_FALSE(Main->LiveLock.Held);

  // A single parameter goes to the bus and then to the database copy, and nothing else.
  dimmer->SetUnitName("DEN");
  dimmer->LoadWith({"UpdateSingleParameter", "UnitName"});
  EXPECT_EQ(Starting(Sent(), "pp set"), (Lines{"pp set " + Own(Live12) + " UnitName DEN",
                                               "pp set " + Own(Db12) + " UnitName DEN"}));
  EXPECT_EQ(QuickGet("!50", "UnitName"), "DEN");
  EXPECT_FALSE(Main->LiveLock.Held || Main->DatabaseLock.Held);
}

// A transfer to the bus programs the unit at the address the gateway holds the database copy
// at, read right before it, whoever asks for it: one another program moved goes to its new
// address and nothing reaches the unit at the old one; a read the gateway refuses or leaves
// unanswered stops the transfer before anything is sent, in words that say so.
TEST_F(UnitAgentTest, ATransferToTheBusActsOnlyOnTheAddressTheGatewayConfirms) {
  for (const std::string stop : {"refused", "silent", "moved"}) {
    SCOPED_TRACE(stop);
    TZarnUnit* dimmer = Unit(12);
    ASSERT_NE(dimmer, nullptr);
    Sent();
    if (stop == "moved") {
      std::lock_guard lock(Server->Sim().State().Mutex);
      Server->Sim().State().Db.FindOid("50")->SetValue("Address", "30");
    } else {
      Server->Fault(stop == "refused"
                        ? Answer("dbget !50/Address", "408 Operation failed: Not taken")
                        : std::string("silence for \"dbget !50/Address\" times 1"));
    }
    {
      TReplyClock clock(Server->Sim());
      if (stop == "silent") clock.JumpOnceFaultsTaken();
      plat::TScopedClock scope(clock);
      try {
        dimmer->TransferDatabaseToNetwork();
        ADD_FAILURE() << "transferred";
      } catch (const EUnitAddressNotConfirmed& e) {
        EXPECT_NE(stop, "moved");
        EXPECT_THAT(e.what(), HasSubstr(HeldAddressNotRead));
      } catch (const std::exception& e) {
        // No unit stands on the bus at 30.
        EXPECT_EQ(stop, "moved") << e.what();
      }
    }
    const Lines sent = Sent();
    EXPECT_THAT(sent, Contains("dbget !50/Address"));
    for (const std::string& line : sent) {
      EXPECT_EQ(line.find(Live12), std::string::npos) << line;
      EXPECT_EQ(line.find("254/p/12"), std::string::npos) << line;
      if (stop != "moved") {
        EXPECT_NE(line.rfind("pp ", 0), 0u) << line;
      }
    }
    EXPECT_EQ(dimmer->GetAddress(), stop == "moved" ? 30 : 12);
    EXPECT_FALSE(dimmer->HasNetworkSession() || dimmer->HasDatabaseSession());
    Server->Sim().State().Faults.Clear();
    if (stop == "moved") {
      std::lock_guard lock(Server->Sim().State().Mutex);
      Server->Sim().State().Db.FindOid("50")->SetValue("Address", "12");
      dimmer->SetAddress(12);
    }
  }
}

TEST_F(UnitAgentTest, SynchroniseCommandsAndApplicationMoves) {
  TZarnUnit* dimmer = Unit(12);
  dimmer->LoadWith({"ParameterSync", "TimeOut=10000"});
  dimmer->LoadWith({"LoadState"});
  EXPECT_EQ(Sent(), Lines{"do !50 Psync"});
  dimmer->SetState("error");
  dimmer->LoadWith({"ParameterSyncAndSync"});
  EXPECT_EQ(Sent(), (Lines{"do !50 Psync", "DO !50 sync"}));
  EXPECT_EQ(dimmer->State->GetAsString(), "ok");
  dimmer->LoadWith({"ParameterSyncAndSync"});
  EXPECT_EQ(Sent(), Lines{"do !50 Psync"});
  // The database copy's sync after it: a unit the gateway cannot find leaves the parameter
  // sync standing; a refusal in other words reaches the caller in the gateway's words.
  dimmer->SetState("error");
  Server->Fault(Answer("DO !50 sync", "408 Operation failed: Unit not found"));
  dimmer->LoadWith({"ParameterSyncAndSync"});
  EXPECT_EQ(dimmer->State->GetAsString(), "ok");
  dimmer->SetState("error");
  Server->Fault(Answer("DO !50 sync", "503 Gateway overloaded"));
  ExpectFailure<EQaldoCommandError>([&] { dimmer->LoadWith({"ParameterSyncAndSync"}); },
                                    "Gateway overloaded");
  EXPECT_EQ(dimmer->State->GetAsString(), "ok");
  Sent();

  dimmer->LoadWith({"MoveToLightingApplication"});
  EXPECT_EQ(Sent(), (Lines{"project use HOME", "pp lock TheLock_Net254 !20", "pp units",
                           "pp start " + Own(Live12) + " TheLock_Net254",
                           "pp load " + Own(Live12) + " //HOME/p/254/12",
                           "pp set " + Own(Live12) + " Application 0x38",
                           "pp save " + Own(Live12) + " !50", "pp end " + Own(Live12),
                           "do !50 qsync", "pp units", "pp unlock TheLock_Net254"}));
  dimmer->LoadWith({"RestoreApplication", "56 255"});
  EXPECT_THAT(Sent(), Contains("pp set " + Own(Live12) + " Application 56 255"));
  EXPECT_EQ(QuickGet("!50", "Application"), "56 255");
}

// Where a gateway that says nothing is waited out and the read goes on, a gateway that refuses
// in words no rule of the command reads goes on the same road: neither ends it. A refused
// voltage read is no reading: it shows no voltage rather than the one read before.
TEST_F(UnitAgentTest, ARefusalGoesTheRoadASilenceGoes) {
  struct TCase {
    const char* Name;
    const char* Command;  // the first words of the command that gets no answer it knows
    std::function<void(TZarnUnit*)> Run;
    std::function<void(TZarnUnit*, bool refused)> Check;
  };
  const std::vector<TCase> cases = {
      {"the voltage read", "get",
       [](TZarnUnit* unit) {
         unit->Voltage = 12.5;
         unit->SetBurden(false);
         unit->LoadWith({"NetVoltage"});
       },
       [](TZarnUnit* unit, bool refused) {
         EXPECT_DOUBLE_EQ(unit->Voltage, refused ? 0 : 12.5);
         EXPECT_TRUE(unit->GetBurden());
       }},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    TZarnUnit* dimmer = Unit(12);
    Server->Fault(std::string("silence for \"") + row.Command + "\" times 1");
    {
      // Once the gateway has gone silent on the command, the clock passes its time-out; the
      // commands it answers are waited for however slow the machine is.
      TReplyClock clock(Server->Sim());
      clock.JumpOnceFaultsTaken();
      plat::TScopedClock scope(clock);
      EXPECT_NO_THROW(row.Run(dimmer));
    }
    row.Check(dimmer, false);
    for (const char* refusal : {"503 Gateway overloaded", "408 Busy"}) {
      SCOPED_TRACE(refusal);
      Server->Fault(Answer(row.Command, refusal));
      EXPECT_NO_THROW(row.Run(dimmer));
      row.Check(dimmer, true);
    }
  }
}

// What the unit gives replaces what the program holds; what it does not give (the gateway
// answers "not found") leaves the value read before, as a scan's serial, in place.
TEST_F(UnitAgentTest, UnitAttributesTheUnitDoesNotGiveKeepTheirValues) {
  TZarnUnit* dimmer = Unit(12);
  dimmer->SetUnitName("HALL");
  dimmer->SetSerialNumber("3003.4");
  Server->Fault(Answer("get", "402 Parameter PartName not found"));
  Server->Fault(Answer("get", "402 Parameter Serial not found"));
  dimmer->LoadWith({"UnitAttributes"});
  EXPECT_EQ(Starting(Sent(), "get "), (Lines{"get !50 PartName", "get !50 Serial"}));
  EXPECT_EQ(dimmer->GetUnitName(), "HALL");
  EXPECT_EQ(dimmer->GetSerialNumber(), "3003.4");
  dimmer->LoadWith({"UnitAttributes"});
  EXPECT_EQ(dimmer->GetSerialNumber(), "1234.567");
}

TEST_F(UnitAgentTest, LiveValuesAreReadFromTheUnit) {
  TZarnUnit* dimmer = Unit(12);
  dimmer->SetBurden(false);
  dimmer->SetClockGenEnable(true);
  dimmer->LoadWith({"PhysicalSerialNumber", "NetVoltage"});
  EXPECT_EQ(Sent(), (Lines{"get 254/p/12 serialnumber", "get !50  NetVoltage",
                           "get !50 BurdenActive", "get !50 ClockGenActive"}));
  EXPECT_EQ(dimmer->GetSerialNumber(), "1234.0567");
  EXPECT_DOUBLE_EQ(dimmer->Voltage, 35.5);
  EXPECT_TRUE(dimmer->GetBurden());
  EXPECT_FALSE(dimmer->GetClockGenEnable());

  TOwned<TZarnUnitQaldoAgent> agent(New<TZarnUnitQaldoAgent>());
  agent->Target = dimmer;
  EXPECT_EQ(agent->ReadStatusValue(5, -1), 42);
  EXPECT_TRUE(agent->IsBurdenEnabled());
  EXPECT_FALSE(agent->IsClockGeneratorEnabled());
  Server->Fault(Answer("getstatus", "401 Bad object or device ID: Unit not found"));
  EXPECT_EQ(agent->ReadStatusValue(5, -1), -1);

  // Groups of the unit's applications, read once.
  TZarnUnit* scene = Unit(13);
  scene->LoadWith({"Groups"});
  EXPECT_EQ(scene->GetApplication()->GetNumber(), 56);
  EXPECT_EQ(scene->Groups->GetCount(), 0);
  Unit(12)->LoadWith({"Groups"});
  ASSERT_EQ(Unit(12)->Groups->GetCount(), 2);
  EXPECT_EQ(Unit(12)->Groups->GroupAt(1)->GetTagName(), "Hall");
  Sent();
  Unit(12)->LoadWith({"Groups"});
  EXPECT_TRUE(Sent().empty());
}

// An application no bus can have is refused by its name and leaves the unit as it was, not
// marked read: once the gateway holds one the bus can, the next read takes it.
TEST_F(UnitAgentTest, ARefusedApplicationIsReadAgainOnceTheGatewayHoldsOneTheBusCan) {
  struct TRoad {
    std::string Name, Request, Mended;
  };
  const std::vector<TRoad> roads = {{"database unit, groups read", "Groups", "56"},
                                    {"unit on the bus", "PhysicalApplication", "203"}};
  auto plant = [this](const std::string& value) {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    sim::Project& home = *state.Db.FindProject("HOME");
    sim::FindParam(home.FindLiveUnit(254, 12)->Params, "Application")->Value = value;
    sim::FindParam(state.Db.FindOid("50")->Params, "Application")->Value = value;
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    TZarnUnit* dimmer = Unit(12);
    dimmer->ApplicationsRead = false;
    dimmer->GroupsRead = false;
    dimmer->SetApplication(nullptr);
    dimmer->SetApplication2(nullptr);
    plant("300");
    ExpectFailure<EQaldoUnitParameterFormatError>(
        [&] { dimmer->LoadWith({road.Request}); },
        "Application read as \"300\": the unit holds a number from 0 to 255");
    EXPECT_FALSE(dimmer->ApplicationsRead);
    EXPECT_EQ(dimmer->GetApplication(), nullptr);
    plant(road.Mended);
    dimmer->LoadWith({road.Request});
    EXPECT_TRUE(dimmer->ApplicationsRead);
    ASSERT_NE(dimmer->GetApplication(), nullptr);
    EXPECT_EQ(dimmer->GetApplication()->GetNumber(), std::stoi(road.Mended));
  }
}

// A group number no bus can have is told by the unit's parameter, once the groups that stand
// are in; the list is asked for again by the next read.
TEST_F(UnitAgentTest, AGroupBeyondTheBusIsToldByNameAndTheOthersStand) {
  {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    sim::FindParam(state.Db.FindProject("HOME")->FindLiveUnit(254, 12)->Params, "GroupAddress")
        ->Value = "300 8";
  }
  TZarnUnit* dimmer = Unit(12);
  dimmer->GroupsRead = false;
  ExpectFailure<EQaldoUnitParameterFormatError>(
      [&] { dimmer->LoadWith({"Groups"}); },
      "GroupAddress read as \"300\": the unit holds a number from 0 to 255");
  EXPECT_FALSE(dimmer->GroupsRead);
  ASSERT_EQ(dimmer->Groups->GetCount(), 1);
  EXPECT_EQ(dimmer->Groups->GroupAt(0)->GetTagName(), "Hall");
  {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    sim::FindParam(state.Db.FindProject("HOME")->FindLiveUnit(254, 12)->Params, "GroupAddress")
        ->Value = "7 8";
  }
  dimmer->LoadWith({"Groups"});
  EXPECT_TRUE(dimmer->GroupsRead);
  EXPECT_EQ(dimmer->Groups->GetCount(), 2);
}

}  // namespace
