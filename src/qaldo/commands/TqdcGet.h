// Reading one parameter of a server object: "get <target> <parameter>".
#pragma once

#include <string>

#include "qaldo/TQaldoCommand.h"

KEL_EXCEPTION(EqdcGet, EQaldoCommandError)
KEL_EXCEPTION(EqdcGetParameterNotFound, EqdcGet)
KEL_EXCEPTION(EqdcGetBadObject, EqdcGet)
KEL_EXCEPTION(EqdcGetUnitNotFound, EqdcGet)
KEL_EXCEPTION(EqdcGetNetworkNotFound, EqdcGet)
KEL_EXCEPTION(EqdcGetApplicationNotFound, EqdcGet)
KEL_EXCEPTION(EqdcGetSyntaxError, EqdcGet)

class TqdcGet : public TQaldoCoreCommand {
  KEL_CLASS(TqdcGet, TQaldoCoreCommand)
 public:
  using TQaldoCoreCommand::TQaldoCoreCommand;

  std::string Target;
  std::string Parameter;
  std::string Value;

  void BuildCommandText() override;
  void HandleResponseLine(const std::string& line, const TCommandResponse& response) override;
};
