#pragma once
// The names of a table's rows: each row of a table of cases has a `name`,
// which the test's name and its failure messages show.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

namespace qm47::test {

// Shows a row by its name, in messages and test lists. (In the unnamed
// namespace of each test file, where argument-dependent lookup finds it for
// the row types declared there.)
namespace {
template <typename Row>
  requires requires(const Row& row) { std::string(row.name); }
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}
}  // namespace

// Names the rows of a table by their name field, and those of a product of
// tables (testing::Combine) by their parts' names one after the other.
struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return std::string(row.param.name);
  }
  template <typename... Parts>
  std::string operator()(const ::testing::TestParamInfo<std::tuple<Parts...>>& row) const {
    return std::apply([](const Parts&... parts) { return (std::string(parts.name) + ...); }, row.param);
  }
};

}  // namespace qm47::test
