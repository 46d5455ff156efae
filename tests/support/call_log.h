#pragma once
// One log, in call order, of what the program asked of its platform: file
// calls and message boxes, so a test can see how they interleave.

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace qm47::test {

struct LoggedCall {
  std::string what;  // "CreateFileA", "WriteFile", "CloseHandle", "ShowMessage", "Enable", ...
  std::string text;  // the file name, the bytes written, the message, the button
  friend bool operator==(const LoggedCall&, const LoggedCall&) = default;
  friend std::ostream& operator<<(std::ostream& out, const LoggedCall& call) {
    return out << call.what << "(\"" << call.text << "\")";
  }
};

std::vector<LoggedCall>& CallLog();
// The logged calls of the given kinds, in order.
std::vector<LoggedCall> CallsTo(std::initializer_list<std::string> kinds);
// The texts of the message boxes shown, in order.
std::vector<std::string> Messages();

}  // namespace qm47::test
