// The object chain above TCustomKeshObject: the OID (TFoundationObject), the slot and
// index key of the workspace's list and the parent (TKeshObject), and the streamed identity
// with its agent (TIdentifiableObject).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "keshxml/Kel_TCustomKeshObject.h"

class TOIDAttribute;
class TKeshAgent;
class TKeshObjectReference;

// An ordered list of requests, each a verb or a verb, "=" and a value.
using TRequestList = std::vector<std::string>;

class TFoundationObject : public TCustomKeshObject {
  KEL_CLASS(TFoundationObject, TCustomKeshObject)
 public:
  using inherited::inherited;

  // Lines put before the object's XML text; none unless a descendant makes them.
  std::unique_ptr<std::vector<std::string>> HeaderLines;

  TOIDAttribute* GetOIDAttribute() const { return OIDAttribute; }
  // The OID attribute's change handler: the workspace indexes the object again.
  void OIDChanged();
  // The attribute at the display index, or the class name, ":" and a number of this object.
  std::string DoGetDisplayText() override;

  // Object XML (Kel_ObjectXML): the element of the object, its streamed attributes and then
  // its streamed collections; a nameless object cannot be written. AppendXML writes it at the
  // end of a text, as an owning collection writes its items, without a copy per level.
  std::string GetXML() override;
  virtual void AppendXML(std::string& out);
  // Method 0: the text names a file; 1: the text is the XML. Clears the content first.
  void LoadXML(const std::string& text, int method);
  void LoadFromXMLText(const std::string& text) { LoadXML(text, 1); }
  void SetAsXML(const std::string& text) { LoadXML(text, 1); }

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  TOIDAttribute* OIDAttribute = nullptr;  // owned through the attribute manager
};

// The object's element split into lines with the header lines before the first, joined by
// CR LF and trimmed of blanks and line breaks at both ends.
std::string GetXMLText(TFoundationObject* object);
// The same at the end of out: a workspace's text is written straight into its file's text.
void AppendXMLText(TFoundationObject* object, std::string& out);

class TKeshObject : public TFoundationObject, public IKeshObject {
  KEL_CLASS(TKeshObject, TFoundationObject)
 public:
  using inherited::inherited;

  std::string GetOIDText();
  void AddReferrer(TKeshObjectReference* reference);
  void RemoveReferrer(TKeshObjectReference* reference);
  void DoAfterLoad() { AfterLoad(); }

  // After a load from XML or an assignment; models override it.
  virtual void AfterLoad() {}
  // Object XML (Kel_ObjectXML): the source's XML text read into this object, which clears
  // it first and ends with AfterLoad; everything the source streams is copied, its OID too.
  void AssignFrom(TKeshObject* source);
  // Raises when the parent lives in another workspace.
  virtual void SetParent(TKeshObject* parent);

  // IKeshObject
  TKeshObject* GetObject() override { return this; }
  TKeshObject* AsKeshObject() override { return this; }
  int32_t GetSessionID() override { return TCustomKeshObject::GetSessionID(); }
  std::string GetOID() override { return GetOIDText(); }
  int32_t GetListIndex() override { return ListIndex; }
  void SetListIndex(int32_t index) override { ListIndex = index; }
  void UnbindReferrers() override { TCustomKeshObject::UnbindReferrers(); }
  std::string GetName() override { return TKeshElement::GetName(); }
  TKeshWorkSpace* GetWorkSpace() override { return TCustomKeshObject::GetWorkSpace(); }
  void SetWorkSpace(TKeshWorkSpace* workSpace) override {
    TCustomKeshObject::SetWorkSpace(workSpace);
  }
  void Free() override { TCustomKeshObject::Free(); }
  std::string GetXML() override { return TFoundationObject::GetXML(); }
  TObject* GetInstance() override { return this; }
  const std::string& GetIndexKey() override { return IndexKey; }
  void SetIndexKey(const std::string& key) override { IndexKey = key; }

 protected:
  void Initialise() override;

 private:
  int32_t ListIndex = -1;
  std::string IndexKey;
};

class TIdentifiableObject : public TKeshObject {
  KEL_CLASS(TIdentifiableObject, TKeshObject)
 public:
  using inherited::inherited;

  // An agent of the class bound to this object's exact class in its workspace's factory.
  TKeshAgent* CreateAgent();
  static bool HasRequest(std::string_view name, const TRequestList& requests);

 protected:
  void Initialise() override;
};
