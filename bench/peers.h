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

// Writes into `configHome` (XDG_CONFIG_HOME) the settings each peer keeps
// once a user has run it, so that each starts as it does for a returning
// user: gtkterm shows a dialog about the settings it made on every start
// without them.
void GiveThePeersAReturningUsersSettings(const std::string& configHome);

// Each peer on PATH as a Launch with `options`; the others as missing.
PeerLaunches FindPeerLaunches(const desktop::ProcessOptions& options, std::chrono::milliseconds timeout);

}  // namespace qm47::bench
