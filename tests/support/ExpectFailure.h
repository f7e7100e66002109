// A call that must fail with one exception and one message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

// f raises E (or a subclass) whose message is text; anything else fails the test.
template <class E, class F>
void ExpectFailure(F&& f, const std::string& text) {
  try {
    f();
    if constexpr (requires { E::StaticClass()->ClassName(); })
      ADD_FAILURE() << "no " << E::StaticClass()->ClassName() << " \"" << text << "\"";
    else
      ADD_FAILURE() << "no " << typeid(E).name() << " \"" << text << "\"";
  } catch (const E& e) {
    EXPECT_EQ(std::string(e.what()), text);
  }
}
