// Which key functions each unit family allows on which application: a family's subset of
// application 0 serves every application without a subset of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/units/input/Kel_TKeyMacroFunction.h"

class TKeyMacroFunctionTemplateSubset : public TKeyMacroFunctionTemplateReferenceCollection {
  KEL_CLASS(TKeyMacroFunctionTemplateSubset, TKeyMacroFunctionTemplateReferenceCollection)
 public:
  using inherited::inherited;
  // Compared without regard to case; empty for a subset of every family.
  std::string FamilyKey;
  // 0..255; 0 marks the family's default subset.
  int32_t Application = 0;

  bool Holds(TKeyMacroFunctionTemplate* templ) { return templ && IndexOf(templ) >= 0; }
};

class TKeyMacroFunctionSubsetFactory : public TObject {
  KEL_CLASS(TKeyMacroFunctionSubsetFactory, TObject)
 public:
  ~TKeyMacroFunctionSubsetFactory() override;

  int SubsetCount() const { return static_cast<int>(Subsets.size()); }
  TKeyMacroFunctionTemplateSubset* SubsetAt(int index) {
    return Subsets.at(static_cast<size_t>(index));
  }

  // An empty list only makes the subset.
  void RegisterSubset(const std::string& familyKey, int32_t application,
                      const std::vector<TKeyMacroFunctionType>& functionTypes);
  // Appends the template of the type; a type without one raises.
  void RegisterFunctionInSubset(const std::string& familyKey, int32_t application,
                                TKeyMacroFunctionType functionType);
  TKeyMacroFunctionTemplateSubset* GetOrCreateSubset(const std::string& familyKey,
                                                     int32_t application);
  // The subset of the family and application; unless exactOnly, else the family's default,
  // else the subset of every family for the application; else none.
  TKeyMacroFunctionTemplateSubset* FindSubset(const std::string& familyKey, int32_t application,
                                              bool exactOnly);
  bool IsFunctionAllowed(const std::string& familyKey, int32_t application,
                         TKeyMacroFunctionTemplate* templ);

 private:
  std::vector<TKeyMacroFunctionTemplateSubset*> Subsets;  // owned, in registration order
};

// None outside the module's life.
TKeyMacroFunctionSubsetFactory* KeyMacroFunctionSubsetFactory();

// Module start (33 subsets, family by family) and end; after the key functions.
void InitialiseKeyMacroFunctionSubsets();
void FinaliseKeyMacroFunctionSubsets();
