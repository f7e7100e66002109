#pragma once

#include <string>

class TQaldoCommunicator;

// A half object this program added and left on the gateway across a lost link enters the
// model only by the installer's answer to the question on it: until then, every read that
// brings the gateway's objects into the model leaves it out (WithoutWhatAwaitsAnswer), whatever
// road reads, so that no road meets it, shows it, builds on it or writes to it.
//
// The mark lasts as long as the held take-back that owns it, on whatever list the take-back
// waits; the answer's No lifts it before the object is read in (Answered).
class TAwaitedAnswer {
 public:
  TAwaitedAnswer(TQaldoCommunicator* communicator, std::string oid);
  ~TAwaitedAnswer();
  TAwaitedAnswer(const TAwaitedAnswer&) = delete;
  TAwaitedAnswer& operator=(const TAwaitedAnswer&) = delete;
  void Answered();

 private:
  TQaldoCommunicator* Communicator;
  std::string Oid;
  bool Awaits = false;
};

bool AwaitsInstallersAnswer(TQaldoCommunicator* communicator, const std::string& oid);

// The gateway's XML less every element whose own OID awaits the installer's answer; empty where
// the element read is itself one.
std::string WithoutWhatAwaitsAnswer(TQaldoCommunicator* communicator, std::string xml);
