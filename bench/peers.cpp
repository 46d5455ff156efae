#include "peers.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace qm47::bench {
namespace {

struct Peer {
  const char* name;
  const char* executable;
  const char* titleStart;  // the rest of the title names the port or the session
};

constexpr Peer kPeers[] = {
    {"cutecom", "cutecom", "CuteCom - "},
    {"gtkterm", "gtkterm", "GTKTerm - "},
};

std::optional<std::string> onPath(const std::string& executable) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + executable;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace

PeerLaunches peerLaunches(const desktop::ProcessOptions& options, std::chrono::milliseconds timeout) {
  PeerLaunches peers;
  for (const Peer& peer : kPeers) {
    const auto executable = onPath(peer.executable);
    if (!executable) {
      StartupSeries left;
      left.name = left.label = peer.name;
      left.role = Role::Peer;
      left.missing = std::string("not installed (no ") + peer.executable + " on PATH; scripts/install-deps peers)";
      peers.missing.push_back(std::move(left));
      continue;
    }
    Launch launch;
    launch.name = launch.label = peer.name;
    launch.role = Role::Peer;
    launch.command = {*executable};
    launch.options = options;
    launch.title = peer.titleStart;
    launch.titleMatch = desktop::TitleMatch::Start;
    launch.answersClicks = false;
    launch.timeout = timeout;
    peers.found.push_back(std::move(launch));
  }
  return peers;
}

}  // namespace qm47::bench
