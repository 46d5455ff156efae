#pragma once
// Text from outside the program (a process's name, which any user sets; a
// path; a link's target) made safe to paste into a line for a terminal or
// the journal.

#include <string>
#include <string_view>

namespace qm47::winfile::posix {

// `text` with every byte that a terminal would act on or could not show
// written as a visible escape, as `ls -b` does: control bytes (C0, DEL and
// UTF-8's C1), bytes that are not UTF-8, and the backslash itself, so that
// an escape in the text cannot pass for one of ours. What remains is
// printable UTF-8 on one line.
std::string Visible(std::string_view text);

}  // namespace qm47::winfile::posix
