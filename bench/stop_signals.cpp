#include "stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "process.h"
#include "process_sweep.h"
#include "retry_on_interrupt.h"

namespace qm47::bench {
namespace {

// Written by the handler, the only things a signal may touch.
std::atomic<int> stopSignal = 0;
int wakeWatch = -1;  // the write end of the watch thread's pipe

std::mutex folderGuard;
std::string folderToRemove;
std::optional<std::string> stageHook;

// Long enough for the bench's own way out (programs get SIGTERM, then 3 s
// before SIGKILL only when they ignore it), short enough to count as prompt.
constexpr auto kOwnWayOut = std::chrono::milliseconds(1500);

void NoteRequest(int signal) {
  int expected = 0;
  stopSignal.compare_exchange_strong(expected, signal);
  const char byte = 1;
  const int saved = errno;
  static_cast<void>(::write(wakeWatch, &byte, 1));
  errno = saved;
}

[[noreturn]] void EndTheBenchItself() {
  const int signal = stopSignal.load();
  std::string folder;
  {
    const std::lock_guard lock(folderGuard);
    folder = folderToRemove;
  }
  auto left = desktop::Descendants();
  if (!folder.empty())
    for (auto& holder : desktop::ProcessesWithEnvironment({folder})) left.push_back(std::move(holder));
  static_cast<void>(desktop::StopProcesses(left, std::chrono::milliseconds(300)));
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  static const char message[] = "qm47-bench: stopped by a signal; its own way out took too long, so it ended itself\n";
  static_cast<void>(::write(STDERR_FILENO, message, sizeof message - 1));
  ::_exit(StopStatus(signal));
}

void Watch(int readEnd) {
  char byte;
  static_cast<void>(posix::RetryOnInterrupt([&] { return ::read(readEnd, &byte, 1); }));
  std::this_thread::sleep_for(kOwnWayOut);
  EndTheBenchItself();
}

}  // namespace

StopRequested::StopRequested(int which)
    : std::runtime_error(std::string("stopped by ") + (which == SIGINT    ? "SIGINT"
                                                       : which == SIGTERM ? "SIGTERM"
                                                                          : "SIGHUP")),
      signal(which) {}

void NoteStopSignals() {
  if (const char* hook = std::getenv("QM47_BENCH_STAGE_HOOK"); hook != nullptr && *hook != '\0') stageHook = hook;
  // Not the programs' to see.
  ::unsetenv("QM47_BENCH_STAGE_HOOK");

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  wakeWatch = ends[1];
  std::thread(Watch, ends[0]).detach();

  struct sigaction action{};
  action.sa_handler = NoteRequest;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void ThrowIfStopRequested() {
  if (const int signal = stopSignal.load(); signal != 0) throw StopRequested(signal);
}

bool StopWasRequested() { return stopSignal.load() != 0; }

int StopSignalNumber() { return stopSignal.load(); }

int StopStatus(int signal) { return 128 + signal; }

void RemoveOnStop(const std::string& folder) {
  const std::lock_guard lock(folderGuard);
  folderToRemove = folder;
}

void ReachStage(const std::string& name) {
  if (!stageHook || StopWasRequested()) return;
  desktop::Process hook({*stageHook, name});
  static_cast<void>(hook.WaitFor(std::chrono::seconds(30)));
}

}  // namespace qm47::bench
