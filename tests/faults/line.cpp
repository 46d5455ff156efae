#include "line.h"

#include <poll.h>

#include <thread>


namespace qm47::test {

std::string BytesReceived(device::Pty& device) {
  return device.ReceiveAll(kQuietPeriod);
}

bool WaitUntilLineStalled(const device::Pty& device, bool stalled) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd line{.fd = device.SlaveFd(), .events = POLLOUT, .revents = 0};
    const bool writable = ::poll(&line, 1, 0) == 1 && (line.revents & POLLOUT) != 0;
    if (writable != stalled) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace qm47::test
