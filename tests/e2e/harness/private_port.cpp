#include "private_port.h"

namespace qm47::test {
namespace {

std::vector<std::string> Script(std::vector<std::string> head, const std::vector<std::string>& command) {
  head.insert(head.begin(), QM47_PRIVATE_PORT);
  head.emplace_back("--");
  head.insert(head.end(), command.begin(), command.end());
  return head;
}

}  // namespace

std::vector<std::string> WithPrivatePort(const std::string& device, const std::vector<std::string>& command) {
  return Script({device}, command);
}

std::vector<std::string> InPrivatePortOf(pid_t pid, const std::vector<std::string>& command) {
  return Script({"--join", std::to_string(pid)}, command);
}

}  // namespace qm47::test
