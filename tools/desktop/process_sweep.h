#pragma once
// What a run started that no Process holds any more: daemons that detached
// from their parent (a wineserver), services a session bus started on demand
// (the accessibility bus and its registry). Found by ancestry or by what their
// environment holds, and stopped one by one by their id.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace qm47::desktop {

struct StrayProcess {
  pid_t pid;
  std::string name;  // the file name of its executable, as its command line gives it
};

// From here on, a descendant whose parent ends becomes a child of this
// process instead of init's (PR_SET_CHILD_SUBREAPER): nothing started from
// here can leave the family, and what ends is reaped here.
void AdoptOrphans();

// The running processes (zombies left out) that descend from this one.
std::vector<StrayProcess> Descendants();

// The running processes whose environment holds each of `texts` somewhere,
// this one left out: whatever inherited a private path or address.
std::vector<StrayProcess> ProcessesWithEnvironment(const std::vector<std::string>& texts);

// SIGTERM to each, SIGKILL to those still there after `grace`, through a
// pidfd so that a PID used again is never hit; children of this process are
// reaped. Returns those that would not go.
std::vector<StrayProcess> StopProcesses(const std::vector<StrayProcess>& processes,
                                        std::chrono::milliseconds grace = std::chrono::seconds(3));

// Reaps the children of this process that have ended. Only for when no
// Process is left to wait for its own child.
void ReapEndedChildren();

// "name (pid), name (pid)", or "none".
std::string Describe(const std::vector<StrayProcess>& processes);

}  // namespace qm47::desktop
