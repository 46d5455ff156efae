#include "private_port.h"

namespace qm47::test {
namespace {

std::vector<std::string> script(std::vector<std::string> head, const std::vector<std::string>& command) {
  head.insert(head.begin(), QM47_PRIVATE_PORT);
  head.emplace_back("--");
  head.insert(head.end(), command.begin(), command.end());
  return head;
}

}  // namespace

std::vector<std::string> withPrivatePort(const std::string& device, const std::vector<std::string>& command) {
  return script({device}, command);
}

std::vector<std::string> inPrivatePortOf(pid_t pid, const std::vector<std::string>& command) {
  return script({"--join", std::to_string(pid)}, command);
}

}  // namespace qm47::test
