#pragma once
// A display of the test's own in front of a real X server: each connection
// made to it is relayed to the server and back, descriptors included
// (MIT-SHM passes its segments that way). It can then die in two steps where
// a server that really dies does it in one. Between the two, a write of the
// program's is sure to find its display gone while its reads still wait, so
// the program cannot learn of the end from a reader thread first.
// It can also play a server that shuts down under a compositor: a window
// destroyed while the connection still lives, then the end.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "unique_fd.h"

namespace qm47::test {

class DisplayRelay {
 public:
  // `serverDisplay` is the real server's ":N". Throws std::runtime_error
  // when no display number is free.
  explicit DisplayRelay(const std::string& serverDisplay);
  DisplayRelay(const DisplayRelay&) = delete;
  DisplayRelay& operator=(const DisplayRelay&) = delete;
  // Ends every connection and takes the display's names away.
  ~DisplayRelay();

  // ":M", for DISPLAY.
  const std::string& Display() const { return display_; }

  // The first step: from now on every write of a client fails (EPIPE, and
  // SIGPIPE where it is not ignored); what it wrote before still reaches the
  // server. What the server sends still comes through, so that a click or
  // a key can make the program draw.
  void RefuseWrites();
  // The second step: the clients' reads see the end of their connections.
  void HangUp();
  // Each client is told that `window` is destroyed (DestroyNotify, between
  // two of the server's packets), as XWayland tells it when the compositor
  // goes and takes its window manager's frames along; the window stays on
  // the server, which goes on answering until HangUp.
  void DestroyWindow(std::uint32_t window);

 private:
  struct Link {
    posix::UniqueFd client;
    posix::UniqueFd server;
    bool clientReadable = true;  // until its end or an error
    bool serverReadable = true;
    // The server's side read as X packets, so that an event can go in
    // between two of them.
    bool setupRead = false;  // the connection's setup reply
    char header[8] = {};
    std::size_t headerRead = 0;
    std::size_t packetLeft = 0;  // after the header
    std::uint16_t lastSequence = 0;
    std::optional<std::uint32_t> destroyed;  // to be told at the next boundary
  };

  void Relay();
  void Accept(int listener);
  void Forward(Link& link, bool fromClient);
  static void FollowServer(Link& link, const char* data, std::size_t size);
  static void TellDestroyedAtABoundary(Link& link);

  std::string serverSocket_;
  std::string display_;
  std::string socketPath_;
  posix::UniqueFd abstractListener_;
  posix::UniqueFd pathListener_;
  posix::UniqueFd wake_;  // an eventfd: the relay's thread is to stop

  // Guards links_, the steps and what a server sends its client; the
  // descriptors stay open until the thread is joined.
  std::mutex mutex_;
  std::vector<std::unique_ptr<Link>> links_;
  bool writesRefused_ = false;
  bool hungUp_ = false;

  std::thread thread_;
};

}  // namespace qm47::test
