// The non-visual component that forms place beside their controls, and what its parts ask
// of the component (or control, or form) they belong to.
#pragma once

#include <cstdint>
#include <string>

#include "kel_common/Kel_TPersistent.h"

class IKeshComponentOwner {
 public:
  // The owner is being destroyed: the parts it holds neither rebind, nor notify, nor commit.
  virtual bool ComponentDestroying() const = 0;

 protected:
  ~IKeshComponentOwner() = default;
};

class TKeshComponent : public TPersistent, public IKeshComponentOwner {
  KEL_CLASS(TKeshComponent, TPersistent)
 public:
  // The owner does not free the component: whoever makes it frees it.
  explicit TKeshComponent(IKeshComponentOwner* owner = nullptr) : Owner(owner) {}

  IKeshComponentOwner* GetOwner() const { return Owner; }
  const std::string& GetName() const { return Name; }
  void SetName(const std::string& name) { Name = name; }
  int32_t Tag = 0;

  // Also while its owner is being destroyed.
  bool ComponentDestroying() const override {
    return Destroying || (Owner && Owner->ComponentDestroying());
  }
  // Run once a form has set every property of its components.
  virtual void Loaded() {}

  void BeforeDestruction() final {
    Destroying = true;
    DestroyComponent();
    TPersistent::BeforeDestruction();
  }

 protected:
  // The destruction road, run while the component already counts as being destroyed;
  // descendants free their parts and then call the inherited version.
  virtual void DestroyComponent() {}

 private:
  IKeshComponentOwner* Owner;
  std::string Name;
  bool Destroying = false;
};
