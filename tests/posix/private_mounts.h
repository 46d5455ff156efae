#pragma once
// Mounts that only the calling process (a forked child) and its children see.

#include <filesystem>
#include <string>

// Each returns an empty string on success, or what went wrong.
std::string EnterPrivateMountNamespace();
std::string MountTmpfs(const std::filesystem::path& where);
std::string RemountReadOnly(const std::filesystem::path& where);
std::string BindMount(const std::filesystem::path& what, const std::filesystem::path& where);
