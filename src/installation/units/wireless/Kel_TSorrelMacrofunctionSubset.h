// Which key functions a family of wireless input units offers: named lists of catalogue
// templates, one per family name and application number, the list of application 0 serving
// the family's applications without one of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/units/wireless/Kel_TSorrelMacroFunction.h"

class TSorrelMacroFunctionTemplateSubset : public TSorrelMacroFunctionTemplateReferenceCollection {
  KEL_CLASS(TSorrelMacroFunctionTemplateSubset, TSorrelMacroFunctionTemplateReferenceCollection)
 public:
  using inherited::inherited;
  // Compared without regard to case; empty for a list of every family.
  std::string Name;
  int32_t Key = 0;
};

class TSorrelMacroFunctionSubsetFactory : public TObject {
  KEL_CLASS(TSorrelMacroFunctionSubsetFactory, TObject)
 public:
  ~TSorrelMacroFunctionSubsetFactory() override;

  int SubsetCount() const { return static_cast<int>(Subsets.size()); }
  TSorrelMacroFunctionTemplateSubset* SubsetAt(int index) {
    return Subsets.at(static_cast<size_t>(index));
  }

  // The subset of the name and key; unless exactOnly, else the name's subset of key 0, else
  // the nameless subset of the key; else none.
  TSorrelMacroFunctionTemplateSubset* FindSubset(const std::string& name, int32_t key,
                                                 bool exactOnly);
  // The exact subset, made empty and appended when there is none.
  TSorrelMacroFunctionTemplateSubset* GetOrCreateSubset(const std::string& name, int32_t key);
  // Appends the catalogue template of the type; a type without one raises.
  void RegisterSubsetItem(const std::string& name, int32_t key,
                          TSorrelMacroFunctionType functionType);
  // An empty list only makes the subset.
  void RegisterSubset(const std::string& name, int32_t key,
                      const std::vector<TSorrelMacroFunctionType>& functionTypes);

 private:
  std::vector<TSorrelMacroFunctionTemplateSubset*> Subsets;  // owned, in registration order
};

// None outside the module's life.
TSorrelMacroFunctionSubsetFactory* SorrelMacroFunctionSubsetFactory();
