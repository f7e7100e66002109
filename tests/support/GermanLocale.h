// The German user locale for one category (decimal commas for LC_NUMERIC, German collation
// for LC_COLLATE) for the scope of a test.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

class TGermanLocale {
 public:
  explicit TGermanLocale(int category = LC_NUMERIC) : Category(category) {
    const char* old = std::setlocale(category, nullptr);
    Old = old ? old : "C";
    EXPECT_NE(std::setlocale(category, "de_DE.UTF-8"), nullptr)
        << "scripts/setup makes the de_DE.UTF-8 locale";
  }
  ~TGermanLocale() { std::setlocale(Category, Old.c_str()); }
  TGermanLocale(const TGermanLocale&) = delete;
  TGermanLocale& operator=(const TGermanLocale&) = delete;

 private:
  int Category;
  std::string Old;
};
