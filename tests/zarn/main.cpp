// The bus model stands on the framework and the gateway client: the suite starts their modules
// and then the model's own, in the program's order, and ends them in reverse.
#include <gtest/gtest.h>

#include "installation/entity/ZarnModel.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitialiseKelDialogs();
  InitialiseKeshAttributeKinds();
  InitialiseKeshStudio();
  InitialiseQaldoCommunicator();
  InitialiseQaldoAgentFactory();
  InitialiseLbxLabels();
  InitialiseZarnModel();
  int rc = RUN_ALL_TESTS();
  FinaliseZarnModel();
  FinaliseLbxLabels();
  FinaliseQaldoAgentFactory();
  FinaliseQaldoCommunicator();
  FinaliseKeshStudio();
  FinaliseKeshAttributeKinds();
  FinaliseKelDialogs();
  return rc;
}
