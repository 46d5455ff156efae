// What only a whole process shows: how the program ends when there is no
// display to open, and that it ends cleanly after its loop has run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "row_name.h"
#include "temporary_folder.h"
#include "unique_fd.h"

extern char** environ;

namespace qm47::test {
namespace {

using qm47::posix::UniqueFd;

struct Outcome {
  int exitStatus = -1;  // -1: did not exit normally
  std::string errorOutput;
};

// This test's environment, with `removed` taken out and `added` put in.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& removed,
                                         const std::vector<std::string>& added) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    bool drop = false;
    for (const auto& gone : removed) drop = drop || name == gone;
    for (const auto& replaced : added) drop = drop || replaced.substr(0, replaced.find('=')) == name;
    if (!drop) result.push_back(variable);
  }
  result.insert(result.end(), added.begin(), added.end());
  return result;
}

// Runs the probe, reading its standard error until it exits; a probe still
// running after 10 s has hung and is killed.
Outcome RunProbe(std::vector<std::string> environment) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  UniqueFd readEnd(pipeEnds[0]);
  UniqueFd writeEnd(pipeEnds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDERR_FILENO);
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = QM47_EXIT_PROBE;
  char* argv[] = {program.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  writeEnd.Reset();
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return {};
  }

  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    pollfd readable{readEnd.Get(), POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      ADD_FAILURE() << "the probe was still running after 10 s";
      ::kill(child, SIGKILL);
      break;
    }
    char buffer[512];
    const ssize_t got = ::read(readEnd.Get(), buffer, sizeof buffer);
    if (got <= 0) break;
    outcome.errorOutput.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  return outcome;
}

// The locale's variables, removed so that each case names its own: none at
// all is the C locale, as a session or service without one has.
const std::vector<std::string> kLocaleVariables = {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct NoDisplayCase {
  const char* name;
  std::vector<std::string> added;
  std::string line;  // what the probe says, in full or up to its end
};

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

// Qt would abort with a page of advice, one complaint for each platform
// plugin it tried; the user gets one line naming where a display was looked
// for, and a failure status. The session's type is pinned, since it changes
// which plugins Qt tries: the same result in an X session, a Wayland
// session and neither. So is the locale: Qt 6.8 adds four lines of its own
// in the C locale.
TEST_P(NoDisplayTest, SaysSoOnOneLineAndFails) {
  const posix::TemporaryFolder runtimeFolder("qm47_qt_runtime");  // where no compositor listens
  std::vector<std::string> added = {"XDG_RUNTIME_DIR=" + runtimeFolder.Path().string()};
  added.insert(added.end(), GetParam().added.begin(), GetParam().added.end());
  const Outcome outcome = RunProbe(EnvironmentWith(
      Joined({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}, kLocaleVariables), added));

  EXPECT_EQ(outcome.exitStatus, 1) << outcome.errorOutput;
  EXPECT_EQ(outcome.errorOutput.rfind("qm47_exit_probe: cannot open the display: " + GetParam().line, 0), 0u)
      << outcome.errorOutput;
  EXPECT_EQ(outcome.errorOutput.find('\n'), outcome.errorOutput.size() - 1) << "not one line: " << outcome.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    ::testing::Values(
        NoDisplayCase{"Unset", {}, "WAYLAND_DISPLAY is not set, DISPLAY is not set\n"},
        NoDisplayCase{
            "UnsetInAWaylandSession", {"XDG_SESSION_TYPE=wayland"}, "WAYLAND_DISPLAY is not set, DISPLAY is not set\n"},
        NoDisplayCase{
            "UnsetInAnXSession", {"XDG_SESSION_TYPE=x11"}, "WAYLAND_DISPLAY is not set, DISPLAY is not set\n"},
        // No server listens on display 4242 here, nor a compositor on the socket.
        NoDisplayCase{"NobodyThere", {"DISPLAY=:4242"}, "WAYLAND_DISPLAY is not set, DISPLAY \":4242\"\n"},
        NoDisplayCase{"NoCompositorThere",
                      {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=qm47-nobody-0"},
                      "WAYLAND_DISPLAY \"qm47-nobody-0\", DISPLAY is not set\n"},
        NoDisplayCase{"NeitherThere",
                      {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=qm47-nobody-0", "DISPLAY=:4242"},
                      "WAYLAND_DISPLAY \"qm47-nobody-0\", DISPLAY \":4242\"\n"},
        NoDisplayCase{"UnsetInTheCLocaleByName", {"LC_ALL=C"}, "WAYLAND_DISPLAY is not set, DISPLAY is not set\n"},
        NoDisplayCase{"UnsetInThePosixLocale", {"LANG=POSIX"}, "WAYLAND_DISPLAY is not set, DISPLAY is not set\n"},
        NoDisplayCase{"UnsetInAUtf8Locale", {"LANG=C.UTF-8"}, "WAYLAND_DISPLAY is not set, DISPLAY is not set\n"},
        // What Qt says of a plugin the user chose is theirs to read.
        NoDisplayCase{"ChosenPluginMissing",
                      {"QT_QPA_PLATFORM=qm47-none"},
                      "WAYLAND_DISPLAY is not set, DISPLAY is not set (QT_QPA_PLATFORM \"qm47-none\": "}),
    RowName());

// The forms and the QApplication go before Qt's own global objects do.
TEST(ProcessExitTest, EndsCleanlyAfterTheLoopHasRun) {
  const posix::TemporaryFolder runtimeFolder("qm47_qt_runtime");  // private to its user, as Qt wants
  const Outcome outcome = RunProbe(EnvironmentWith(
      kLocaleVariables, {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtimeFolder.Path().string()}));

  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.errorOutput, "") << "warnings at exit";
}

struct CompositorGoneCase {
  const char* name;
  std::vector<std::string> added;
  int exitStatus;
  int quickExits;  // the times its handlers ran
};

void PrintTo(const CompositorGoneCase& row, std::ostream* out) { *out << row.name; }

class CompositorGoneTest : public ::testing::TestWithParam<CompositorGoneCase> {};

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Qt's Wayland client warns, then ends the process itself without exit
// handlers, often from two threads at once: the warning's first thread ends
// it through quick_exit's handlers (the file calls' release of the port),
// once, and failing. A client that Qt would reconnect is left to do so.
TEST_P(CompositorGoneTest, EndsThroughQuickExitOnce) {
  const posix::TemporaryFolder runtimeFolder("qm47_qt_runtime");
  std::vector<std::string> added = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtimeFolder.Path().string(),
                                    "QM47_PROBE_COMPOSITOR_GONE=1"};
  added.insert(added.end(), GetParam().added.begin(), GetParam().added.end());
  const Outcome outcome = RunProbe(EnvironmentWith({"QT_WAYLAND_RECONNECT"}, added));

  EXPECT_EQ(outcome.exitStatus, GetParam().exitStatus) << outcome.errorOutput;
  EXPECT_EQ(Occurrences(outcome.errorOutput, "quick exit handlers ran\n"), GetParam().quickExits)
      << outcome.errorOutput;
  EXPECT_GE(Occurrences(outcome.errorOutput, "The Wayland connection broke."), 1) << "Qt's warning is kept";
}

INSTANTIATE_TEST_SUITE_P(Wayland, CompositorGoneTest,
                         ::testing::Values(CompositorGoneCase{"ConnectionBroke", {}, 1, 1},
                                           CompositorGoneCase{"ReconnectAsked", {"QT_WAYLAND_RECONNECT=1"}, 0, 0}),
                         RowName());

}  // namespace
}  // namespace qm47::test
