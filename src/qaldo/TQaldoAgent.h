// The base of every agent that carries a bus object to and from the gateway server: it finds
// the communicator of its object's workspace, addresses the object on the server, and wraps
// the database and get commands into small operations that raise a persistence error when
// the server refuses them. Each operation makes its command, executes it in the calling
// thread and frees it; failures of the command itself reach the caller unless an operation
// says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "keshxml/Kel_TKeshAgent.h"

class TQaldoCommunicator;
class TQaldoObject;

// What a read-back of the object held over a lost link does where the gateway holds the object
// no more (another program deleted it, or an owner of it, meanwhile): raises the failure a
// write meets there (EQaldoObjectGone), naming the highest object gone and letting it go from
// the model.
std::function<void(TQaldoCommunicator*)> ReadBackGoneStep(TQaldoObject* object);

class TQaldoAgent : public TKeshAgent {
  KEL_CLASS(TQaldoAgent, TKeshAgent)
 public:
  using inherited::inherited;

  // The communicator of the gateway workspace that holds the agent's object.
  TQaldoCommunicator* GetCommunicator();
  // The agent's object; raises EInvalidCast for an object of another class.
  TQaldoObject* GetGatewayObject();
  // "/db/" with the flag, else empty.
  static std::string GetDatabasePrefix(bool database);

  // Writes the tag name first; descendants call it from their own saves.
  void SaveWith(const TRequestList& requests) override;
  void Delete() override;

  void WriteTagName();
  // On the object's address while its OID is a placeholder, else on "!" and its OID.
  void WriteServerValue(const std::string& name, const std::string& value, bool database);
  // dbset "<path>/<name> <value>"; raises "Failed to set Value" when not completed.
  bool DbSetValue(const std::string& path, const std::string& name, const std::string& value);
  // dbget "<path>/<name>"; raises "Failed to get Value" unless it read a value.
  std::string DbGetValue(const std::string& path, const std::string& name);
  // The empty text where DbGetValue raises a persistence or command error.
  std::string DbGetValueIfPresent(const std::string& path, const std::string& name);
  // Whether dbget reads a value: false only where the gateway answers that there is none (a
  // 401 line); a refusal raises EQaldoNothingTold in the gateway's words, a silence or a lost
  // connection passes on (ReadFindsHeld).
  bool DbValueExists(const std::string& path, const std::string& name);
  // DBAdd; the OID the server gave, or "Failed to Add". An add that needs no OID (a folder)
  // is done on a plain "200 OK", and gives the empty text.
  // answeredOn: where given, the connection the gateway's answer (the new OID) came on.
  std::string DbAddObject(const std::string& path, const std::string& item, bool needsOid = true,
                          uint32_t* answeredOn = nullptr);
  // Adds the object and makes the server's OID its own.
  void AddToServerAndSetOid(const std::string& path, const std::string& item);
  // Adds the object below the path and gives it its address. Where the server refuses the
  // address (another object holds it) or its answer is not understood, the added object is
  // taken off the server again and the OID is a placeholder again before the failure passes
  // on: the server holds no object the program does not know of. A connection lost there, or
  // at that delete, holds the delete until it stands again (QaldoHeldRepairs.h), for the half
  // object as the steps that stood left it, and makes the OID a placeholder at once.
  void AddToServerAtAddress(const std::string& path, const std::string& item);
  // As AddToServerAtAddress, with the values that make the object what it is (its address
  // among them) written by the identity given: the object stands on the server whole or not
  // at all. The gateway's project the object is added to (savedProject) is saved after a delete
  // held over a lost connection.
  void AddToServerWith(const std::string& path, const std::string& item,
                       const std::function<void()>& identity, const std::string& savedProject = {});
  // DBDelete of "!" and the object's OID; raises "Failed to Delete" when not completed.
  bool DbDeleteObject();
  // DBDelete of the path, as DbDeleteObject.
  bool DbDeleteObjectAt(const std::string& path);
  // Raises EQaldoObjectGone for a command the gateway answered (its words) as addressed to no
  // object it holds under the path's OID ("!" and the OID, "/db/" before it or not); reading:
  // the command read from the object, and its words say nothing could be read.
  [[noreturn]] void RaiseObjectGone(const std::string& path, const std::string& answer,
                                    bool reading = false);
  // get of the object's server path; the value whatever Execute answered.
  std::string GetParameter(const std::string& parameter);
  // The empty text when the server has no such parameter, object or network.
  std::string GetParameterIfPresent(const std::string& parameter);

  // Before a write: entity values into the agent's gateway attributes.
  virtual void CopyEntityToGatewayAttributes() {}
  // After a read: the gateway attributes back into the entity.
  virtual void CopyGatewayAttributesToEntity() {}
};
