#pragma once
// Mounts that only the calling process (a forked child) and its children see.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

// Each returns an empty string on success, or what went wrong.
std::string EnterPrivateMountNamespace();
std::string MountTmpfs(const std::filesystem::path& where);
std::string RemountReadOnly(const std::filesystem::path& where);
std::string BindMount(const std::filesystem::path& what, const std::filesystem::path& where);

// An empty read-only tmpfs over each device map folder that the file calls
// would read (the user's and the machine's), so that COM1 is /dev/ttyS0.
std::string HideDeviceMaps();

// Takes the steps one after the other and stops at the first that fails,
// returning what it said: no mount is made once entering the namespace has
// failed, since it would be the machine's.
std::string EachInTurn(std::initializer_list<std::function<std::string()>> steps);
