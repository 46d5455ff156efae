/*
 * Stands between X clients and a local X server, under a display number of its own, so that a test
 * can make the display fail in chosen ways. One thread accepts connections, pairs each with a new
 * one to the server, and copies bytes and passed descriptors both ways. RefuseWrites, HangUp and
 * DestroyWindow come from other threads and work on the same links under mutex_. To slip in an
 * event of its own, the relay follows the packet boundaries of the server's stream, which is why
 * the two directions are handled differently.
 */
#include "display_relay.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "poll_with_deadline.h"
#include "retry_on_interrupt.h"

namespace qm47::test {
namespace {

// Far above the numbers that Xvfb -displayfd picks, which start at 0.
constexpr int kFirstDisplay = 500;
constexpr int kDisplaysTried = 200;
constexpr int kMostDescriptorsAtOnce = 64;

[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

std::string SocketPathOf(int displayNumber) { return "/tmp/.X11-unix/X" + std::to_string(displayNumber); }

// A listening socket on `name`, in the abstract namespace when `abstract`;
// empty when the name is taken.
posix::UniqueFd ListenOn(const std::string& name, bool abstract) {
  // Close-on-exec, so that programs the test starts do not inherit the listener and keep the name
  // taken.
  posix::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) ThrowErrno("socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;  // the abstract name starts after a NUL
  if (offset + name.size() >= sizeof address.sun_path) throw std::length_error("socket name too long: " + name);
  std::memcpy(address.sun_path + offset, name.data(), name.size());
  const std::size_t ending = abstract ? 0 : 1;  // an abstract name is counted, a path ends with its NUL
  // Display 500 has a name of 19 characters, and both forms come to 20 bytes of sun_path: a NUL
  // before the name when abstract, after it for a path.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + ending);
  if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    // A path counts as taken while its file exists, even if nobody listens on it any more.
    if (errno == EADDRINUSE) return {};
    ThrowErrno("bind " + name);
  }
  if (::listen(listener.Get(), 16) != 0) ThrowErrno("listen " + name);
  return listener;
}

posix::UniqueFd ConnectTo(const std::string& path) {
  // Failures come back as an empty descriptor, not an exception: this runs on the relay's thread,
  // where one that got out would end the whole test program.
  posix::UniqueFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!server) return {};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return {};
  std::memcpy(address.sun_path, path.data(), path.size());
  if (::connect(server.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
  return server;
}

// All of `size` bytes, the descriptors in `control` with the first of them.
bool SendAll(int fd, const char* data, std::size_t size, void* control, std::size_t controlSize) {
  iovec part{const_cast<char*>(data), size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = controlSize > 0 ? control : nullptr;
  message.msg_controllen = controlSize;
  while (part.iov_len > 0) {
    // A peer that has gone shows as false here; without MSG_NOSIGNAL it would raise SIGPIPE.
    const ssize_t sent = posix::RetryOnInterrupt([&] { return ::sendmsg(fd, &message, MSG_NOSIGNAL); });
    if (sent <= 0) return false;
    part.iov_base = static_cast<char*>(part.iov_base) + sent;
    part.iov_len -= static_cast<std::size_t>(sent);
    // After a partial send only the remaining bytes go out: with 4 of 10 sent, part covers the
    // last 6. The descriptors went with the first bytes and would arrive twice if sent again.
    message.msg_control = nullptr;
    message.msg_controllen = 0;
  }
  return true;
}

}  // namespace

DisplayRelay::DisplayRelay(const std::string& serverDisplay) {
  if (serverDisplay.size() < 2 || serverDisplay[0] != ':')
    throw std::invalid_argument("not a local display: " + serverDisplay);
  serverSocket_ = "/tmp/.X11-unix/X" + serverDisplay.substr(1);
  // libxcb tries the abstract name first, then the path: both must be ours,
  // or a client could reach some other server.
  for (int number = kFirstDisplay; number < kFirstDisplay + kDisplaysTried && !pathListener_; ++number) {
    auto abstractListener = ListenOn(SocketPathOf(number), true);
    if (!abstractListener) continue;
    auto pathListener = ListenOn(SocketPathOf(number), false);
    // When only the path is taken, the abstract listener closes at the end of this round and its
    // name is free again.
    if (!pathListener) continue;
    abstractListener_ = std::move(abstractListener);
    pathListener_ = std::move(pathListener);
    display_ = ":" + std::to_string(number);
    socketPath_ = SocketPathOf(number);
  }
  if (!pathListener_) throw std::runtime_error("no free display number for the relay");
  wake_.Reset(::eventfd(0, EFD_CLOEXEC));
  if (!wake_) {
    // The destructor does not run when the constructor throws, so the socket's file is removed
    // here.
    static_cast<void>(::unlink(socketPath_.c_str()));
    ThrowErrno("eventfd");
  }
  thread_ = std::thread([this] { Relay(); });
}

DisplayRelay::~DisplayRelay() {
  const std::uint64_t one = 1;
  // The count stays in the eventfd until read, so the thread sees it even if it was not yet
  // polling. The join must come before the members it uses go.
  static_cast<void>(::write(wake_.Get(), &one, sizeof one));
  thread_.join();
  // Closing a listener leaves its file behind, and that would keep the number taken.
  static_cast<void>(::unlink(socketPath_.c_str()));
}

void DisplayRelay::RefuseWrites() {
  const std::lock_guard lock(mutex_);
  writesRefused_ = true;
  // The client's writes fail at once; its reads go on waiting.
  for (const auto& link : links_) static_cast<void>(::shutdown(link->client.Get(), SHUT_RD));
}

void DisplayRelay::HangUp() {
  const std::lock_guard lock(mutex_);
  hungUp_ = true;
  for (const auto& link : links_) {
    // Shut down, not closed: the relay's thread may be polling these descriptors, and a closed
    // number could be reused under it.
    static_cast<void>(::shutdown(link->client.Get(), SHUT_RDWR));
    static_cast<void>(::shutdown(link->server.Get(), SHUT_RDWR));
  }
}

void DisplayRelay::DestroyWindow(std::uint32_t window) {
  const std::lock_guard lock(mutex_);
  for (const auto& link : links_) {
    // Kept in the link until the stream is between two packets: sent below if it is there now,
    // otherwise by Forward once the current packet is complete.
    link->destroyed = window;
    TellDestroyedAtABoundary(*link);
  }
}

void DisplayRelay::FollowServer(Link& link, const char* data, std::size_t size) {
  while (size > 0) {
    // A read may end anywhere in a packet, so headerRead and packetLeft carry the position over to
    // the next call.
    if (link.packetLeft > 0) {
      const std::size_t skipped = std::min(size, link.packetLeft);
      link.packetLeft -= skipped;
      data += skipped;
      size -= skipped;
      continue;
    }
    const std::size_t taken = std::min(size, sizeof link.header - link.headerRead);
    std::memcpy(link.header + link.headerRead, data, taken);
    link.headerRead += taken;
    data += taken;
    size -= taken;
    if (link.headerRead < sizeof link.header) return;
    link.headerRead = 0;
    // The client is on this machine: the server speaks in our byte order.
    if (!link.setupRead) {
      // The first packet answers the connection setup and has its own layout: bytes 6 and 7 count
      // the 4-byte words after the header.
      std::uint16_t words = 0;
      std::memcpy(&words, link.header + 6, sizeof words);
      link.packetLeft = std::size_t{4} * words;
      link.setupRead = true;
      continue;
    }
    constexpr std::uint8_t kReply = 1;
    constexpr std::uint8_t kGenericEvent = 35;
    // The top bit only marks an event sent by another client; without the mask a generic event
    // would show as 163, not 35, and its length be missed.
    const auto type = static_cast<std::uint8_t>(link.header[0] & 0x7f);
    std::memcpy(&link.lastSequence, link.header + 2, sizeof link.lastSequence);
    std::uint32_t words = 0;
    // Only these two can be longer than 32 bytes. In other packets bytes 4 to 7 hold something
    // else and must not be taken for a length.
    if (type == kReply || type == kGenericEvent) std::memcpy(&words, link.header + 4, sizeof words);
    // With an 8-byte header, a reply of 2 extra words leaves 24 + 8 = 32 bytes to pass over.
    link.packetLeft = 32 - sizeof link.header + std::size_t{4} * words;
  }
}

void DisplayRelay::TellDestroyedAtABoundary(Link& link) {
  // Callers hold mutex_. An event put inside a packet would be read as part of it, and the client
  // would misread all that follows.
  if (!link.destroyed || !link.setupRead || link.headerRead > 0 || link.packetLeft > 0) return;
  constexpr std::uint8_t kDestroyNotify = 17;
  char event[32] = {};
  event[0] = static_cast<char>(kDestroyNotify);
  // The sequence of the last request the server has answered, as in any
  // event of its own.
  std::memcpy(event + 2, &link.lastSequence, sizeof link.lastSequence);
  std::memcpy(event + 4, &*link.destroyed, sizeof *link.destroyed);  // the window that selected it: itself
  std::memcpy(event + 8, &*link.destroyed, sizeof *link.destroyed);
  link.destroyed.reset();
  static_cast<void>(SendAll(link.client.Get(), event, sizeof event, nullptr, 0));
}

void DisplayRelay::Relay() {
  for (;;) {
    // Built anew each round, so that new links are watched and ended directions are not. Entry
    // kFirstLink + i belongs to readers[i].
    std::vector<pollfd> watched{
        {wake_.Get(), POLLIN, 0}, {abstractListener_.Get(), POLLIN, 0}, {pathListener_.Get(), POLLIN, 0}};
    constexpr std::size_t kFirstLink = 3;
    // Accept may grow links_ before these pointers are used; each Link is a separate allocation,
    // so it stays where it is.
    std::vector<std::pair<Link*, bool>> readers;  // the link, and whether from its client
    {
      const std::lock_guard lock(mutex_);
      for (const auto& link : links_) {
        if (link->clientReadable) {
          watched.push_back({link->client.Get(), POLLIN, 0});
          readers.emplace_back(link.get(), true);
        }
        if (link->serverReadable) {
          watched.push_back({link->server.Get(), POLLIN, 0});
          readers.emplace_back(link.get(), false);
        }
      }
    }
    if (posix::PollWithDeadline(watched, posix::kNoDeadline) < 0) return;
    if (watched[0].revents != 0) return;
    if (watched[1].revents != 0) Accept(abstractListener_.Get());
    if (watched[2].revents != 0) Accept(pathListener_.Get());
    for (std::size_t i = 0; i < readers.size(); ++i) {
      // Any event counts, not just POLLIN: Forward must also see a hang-up or error and clear the
      // flag, or poll would return at once forever.
      if (watched[kFirstLink + i].revents != 0) Forward(*readers[i].first, readers[i].second);
    }
  }
}

void DisplayRelay::Accept(int listener) {
  auto link = std::make_unique<Link>();
  link->client.Reset(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  if (!link->client) return;
  link->server = ConnectTo(serverSocket_);
  if (!link->server) return;  // the client finds its connection ended
  const std::lock_guard lock(mutex_);
  // Checked under the lock, so a connection that was being set up during HangUp is dropped too,
  // both its ends closed with the link.
  if (hungUp_) return;
  if (writesRefused_) static_cast<void>(::shutdown(link->client.Get(), SHUT_RD));
  links_.push_back(std::move(link));
}

void DisplayRelay::Forward(Link& link, bool fromClient) {
  const int from = fromClient ? link.client.Get() : link.server.Get();
  const int to = fromClient ? link.server.Get() : link.client.Get();
  bool& readable = fromClient ? link.clientReadable : link.serverReadable;

  char data[65536];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptorsAtOnce)];
  iovec part{data, sizeof data};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t got =
      posix::RetryOnInterrupt([&] { return ::recvmsg(from, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC); });
  // Nothing to read after all: the direction stays watched, and MSG_DONTWAIT has kept the thread
  // from waiting on one link.
  if (got < 0 && errno == EAGAIN) return;

  // Ours until passed on: closed here, sent or not.
  std::vector<posix::UniqueFd> passed;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len includes its own header: on 64-bit Linux, 24 less 16 leaves 8 bytes, two
    // descriptors.
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      passed.emplace_back(fd);
    }
  }
  if (got <= 0) {
    readable = false;
    return;
  }
  // Once writes are refused a client's socket holds only what it wrote
  // before, which goes on: a request whose reply never came would leave
  // the client waiting in a read, not writing.
  if (fromClient) {
    if (!SendAll(to, data, static_cast<std::size_t>(got), control, message.msg_controllen)) readable = false;
    return;
  }
  // DestroyWindow may write to the client from another thread, so sending and counting these bytes
  // is one step under the lock. The event goes last, after the bytes that lead up to the boundary.
  const std::lock_guard lock(mutex_);
  if (!SendAll(to, data, static_cast<std::size_t>(got), control, message.msg_controllen)) readable = false;
  FollowServer(link, data, static_cast<std::size_t>(got));
  TellDestroyedAtABoundary(link);
}

}  // namespace qm47::test
