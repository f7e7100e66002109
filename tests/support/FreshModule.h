// A module started anew for one test and left as the test found it. A suite's library starts
// its modules once for all of its tests; a test that ends one outright leaves every test after
// it in the same process without the module, and one that only starts it shares the state the
// tests before it left there.
#pragma once

template <void (*Initialise)(), void (*Finalise)()>
class TFreshModule {
 public:
  // started: whether the module runs when the test begins.
  explicit TFreshModule(bool started) : WasStarted(started) {
    if (WasStarted) Finalise();
    Initialise();
  }
  ~TFreshModule() {
    Finalise();
    if (WasStarted) Initialise();
  }
  TFreshModule(const TFreshModule&) = delete;
  TFreshModule& operator=(const TFreshModule&) = delete;

 private:
  bool WasStarted;
};
