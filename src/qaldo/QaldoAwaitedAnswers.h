#pragma once

#include <string>

class TQaldoCommunicator;

// A half object this program added and left on the gateway across a lost link enters the
// model only by the installer's answer to the question on it: until then, every read that
// brings the gateway's objects into the model leaves it out (WithoutWhatAwaitsAnswer), whatever
// road reads, so that no road meets it, shows it, builds on it or writes to it.
//
// The mark lasts as long as the held take-back that owns it, on whatever list the take-back
// waits; the answer's No lifts it before the object is read in (Answered). It names the object
// by its number and its kind (the element name, "Application"): after a restart the gateway may
// give the number to another program's object of another kind, which no answer awaits.
class TAwaitedAnswer {
 public:
  TAwaitedAnswer(TQaldoCommunicator* communicator, std::string oid, std::string kind);
  ~TAwaitedAnswer();
  TAwaitedAnswer(const TAwaitedAnswer&) = delete;
  TAwaitedAnswer& operator=(const TAwaitedAnswer&) = delete;
  void Answered();

 private:
  TQaldoCommunicator* Communicator;
  std::string Oid;
  std::string Kind;
  bool Awaits = false;
};

bool AwaitsInstallersAnswer(TQaldoCommunicator* communicator, const std::string& oid);

// The gateway's XML less every element of the kind whose own OID awaits the installer's answer;
// empty where the element read is itself one.
std::string WithoutWhatAwaitsAnswer(TQaldoCommunicator* communicator, std::string xml);
