#pragma once
// A server that says when it is ready by writing a line to a descriptor it
// was given (Xvfb -displayfd, dbus-daemon --print-address): started, and
// waited for until that line has come.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "process.h"

namespace qm47::desktop {

// The descriptor the server is told to write its line to.
inline constexpr int kReadyLineFd = 3;

struct StartedServer {
  std::unique_ptr<Process> process;
  std::string readyLine;  // without its line break
};

// `command` names kReadyLineFd where the server wants it. Its stderr is kept,
// and shown only if it fails. Throws std::runtime_error, with that stderr,
// when the server ends or `timeout` passes before the line comes.
StartedServer StartServer(const std::vector<std::string>& command, ProcessOptions options,
                          std::chrono::milliseconds timeout);

}  // namespace qm47::desktop
