#pragma once
// Readable names for parameterised cases: a case struct with a `label` (or `name`) is named after it,
// and printed as it, so test listings show "bottom_left" instead of a byte dump of the struct.
//
//   struct BadFile { const char* label; ... };
//   FFTEST_PRINTS_AS_LABEL(BadFile)
//   INSTANTIATE_TEST_SUITE_P(Cases, RefusedData, ::testing::ValuesIn(BAD_FILES), fftest::CaseName{});

#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace fftest {

template <class P>
std::string caseLabel(const P& p) {
  if constexpr (requires { p.label; })
    return p.label;
  else
    return p.name;
}

/// Names a case after its label, every character a test name cannot hold made '_'.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    std::string name = caseLabel(info.param);
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
  }
};

}  // namespace fftest

/// Prints a case struct as its label (declare in the struct's own namespace, after the struct).
#define FFTEST_PRINTS_AS_LABEL(Type) \
  [[maybe_unused]] inline void PrintTo(const Type& value, std::ostream* os) { *os << ::fftest::caseLabel(value); }
