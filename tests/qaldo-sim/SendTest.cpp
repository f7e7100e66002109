// Messages to one unit: the identify answer the unit's fixture entry gives, an empty answer
// to any other message, and the refusals for what is not there.
#include <algorithm>
#include <mutex>

#include "SimTestSupport.h"

namespace simtest {
namespace {

class SendTest : public SimTest {};

TEST_F(SendTest, AUnitOnTheBusAnswersWhatItsFixtureGivesAndNothingElse) {
  {
    std::lock_guard lock(Server->State().Mutex);
    Server->State().Db.FindProject("HOME")->FindLiveUnit(254, 21)->Identify[0x30] =
        "0102030405062A";
  }
  RunTable({
      {"send 254 \\06150021 30", {"440 No project to perform this operation on"}},
      {"project use HOME", {"200 OK"}},
      {"send 254 \\0615002130", {"300 Response=0102030405062A"}},
      {"send 254 \\0615002131", {"300 Response="}},
      {"send 254 \\061500A3FF0027", {"300 Response="}},
      {"send 254 \\0663002130", {"401 Bad object or device ID: Unit not found"}},
      {"send 9 \\0615002130", {"401 Bad object or device ID: Network not found"}},
      {"send 254 0615002130", {"400 Syntax Error: send <network> \\06<unit><payload>"}},
      {"send 254 \\06G1", {"400 Syntax Error: send <network> \\06<unit><payload>"}},
  });
  const std::vector<std::string> log = LogLines();
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& line) {
                           return line.find("send 254 \\061500A3FF0027") != std::string::npos;
                         }),
            log.end());
}

}  // namespace
}  // namespace simtest
