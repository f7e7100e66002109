/*
 * Starts seven modules for a test main, the dialogs first and the Zarn model last, and ends them
 * again; a start added to one function needs its end at the mirrored place in the other.
 */
#include "BusModelModules.h"

#include "installation/entity/ZarnModel.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"

void StartBusModelModules() {
  InitialiseKelDialogs();
  InitialiseKeshAttributeKinds();
  InitialiseKeshStudio();
  InitialiseQaldoCommunicator();
  InitialiseQaldoAgentFactory();
  InitialiseLbxLabels();
  InitialiseZarnModel();
}

void EndBusModelModules() {
  FinaliseZarnModel();
  FinaliseLbxLabels();
  FinaliseQaldoAgentFactory();
  FinaliseQaldoCommunicator();
  FinaliseKeshStudio();
  FinaliseKeshAttributeKinds();
  FinaliseKelDialogs();
}
