#pragma once
// The graphical serial tools a Linux user would otherwise pick, started the
// way the bench starts the program and timed to their window.

#include <optional>
#include <string>
#include <vector>

#include "results.h"
#include "started_program.h"

namespace qm47::bench {

struct PeerLaunches {
  std::vector<Launch> found;
  std::vector<StartupSeries> missing;  // not installed, with why
};

// Each peer on PATH as a Launch with `options`; the others as missing.
PeerLaunches peerLaunches(const desktop::ProcessOptions& options, std::chrono::milliseconds timeout);

}  // namespace qm47::bench
