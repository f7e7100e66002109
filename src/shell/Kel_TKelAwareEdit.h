// Data-aware controls: standard controls that show one framework attribute and write an
// edited value back to it. The edit and the check box show their attribute and follow its
// changes; the numeric, date and memo kin only write back, when their owner has set their
// attribute and a dialog director commits the form.
#pragma once

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <string>

#include "shell/Kel_IKelAwareControl.h"
#include "shell/Kel_TKelAwareBinding.h"
#include "kel_common/Kel_Variant.h"

class TKeshAttribute;

class TKelAwareEdit : public QLineEdit, public TKelAwareBinding, public IKelAwareControl {
  Q_OBJECT
 public:
  explicit TKelAwareEdit(QWidget* parent = nullptr);

  // Empty unbound; the display text of the object an object attribute holds; else the
  // attribute's text.
  std::string DisplayValue() const;
  // Deferred through the control element when the attribute changes.
  void Refresh() override;

  bool IsBound() const override { return Attribute != nullptr; }
  // The text through SetAsString; when refused and AutoUpdateKeshAttribute is set, the
  // attribute's text is shown again before the error passes.
  void UpdateKeshAttribute() override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
};

class TKelAwareCheckbox : public QCheckBox, public TKelAwareBinding, public IKelAwareControl {
  Q_OBJECT
 public:
  // Watches from the start: no activation step.
  explicit TKelAwareCheckbox(QWidget* parent = nullptr);

  // At once: the check box follows its attribute without the refresh controller.
  void Refresh() override;

  bool IsBound() const override { return Attribute != nullptr; }
  void UpdateKeshAttribute() override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
};

// The write-only kin: a value written through SetAsVariant while an attribute is set.
template <class Base>
class TKelAwareValueControl : public Base, public IKelAwareControl {
 public:
  using Base::Base;

  TKeshAttribute* Attribute = nullptr;  // not owned

  bool IsBound() const override { return Attribute != nullptr; }
  void UpdateKeshAttribute() override;

 protected:
  virtual TVariant ControlValue() const = 0;
};

class TKelAwareRealEdit : public TKelAwareValueControl<QDoubleSpinBox> {
  Q_OBJECT
 public:
  explicit TKelAwareRealEdit(QWidget* parent = nullptr);

 protected:
  TVariant ControlValue() const override { return value(); }
};

class TKelAwareCurrencyEdit : public TKelAwareValueControl<QDoubleSpinBox> {
  Q_OBJECT
 public:
  explicit TKelAwareCurrencyEdit(QWidget* parent = nullptr);

 protected:
  TVariant ControlValue() const override { return value(); }
};

class TKelAwareIntegerEdit : public TKelAwareValueControl<QSpinBox> {
  Q_OBJECT
 public:
  explicit TKelAwareIntegerEdit(QWidget* parent = nullptr);

 protected:
  TVariant ControlValue() const override { return static_cast<int32_t>(value()); }
};

class TKelAwareDateTimePicker : public TKelAwareValueControl<QDateEdit> {
  Q_OBJECT
 public:
  explicit TKelAwareDateTimePicker(QWidget* parent = nullptr);

 protected:
  // The date alone, at midnight.
  TVariant ControlValue() const override;
};

class TKelAwareMemo : public TKelAwareValueControl<QPlainTextEdit> {
  Q_OBJECT
 public:
  explicit TKelAwareMemo(QWidget* parent = nullptr);

 protected:
  TVariant ControlValue() const override { return toPlainText().toStdString(); }
};
