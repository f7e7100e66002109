/*
 * Keeps the one application object in TheKel, which the constructor sets and the destructor
 * clears.
 */
#include "shell/Kel_TKel.h"

#include <QUuid>

#include "shell/Kel_TApplicationManager.h"

namespace {

TKel* TheKel = nullptr;

}  // namespace

TKel::TKel() {
  if (TheKel) throw Exception("Cannot create a second instance of TKel");
  RunID = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  TheKel = this;
}

TKel::~TKel() {
  // The manager goes first, while Kel() still returns this object.
  FreeAndNil(Manager);
  if (TheKel == this) TheKel = nullptr;
}

TKel* Kel() { return TheKel; }

void InitialiseKelApplication() {
  if (!TheKel) New<TKel>();
}

void FinaliseKelApplication() {
  TKel* kel = TheKel;
  FreeObject(kel);
}
