#pragma once
// The application's default title, derived from the executable's name: the
// table's rows that hold everywhere are in title_test.cpp, those about the
// platform's letters in title_letters_*.cpp, one of which each build takes.

#include <gtest/gtest.h>

#include "row_name.h"

namespace qm47::test {

struct TitleCase {
  const char* name;
  const char* path;
  const char* title;
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

// Names the row in failure messages instead of its bytes.
inline void PrintTo(const TitleCase& row, std::ostream* out) { *out << row.name; }

}  // namespace qm47::test
