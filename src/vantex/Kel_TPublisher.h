// Root of the publishers; the framework's element publisher derives from it.
#pragma once

#include "kel_common/Kel_Class.h"

class TPublisher : public TObject {
  KEL_CLASS(TPublisher, TObject)
};
