// A form that owns the links of its framework controls.
#pragma once

#include <QWidget>

#include "keshxml/Kel_TKeshComponent.h"

class TLinkForm : public QWidget, public IKeshComponentOwner {
 public:
  bool ComponentDestroying() const override { return false; }
};
