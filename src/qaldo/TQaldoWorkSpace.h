// The workspace of the bus model, whose objects are persisted on the gateway server rather
// than in a file. It owns the root installation object and the one communicator, and gives
// every new object a placeholder OID ("BLANK" and a number) until the server assigns one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "keshxml/Kel_TKeshAgent.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TOIDAttribute.h"

class TQaldoCommunicator;
class TQaldoWorkSpace;
class TZarnObject;

// "BLANK" and the process-wide counter, which then moves on (the first result is BLANK1).
std::string NewPlaceholderOid();

// A text OID that starts as the next placeholder.
class TQaldoOID : public TStringOid {
  KEL_CLASS(TQaldoOID, TStringOid)
 public:
  using inherited::inherited;

 protected:
  void Initialise() override;
};

// The one agent factory of the bus model; every gateway workspace uses it.
class TQaldoAgentFactory : public TKeshAgentFactory {
  KEL_CLASS(TQaldoAgentFactory, TKeshAgentFactory)
};

// The process-wide factory (nullptr outside its module's life).
TQaldoAgentFactory* QaldoAgentFactory();
// Made before any module registers with it; freed after the last of them has ended.
void InitialiseQaldoAgentFactory();
void FinaliseQaldoAgentFactory();

// The bus model lives above this library: it supplies the maker of the installation object
// when its module starts, and every gateway workspace made afterwards owns one.
using TQaldoInstallationMaker = std::function<TZarnObject*(TQaldoWorkSpace* workSpace)>;
void SetQaldoInstallationMaker(TQaldoInstallationMaker maker);

class TQaldoWorkSpace : public TManagedWorkSpace {
  KEL_CLASS(TQaldoWorkSpace, TManagedWorkSpace)
 public:
  using inherited::inherited;

  std::string ID;
  // Made without a host; owned.
  TQaldoCommunicator* Communicator = nullptr;
  // The root of the bus model, when the model's module supplied its maker; owned.
  TZarnObject* Installation = nullptr;
  // Expires as the workspace starts to go: a step put off past the road that held the model
  // (an object another program deleted, taken out) finds nothing of a workspace gone.
  std::weak_ptr<const bool> Lifetime() const { return Living; }

  std::string GetID() override { return ID; }
  void SetID(const std::string& id) override { ID = id; }
  // Every object of the workspace gets a placeholder OID named "OID".
  TOIDAttribute* CreateOIDAttribute(TCustomKeshObject* object) override;
  // The bus model's objects, the helpers that are never persisted, and the communicator.
  bool AcceptsObject(TObject* object) override;

  void AfterConstruction() override;
  // The installation goes first, then the communicator.
  void BeforeDestruction() override;

 private:
  std::shared_ptr<const bool> Living = std::make_shared<const bool>(true);
};

// Module start: the placeholder counter starts at 1.
void InitialiseQaldoWorkSpace();
void FinaliseQaldoWorkSpace();
