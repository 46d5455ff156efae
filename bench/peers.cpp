#include "peers.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

std::optional<std::string> OnPath(const std::string& executable) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + executable;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// What gtkterm 1.2 writes on its first start (the port being the one every
// program of the bench has).
constexpr char kGtktermSettings[] =
    "[default]\n"
    "port\t= /dev/ttyS0\n"
    "speed\t= 115200\n"
    "bits\t= 8\n"
    "stopbits\t= 1\n"
    "parity\t= none\n"
    "flow\t= none\n"
    "wait_delay\t= 0\n"
    "wait_char\t= -1\n"
    "rs485_rts_time_before_tx\t= 30\n"
    "rs485_rts_time_after_tx\t= 30\n"
    "echo\t= False\n"
    "crlfauto\t= False\n"
    "timestamp\t= False\n"
    "font\t= \"Monospace 12\"\n"
    "term_block_cursor\t= True\n"
    "term_rows\t= 80\n"
    "term_columns\t= 25\n"
    "term_scrollback\t= 10000\n"
    "term_visual_bell\t= True\n"
    "term_foreground_red\t= 0.660000\n"
    "term_foreground_blue\t= 0.660000\n"
    "term_foreground_green\t= 0.660000\n"
    "term_foreground_alpha\t= 1.000000\n"
    "term_background_red\t= 0.000000\n"
    "term_background_blue\t= 0.000000\n"
    "term_background_green\t= 0.000000\n"
    "term_background_alpha\t= 1.000000\n";

}  // namespace

void GiveThePeersAReturningUsersSettings(const std::string& configHome) {
  std::ofstream gtkterm(configHome + "/.gtktermrc");
  gtkterm << kGtktermSettings;
  gtkterm.close();
  if (!gtkterm) throw std::runtime_error("cannot write " + configHome + "/.gtktermrc");
}

PeerLaunches FindPeerLaunches(const desktop::ProcessOptions& options, std::chrono::milliseconds timeout) {
  PeerLaunches peers;
  for (const Peer& peer : kPeers) {
    const auto executable = OnPath(peer.executable);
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
