// What a run leaves behind is found and stopped: an orphan stays among the
// descendants of whoever adopts orphans, and one that ignores SIGTERM still
// goes.

#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "process.h"
#include "process_sweep.h"

namespace qm47::test {
namespace {

bool Listed(const std::vector<desktop::StrayProcess>& processes, pid_t pid) {
  return std::any_of(processes.begin(), processes.end(),
                     [pid](const desktop::StrayProcess& p) { return p.pid == pid; });
}

// A sleep that ignores SIGTERM, left behind by a shell that has ended, in a
// session of its own as a daemon makes one (a wineserver does): out of reach
// of the group that Process stops.
pid_t LeaveAnOrphanThatIgnoresTerm() {
  desktop::ProcessOptions options;
  options.captureErrorOutput = true;
  // The line comes once the sleep has left the group, which Process stops as
  // the shell ends.
  desktop::Process shell({"sh", "-c", "setsid -f sh -c 'trap \"\" TERM; echo $$; exec sleep 300' | head -n 1 >&2"},
                         options);
  if (shell.WaitFor(std::chrono::seconds(10)) != 0) throw std::runtime_error("the shell did not end");
  return static_cast<pid_t>(std::stol(shell.ErrorOutput()));
}

TEST(ProcessSweepTest, AnOrphanStaysADescendantAndGoesEvenThoughItIgnoresTerm) {
  desktop::AdoptOrphans();
  const pid_t orphan = LeaveAnOrphanThatIgnoresTerm();
  ASSERT_TRUE(Listed(desktop::Descendants(), orphan)) << desktop::Describe(desktop::Descendants());

  const auto remaining = desktop::StopProcesses({{orphan, "sleep"}}, std::chrono::milliseconds(300));
  EXPECT_EQ(desktop::Describe(remaining), "none");
  EXPECT_FALSE(Listed(desktop::Descendants(), orphan));
  EXPECT_NE(::kill(orphan, 0), 0) << "still there, or left unreaped";
}

}  // namespace
}  // namespace qm47::test
