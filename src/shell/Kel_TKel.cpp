#include "shell/Kel_TKel.h"

#include <QUuid>

#include "shell/Kel_TApplicationManager.h"

namespace {

TKel* Instance = nullptr;

}  // namespace

TKel::TKel() {
  if (Instance) throw Exception("Cannot create a second instance of TKel");
  RunID = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  Instance = this;
}

TKel::~TKel() {
  FreeAndNil(Manager);
  if (Instance == this) Instance = nullptr;
}

TKel* Kel() { return Instance; }

void InitialiseKelApplication() {
  if (!Instance) New<TKel>();
}

void FinaliseKelApplication() {
  TKel* kel = Instance;
  FreeObject(kel);
}
