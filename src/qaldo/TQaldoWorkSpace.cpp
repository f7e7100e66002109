/*
 * Ties a gateway workspace to its process-wide parts. The agent factory and the installation maker
 * must be set before a workspace is constructed, because construction reads each of them once.
 * Placeholder OIDs come from one counter shared by all workspaces, so a number is not reused from
 * one workspace to the next.
 */
#include "qaldo/TQaldoWorkSpace.h"

#include "kel_common/Kel_Exception.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"

namespace {

// Used from the GUI thread only.
int PlaceholderCounter = 1;
TQaldoAgentFactory* TheAgentFactory = nullptr;
TQaldoInstallationMaker InstallationMaker;

}  // namespace

std::string NewPlaceholderOid() {
  std::string oid = "BLANK" + std::to_string(PlaceholderCounter);
  PlaceholderCounter = kel::CheckedAdd(PlaceholderCounter, 1);
  return oid;
}

void TQaldoOID::Initialise() {
  inherited::Initialise();
  SetValue(NewPlaceholderOid());
}

TQaldoAgentFactory* QaldoAgentFactory() { return TheAgentFactory; }

void InitialiseQaldoAgentFactory() {
  if (!TheAgentFactory) TheAgentFactory = New<TQaldoAgentFactory>();
}

// Workspaces took this pointer when they were constructed, so none may use it after this call.
void FinaliseQaldoAgentFactory() { FreeAndNil(TheAgentFactory); }

void SetQaldoInstallationMaker(TQaldoInstallationMaker maker) {
  InstallationMaker = std::move(maker);
}

TOIDAttribute* TQaldoWorkSpace::CreateOIDAttribute(TCustomKeshObject*) {
  return New<TQaldoOID>(nullptr, "OID", "", false);
}

bool TQaldoWorkSpace::AcceptsObject(TObject* object) {
  return object && (object->InheritsFrom(TZarnObject::StaticClass()) ||
                    object->InheritsFrom(TZarnNonPersistantObject::StaticClass()) ||
                    object->InheritsFrom(TQaldoCommunicator::StaticClass()));
}

void TQaldoWorkSpace::AfterConstruction() {
  inherited::AfterConstruction();
  AgentFactory = TheAgentFactory;
  // The communicator comes before the installation, so the maker receives a workspace that already
  // has one.
  Communicator = New<TQaldoCommunicator>(this);
  if (InstallationMaker) Installation = InstallationMaker(this);
}

void TQaldoWorkSpace::BeforeDestruction() {
  // Reset first, so a holder of Lifetime() sees it expired before the installation is destroyed.
  Living.reset();
  FreeAndNil(Installation);
  FreeAndNil(Communicator);
  inherited::BeforeDestruction();
}

void InitialiseQaldoWorkSpace() { PlaceholderCounter = 1; }

void FinaliseQaldoWorkSpace() { SetQaldoInstallationMaker(nullptr); }
