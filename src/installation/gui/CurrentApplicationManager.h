// Process-wide objects of the installation tool's start-up: the application manager as the
// dialogs reach it, and the tag library wrapper, which nothing here uses.
#pragma once

#include <functional>

#include "kel_common/Kel_Exception.h"
#include "shell/ModelSteps.h"
#include "shell/WaitCursor.h"

class TApplicationManager;
class TFoundationObject;

// The application manager the application object holds; nullptr before it is made.
TApplicationManager* CurrentApplicationManager();

// Makes the application manager when the application object has none yet.
void InitialiseCurrentApplicationManager();
void FinaliseCurrentApplicationManager();

// Raised by nothing in this system: the tag library's cancelled name request.
KEL_EXCEPTION(EGetTagNameCancelled, Exception)

class TTagDLLWrapper : public TObject {
  KEL_CLASS(TTagDLLWrapper, TObject)
 public:
  TObject* Library = nullptr;
  TObject* Connection = nullptr;
  TObject* Callback = nullptr;
};

TTagDLLWrapper* TagDLLWrapper();
void InitialiseTagDLLWrapper();
void FinaliseTagDLLWrapper();
