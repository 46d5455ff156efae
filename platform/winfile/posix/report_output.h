#pragma once
// Standard error as the file calls write their lines to it: a line is
// written at once or not at all, never waited for, so that a stderr that
// does not drain (a terminal stopped by Ctrl-S, a pipe nobody reads) cannot
// hold up the window or a click.

#include <string_view>

namespace qm47::winfile::posix {

// Writes `line` (which ends in a newline) if standard error takes it now;
// otherwise drops it and counts it. The first line written after some were
// dropped goes after a note of how many.
void WriteReportLine(std::string_view line);

}  // namespace qm47::winfile::posix
