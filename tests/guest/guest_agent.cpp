// The guest's side of the serial driver tests: PID 1 of a small QEMU guest,
// it makes the program's own file calls (CreateFileA, WriteFile,
// CloseHandle) on the guest's COM1, a real 8250 driver on an emulated
// 16550A, when the host says so, and tells the host what it sees of the
// line. One command a line on standard input (the guest's console), one
// reply a line on standard output, starting with "@ ".
//
//   open | write C | close            the file calls; their result, error and time
//   spawn                             a second agent process, for the commands:
//   child CMD | child-send CMD        run CMD there (child-send leaves its reply unread
//   child-reply                       for child-reply to read)
//   child-exit | child-kill           it returns from main (exit handlers run) / SIGKILL
//   child-stop | child-cont           SIGSTOP / SIGCONT to it, as a debugger or a swapping
//                                     machine holds a process
//   line                              tx and rx counts and CTS, from /proc
//   await-rx N | await-cts 0|1        until the UART has received N bytes / sees CTS so
//   termios | crtscts 0|1             the line's settings / hardware flow control
//   queue-behind C                    queue C by a second descriptor, root's, past TIOCEXCL
//   driver-discards 0|1               whether tcflush empties the queue, as the 8250's does,
//                                     or not, as a USB adapter's (ftdi_sio) does not
//   write-report                      what the last write's line on standard error said of
//                                     its bytes: held (they may still go out), discarded, none
//   signals-during CMD                CMD while other signals keep interrupting it; their
//                                     count, then CMD's reply
//   on-thread CMD                     CMD on a second thread, the first one waiting
//   hangup                            the line hung up (TIOCVHANGUP), as an unplugged one
//   drain-late                        a byte queued by a second descriptor, root's, then the file
//                                     calls' bounded drain on it, its deadline already passed;
//                                     whether it drained, its error and its time
//   map-com1 [PATH]                   the machine's map links com1 to PATH; without PATH no map
//   spawn-nobody                      spawn, the second agent as the user nobody (65534)
//   open-report                       what the last open's line on standard error said
//   second-node PATH                  a second node of ttyS0 (mknod PATH c 4 64), as a container has
//   hold-flock PATH [nobody]          a process that holds PATH open with its flock and no more, as
//                                     picocom does (as nobody: dropped as a program run by nobody is);
//                                     its PID
//   lock-file NAME                    /run/lock/NAME holding a live process's PID as minicom writes it;
//                                     the PID
//   lock-files                        the names of the lock files in /run/lock, or none
//   reset | poweroff

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <winfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "thread_alarm.h"
#include "transmit_queue.h"
#include "unique_fd.h"

// The file calls' tcflush, wrapped at link time (--wrap=tcflush): the USB
// serial drivers return success and leave their queue as it is, and only a
// close lets it go. Children made by spawn inherit the setting.
bool driverDiscards = true;
extern "C" int __real_tcflush(int fd, int queue);
extern "C" int __wrap_tcflush(int fd, int queue) { return driverDiscards ? __real_tcflush(fd, queue) : 0; }

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kLine = "/dev/ttyS0";  // what the file calls open as COM1

long long MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// The UART's counters and modem lines, as the driver reports them:
// "0: uart:16550A port:000003F8 irq:4 tx:1 rx:2 RTS|CTS|DTR|DSR|CD".
struct LineState {
  long tx = -1;
  long rx = -1;
  bool cts = false;
};

LineState ReadLineState() {
  std::ifstream table("/proc/tty/driver/serial");
  LineState state;
  std::string row;
  while (std::getline(table, row)) {
    if (row.rfind("0:", 0) != 0) continue;
    std::istringstream fields(row);
    std::string field;
    while (fields >> field) {
      if (field.rfind("tx:", 0) == 0) state.tx = std::stol(field.substr(3));
      if (field.rfind("rx:", 0) == 0) state.rx = std::stol(field.substr(3));
      if (('|' + field + '|').find("|CTS|") != std::string::npos) state.cts = true;
    }
  }
  return state;
}

std::string Await(const std::function<bool(const LineState&)>& reached) {
  const auto start = Clock::now();
  while (Clock::now() - start < 10s) {
    if (reached(ReadLineState())) {
      // The driver acts on what it received a moment after counting it.
      std::this_thread::sleep_for(50ms);
      return "ok";
    }
    std::this_thread::sleep_for(5ms);
  }
  return "timeout";
}

// A descriptor of root's own, past the file calls' exclusive mode.
int OpenLineAsRoot(int access) { return ::open(kLine, access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

std::string Termios() {
  const int fd = OpenLineAsRoot(O_RDONLY);
  if (fd < 0) return "error";
  termios settings{};
  const bool read = ::tcgetattr(fd, &settings) == 0;
  ::close(fd);
  if (!read) return "error";
  std::ostringstream text;
  text << std::hex << settings.c_iflag << ':' << settings.c_oflag << ':' << settings.c_cflag << ':' << settings.c_lflag
       << ':' << cfgetospeed(&settings) << ':';
  for (const cc_t value : settings.c_cc) text << static_cast<int>(value) << ',';
  return text.str();
}

std::string SetHardwareFlowControl(bool on) {
  const int fd = OpenLineAsRoot(O_RDONLY);
  if (fd < 0) return "error";
  termios settings{};
  bool done = ::tcgetattr(fd, &settings) == 0;
  if (on) {
    settings.c_cflag |= CRTSCTS;
  } else {
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  }
  done = done && ::tcsetattr(fd, TCSANOW, &settings) == 0;
  ::close(fd);
  return done ? "ok" : "error";
}

// A byte in the driver's queue that no write of ours has to wait for: what a
// USB adapter's driver still holds of a failed write, which it cannot discard.
std::string QueueBehind(char byte) {
  const int fd = OpenLineAsRoot(O_WRONLY);
  if (fd < 0) return "error";
  int queued = -1;
  if (::write(fd, &byte, 1) == 1) ::ioctl(fd, TIOCOUTQ, &queued);
  ::close(fd);  // not the last close: the file calls' handle keeps the line open
  return std::to_string(queued);
}

// The line hung up: every descriptor of it fails with EIO from now on, as
// when a USB adapter is pulled out.
std::string HangUp() {
  const int fd = OpenLineAsRoot(O_RDONLY);
  if (fd < 0) return "error";
  const bool done = ::ioctl(fd, TIOCVHANGUP) == 0;
  ::close(fd);
  return done ? "ok" : "error";
}

// A wait that begins after its deadline has passed: the alarm's first
// signal came before the wait, and only a later one can end it. The byte is
// thrown away afterwards; the close is not the last (the port is open).
std::string DrainLate() {
  using qm47::winfile::posix::ThreadAlarm;
  const int fd = OpenLineAsRoot(O_WRONLY);
  if (fd < 0) return "error";
  const char byte = 'L';
  std::string reply = "error";
  if (::write(fd, &byte, 1) == 1) {
    if (const auto alarm = ThreadAlarm::ArmAt(Clock::now() - 100ms)) {
      // Its first signal comes during the pause, as it would during whatever
      // came before the wait.
      std::this_thread::sleep_for(50ms);
      const auto start = Clock::now();
      const auto drain = qm47::winfile::posix::DrainBefore(fd, *alarm);
      reply = std::to_string(drain.drained ? 1 : 0) + ' ' + std::to_string(drain.error) + ' ' +
              std::to_string(MicrosecondsSince(start));
    }
  }
  __real_tcflush(fd, TCOFLUSH);
  ::close(fd);
  return reply;
}

constexpr const char* kLockFolder = "/run/lock";
constexpr id_t kNobody = 65534;

// As a program that nobody starts: no privilege, and its /proc entries its
// own (a process that changed user is not dumpable until it is told).
bool BecomeNobody() {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
         ::setresuid(kNobody, kNobody, kNobody) == 0 && ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

// Standard error, for the time of one file call, into a pipe: what its
// line said.
std::string StandardErrorOf(const std::function<void()>& call) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) return "pipe2 failed";
  const qm47::posix::UniqueFd reportRead(report[0]);
  const qm47::posix::UniqueFd reportWrite(report[1]);
  const qm47::posix::UniqueFd console(::dup(STDERR_FILENO));
  ::dup2(reportWrite.Get(), STDERR_FILENO);
  call();
  ::dup2(console.Get(), STDERR_FILENO);
  std::string said;
  char text[4096];
  for (ssize_t length = 0; (length = ::read(reportRead.Get(), text, sizeof text)) > 0;) {
    said.append(text, static_cast<std::size_t>(length));
  }
  return said;
}

std::string LockFiles() {
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(kLockFolder)) {
    while (const dirent* entry = ::readdir(folder)) {
      if (std::string_view(entry->d_name).starts_with("LCK..")) names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
  return text.empty() ? "none" : text;
}

void Interrupted(int /*signal*/) {}

// SIGUSR1 at one thread every 20 ms, as a busy desktop's signals may come,
// with a handler that does not restart what it interrupts.
class SignalStorm {
 public:
  explicit SignalStorm(pthread_t target) : target_(target) {
    struct sigaction action{};
    action.sa_handler = Interrupted;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, nullptr);
    thread_ = std::thread([this] {
      while (!stop_) {
        std::this_thread::sleep_for(20ms);
        if (::pthread_kill(target_, SIGUSR1) == 0) ++delivered_;
      }
    });
  }
  SignalStorm(const SignalStorm&) = delete;
  SignalStorm& operator=(const SignalStorm&) = delete;
  ~SignalStorm() {
    stop_ = true;
    thread_.join();
  }
  int Delivered() const { return delivered_; }

 private:
  pthread_t target_;
  std::atomic<bool> stop_{false};
  std::atomic<int> delivered_{0};
  std::thread thread_;
};

class Agent {
 public:
  Agent(FILE* in, FILE* out) : in_(in), out_(out) {}

  // Until "exit", or the end of input.
  void Run() {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, in_) != nullptr) {
      std::string command(buffer);
      while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
      if (command.empty()) continue;
      if (command == "exit") {
        Reply("bye");
        return;
      }
      Reply(Execute(command));
    }
  }

 private:
  struct Child {
    pid_t pid;
    FILE* commands;
    FILE* replies;
  };

  void Reply(const std::string& text) {
    std::fprintf(out_, "@ %s\n", text.c_str());
    std::fflush(out_);
  }

  std::string Execute(const std::string& command) {
    std::istringstream words(command);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words >> std::ws, rest);

    if (verb == "open") return Open();
    if (verb == "write" && !rest.empty()) return Write(rest[0]);
    if (verb == "close") return Close();
    if (verb == "line") {
      const LineState state = ReadLineState();
      return std::to_string(state.tx) + ' ' + std::to_string(state.rx) + ' ' + (state.cts ? '1' : '0');
    }
    if (verb == "await-rx") {
      const long count = std::stol(rest);
      return Await([count](const LineState& state) { return state.rx >= count; });
    }
    if (verb == "await-cts") {
      const bool high = rest == "1";
      return Await([high](const LineState& state) { return state.cts == high; });
    }
    if (verb == "termios") return Termios();
    if (verb == "crtscts") return SetHardwareFlowControl(rest == "1");
    if (verb == "queue-behind" && !rest.empty()) return QueueBehind(rest[0]);
    if (verb == "spawn") return Spawn(false);
    if (verb == "spawn-nobody") return Spawn(true);
    if (verb == "open-report") {
      std::string line = lastOpenReport_;
      std::replace(line.begin(), line.end(), '\n', ' ');
      return line;
    }
    if (verb == "second-node") return SecondNode(rest);
    if (verb == "hold-flock") return HoldFlock(rest);
    if (verb == "lock-file") return PlantLockFile(rest);
    if (verb == "lock-files") return LockFiles();
    if (verb == "child") return ChildCall(rest);
    if (verb == "child-send") return ChildSend(rest) ? "sent" : "no child";
    if (verb == "child-reply") return child_ ? ChildReply().value_or("child gone") : "no child";
    if (verb == "child-exit") return ChildExit();
    if (verb == "child-kill") return ChildKill();
    if (verb == "child-stop" || verb == "child-cont") {
      if (!child_) return "no child";
      return ::kill(child_->pid, verb == "child-stop" ? SIGSTOP : SIGCONT) == 0 ? "ok" : "failed";
    }
    if (verb == "write-report") return WriteReport();
    if (verb == "driver-discards") {
      driverDiscards = rest == "1";
      return "ok";
    }
    if (verb == "signals-during") {
      const SignalStorm storm(::pthread_self());
      const std::string reply = Execute(rest);
      return std::to_string(storm.Delivered()) + ' ' + reply;
    }
    if (verb == "on-thread") {
      std::string reply;
      std::thread([&] { reply = Execute(rest); }).join();
      return reply;
    }
    if (verb == "hangup") return HangUp();
    if (verb == "map-com1") return MapCom1(rest);
    if (verb == "drain-late") return DrainLate();
    if (verb == "reset") return Reset();
    if (verb == "poweroff") {
      Reply("off");
      ::sync();
      ::reboot(RB_POWER_OFF);
    }
    return "unknown " + verb;
  }

  std::string Open() {
    if (port_ != INVALID_HANDLE_VALUE) return "already";
    const auto start = Clock::now();
    DWORD error = 0;
    lastOpenReport_ = StandardErrorOf([&] {
      port_ = CreateFileA("COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      error = GetLastError();
    });
    const long long took = MicrosecondsSince(start);
    return std::to_string(port_ != INVALID_HANDLE_VALUE ? 1 : 0) + ' ' + std::to_string(error) + ' ' +
           std::to_string(took);
  }

  // The file calls' line about a failed write goes to standard error, which
  // a pipe takes for the time of the write.
  std::string Write(char byte) {
    DWORD written = 77;
    BOOL result = FALSE;
    DWORD error = 0;
    const auto start = Clock::now();
    lastWriteReport_ = StandardErrorOf([&] {
      result = WriteFile(port_, &byte, 1, &written, nullptr);
      error = GetLastError();
    });
    const long long took = MicrosecondsSince(start);
    return std::to_string(result) + ' ' + std::to_string(error) + ' ' + std::to_string(written) + ' ' +
           std::to_string(took);
  }

  std::string WriteReport() const {
    if (lastWriteReport_.find("may still go out") != std::string::npos) return "held";
    if (lastWriteReport_.find("did not leave") != std::string::npos) return "discarded";
    return "none";
  }

  std::string Close() {
    const auto start = Clock::now();
    const BOOL result = CloseHandle(port_);
    const DWORD error = GetLastError();
    const long long took = MicrosecondsSince(start);
    port_ = INVALID_HANDLE_VALUE;
    return std::to_string(result) + ' ' + std::to_string(error) + ' ' + std::to_string(took);
  }

  std::string Spawn(bool asNobody) {
    if (child_) return "already";
    // What nobody needs to open the port and take its lock file.
    if (asNobody && (::chmod(kLine, 0666) != 0 || ::chmod(kLockFolder, 01777) != 0)) return "error";
    int commands[2];
    int replies[2];
    if (::pipe2(commands, O_CLOEXEC) != 0) return "error";
    if (::pipe2(replies, O_CLOEXEC) != 0) return "error";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "error";
    if (pid == 0) {
      ::close(commands[1]);
      ::close(replies[0]);
      if (asNobody && !BecomeNobody()) std::_Exit(1);
      Agent child(::fdopen(commands[0], "r"), ::fdopen(replies[1], "w"));
      child.Run();
      std::exit(0);  // as the program ends: its exit handler releases the port
    }
    ::close(commands[0]);
    ::close(replies[1]);
    child_ = Child{.pid = pid, .commands = ::fdopen(commands[1], "w"), .replies = ::fdopen(replies[0], "r")};
    return std::to_string(pid);
  }

  bool ChildSend(const std::string& command) {
    if (!child_) return false;
    std::fprintf(child_->commands, "%s\n", command.c_str());
    std::fflush(child_->commands);
    return true;
  }

  std::optional<std::string> ChildReply() {
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, child_->replies) == nullptr) return std::nullopt;
    std::string reply(buffer);
    if (!reply.empty() && reply.back() == '\n') reply.pop_back();
    return reply.rfind("@ ", 0) == 0 ? reply.substr(2) : reply;
  }

  std::string ChildCall(const std::string& command) {
    if (!ChildSend(command)) return "no child";
    return ChildReply().value_or("child gone");
  }

  // Its status and how long it took to end after it said goodbye: the exit
  // handler's share.
  std::string ChildExit() {
    if (!ChildSend("exit")) return "no child";
    if (ChildReply() != "bye") return "no goodbye";
    const auto start = Clock::now();
    const int status = Reap();
    return std::to_string(status) + ' ' + std::to_string(MicrosecondsSince(start));
  }

  std::string ChildKill() {
    if (!child_) return "no child";
    const auto start = Clock::now();
    ::kill(child_->pid, SIGKILL);
    const int status = Reap();
    return std::to_string(status) + ' ' + std::to_string(MicrosecondsSince(start));
  }

  int Reap() {
    int status = -1;
    ::waitpid(child_->pid, &status, 0);
    std::fclose(child_->commands);
    std::fclose(child_->replies);
    child_.reset();
    return status;
  }

  std::string SecondNode(const std::string& path) {
    ::unlink(path.c_str());
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(4, 64)) != 0 || ::chmod(path.c_str(), 0666) != 0) {
      return std::string("failed: ") + std::strerror(errno);
    }
    madeNodes_.push_back(path);
    return "ok";
  }

  // A process of its own until reset, its readiness said through a pipe.
  std::string Helper(const std::function<bool()>& prepare) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return "error";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "error";
    if (pid == 0) {
      ::close(ready[0]);
      const char done = prepare() ? '1' : '0';
      static_cast<void>(::write(ready[1], &done, 1));
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char done = '0';
    const bool told = ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    helpers_.push_back(pid);
    return told && done == '1' ? std::to_string(pid) : "failed";
  }

  std::string HoldFlock(const std::string& arguments) {
    std::istringstream words(arguments);
    std::string path;
    std::string user;
    words >> path >> user;
    return Helper([&] {
      if (user == "nobody" && !BecomeNobody()) return false;
      const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
  }

  // minicom's format, for a live process that is not the agent.
  std::string PlantLockFile(const std::string& name) {
    const std::string pid = Helper([] { return true; });
    if (pid == "failed" || pid == "error") return pid;
    char content[16];
    std::snprintf(content, sizeof content, "%10d\n", std::stoi(pid));
    std::ofstream(std::string(kLockFolder) + "/" + name) << content;
    return pid;
  }

  // Back to a closed port, no child and no flow control, whatever a case left.
  // The guest is a machine of its own: its /etc is the test's.
  static std::string MapCom1(const std::string& path) {
    constexpr const char* kEntry = "/etc/qm47/dosdevices/com1";
    ::unlink(kEntry);
    if (path.empty()) return "ok";
    ::mkdir("/etc", 0755);
    ::mkdir("/etc/qm47", 0755);
    ::mkdir("/etc/qm47/dosdevices", 0755);
    return ::symlink(path.c_str(), kEntry) == 0 ? "ok" : std::string("failed: ") + std::strerror(errno);
  }

  std::string Reset() {
    MapCom1("");
    if (child_) ChildKill();
    if (port_ != INVALID_HANDLE_VALUE) Close();
    driverDiscards = true;
    for (const pid_t helper : helpers_) {
      ::kill(helper, SIGKILL);
      ::waitpid(helper, nullptr, 0);
    }
    helpers_.clear();
    for (const auto& node : madeNodes_) ::unlink(node.c_str());
    madeNodes_.clear();
    if (DIR* folder = ::opendir(kLockFolder)) {
      while (const dirent* entry = ::readdir(folder)) {
        if (std::string_view(entry->d_name).starts_with("LCK..")) ::unlinkat(::dirfd(folder), entry->d_name, 0);
      }
      ::closedir(folder);
    }
    return SetHardwareFlowControl(false);
  }

  FILE* in_;
  FILE* out_;
  HANDLE port_ = INVALID_HANDLE_VALUE;
  std::optional<Child> child_;
  std::string lastWriteReport_;
  std::string lastOpenReport_;
  std::vector<pid_t> helpers_;
  std::vector<std::string> madeNodes_;
};

// The console echoes what it is sent, unless told not to.
void StopEcho() {
  termios settings{};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) return;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

}  // namespace

int main() {
  StopEcho();
  std::printf("@ ready\n");
  std::fflush(stdout);
  Agent(stdin, stdout).Run();
  // As PID 1 it may not end: the guest goes with it.
  ::sync();
  ::reboot(RB_POWER_OFF);
  return 0;
}
