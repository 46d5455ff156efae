#include "line.h"

namespace qm47::test {

std::string BytesReceived(device::Pty& device) { return device.ReceiveAll(kQuietPeriod); }

}  // namespace qm47::test
