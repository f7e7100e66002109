// The report window without an exception: the user's own "Report a problem".
#pragma once

#include "keshgui/Kel_TddUnhandledException.h"

class TddReportProblem : public TddUnhandledException {
  KEL_CLASS(TddReportProblem, TddUnhandledException)
 public:
  void Customise() override;
};
