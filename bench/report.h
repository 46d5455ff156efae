#pragma once
// The bench's two outputs: a table for a reader and results.json for tools.

#include <ostream>
#include <string>

#include "results.h"

namespace qm47::bench {

void PrintTable(const Results& results, std::ostream& out);
// Throws std::runtime_error when the file cannot be written.
void WriteJson(const Results& results, const std::string& path);

}  // namespace qm47::bench
