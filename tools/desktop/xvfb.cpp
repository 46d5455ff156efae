#include "xvfb.h"

#include "server_start.h"

namespace qm47::desktop {

Xvfb::Xvfb(ScreenSize screen) {
  auto started =
      StartServer({"Xvfb", "-displayfd", std::to_string(kReadyLineFd), "-screen", "0",
                   std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24", "-nolisten", "tcp"},
                  {}, std::chrono::seconds(20));
  server_ = std::move(started.process);
  display_ = ":" + started.readyLine;
}

}  // namespace qm47::desktop
