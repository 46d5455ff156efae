#include "call_log.h"

#include <algorithm>

namespace qm47::test {

std::vector<LoggedCall>& CallLog() {
  static std::vector<LoggedCall> log;
  return log;
}

std::vector<LoggedCall> CallsTo(std::initializer_list<std::string> kinds) {
  std::vector<LoggedCall> calls;
  for (const auto& call : CallLog()) {
    if (std::find(kinds.begin(), kinds.end(), call.what) != kinds.end()) calls.push_back(call);
  }
  return calls;
}

std::vector<std::string> Messages() {
  std::vector<std::string> texts;
  for (const auto& call : CallsTo({"ShowMessage"})) texts.push_back(call.text);
  return texts;
}

}  // namespace qm47::test
