// The element protocol that every attribute, collection and object answers: a name, text
// and XML forms, navigation by path, property calls and qualifiers.
#pragma once

#include <cstdint>
#include <string>

#include "keshxml/Kel_TManagedKeshObject.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_SharedText.h"
#include "kel_common/Kel_Strings.h"

KEL_EXCEPTION(EKeshError, Exception)
KEL_EXCEPTION(EKeshExpressionError, EKeshError)

// What an expression puts in square brackets.
class TQualifier : public TObject {
  KEL_CLASS(TQualifier, TObject)
};

class TIntegerQualifier : public TQualifier {
  KEL_CLASS(TIntegerQualifier, TQualifier)
 public:
  TIntegerQualifier() = default;
  explicit TIntegerQualifier(int32_t value) : Value(value) {}
  int32_t Value = 0;
};

class TKeshElement : public TManagedKeshObject {
  KEL_CLASS(TKeshElement, TManagedKeshObject)
 public:
  const std::string& GetName() const { return Name; }
  // The name as it is kept: given to another element, it is not looked up again.
  const TSharedText& GetSharedName() const { return Name; }
  void SetName(TSharedText name) { Name = name; }

  virtual std::string GetAsString();
  virtual void SetAsString(const std::string& value);
  // The complete XML element of the element.
  virtual std::string GetXML();
  // Itself for an empty path.
  virtual TKeshElement* FindElement(const std::string& path);
  virtual void AssignElement(TKeshElement* element) {}
  // The inner XML of the element.
  virtual std::string GetXMLContent();
  virtual bool SupportsPropertyCalls() { return false; }
  virtual bool SupportsCollectionPropertyCalls() { return false; }
  virtual bool SupportsQualifier() { return false; }
  virtual TKeshElement* PropertyCall(const std::string& name) { return nullptr; }
  virtual TKeshElement* QualifiedElement(TQualifier* qualifier) { return nullptr; }

 private:
  // The names of the elements of a class repeat over all its objects: each is kept once.
  TSharedText Name;
};

// An element that is a list.
class TKeshList : public TKeshElement {
  KEL_CLASS(TKeshList, TKeshElement)
};
