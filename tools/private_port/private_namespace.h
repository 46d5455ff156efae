#pragma once
// A mount namespace of this process's own, laid out so that nothing run in
// it reaches this machine's serial ports or their lock files: a device
// bound over /dev/ttyS0 (COM1), a private /run/lock, the device map folders
// hidden, or a /dev with no serial port at all (for Wine, which would take
// any /dev/ttyS0 it finds as COM1).
//
// Every step throws std::system_error (or std::runtime_error for a check
// that found something wrong) saying what it was doing: a layout half made
// must never be taken for one that is whole.

#include <filesystem>
#include <optional>
#include <string>

namespace qm47::private_port {

inline constexpr const char* kPort = "/dev/ttyS0";

// From here on this process, and whatever it starts, is in a new mount
// namespace whose mounts no other process sees. As root that is all; an
// unprivileged caller gets a user namespace first, in which it is root.
// Call it before any thread starts.
void EnterPrivateMountNamespace();

// Why EnterPrivateMountNamespace would fail here (as its exception would
// say), or nothing when it would work: tried in a child that ends at once.
std::optional<std::string> PrivateMountNamespaceRefusal();

// What the namespace has at /run/lock, where the file calls put their lock files.
enum class LockFolder {
  Private,   // an empty tmpfs of its own
  Missing,   // a tmpfs over /run with no lock folder in it
  ReadOnly,  // an empty tmpfs, read-only
};
void MountLockFolder(LockFolder folder = LockFolder::Private);

// An empty read-only tmpfs over each device map folder the file calls would
// read (the user's, as the environment names it now, and the machine's),
// so that COM1 is /dev/ttyS0.
void HideDeviceMaps();

// The three above: the namespace most callers want, with the port still to bind.
void EnterPrivatePortNamespace(LockFolder folder = LockFolder::Private);

// `device` at /dev/ttyS0, checked to be there after the bind: COM1 must
// never turn out to be the real port.
void BindOverPort(const std::filesystem::path& device);
// Takes away the last bind over /dev/ttyS0 (the machine's node stays below).
void UnbindPort();

// An empty tmpfs over `where`, and the same made read-only later.
void MountEmptyFolder(const std::filesystem::path& where);
void RemountReadOnly(const std::filesystem::path& where);

// A /dev of null, zero, full, random, urandom, tty, ptmx, pts, a fresh shm
// and the fd links, and no serial port.
void MountDevWithoutSerialPorts();

}  // namespace qm47::private_port
