// qm47-silent-fs MOUNTPOINT
//
// A FUSE file system that holds one empty file, /file, and stops answering
// about it once it has been opened: each later request for its attributes
// waits until the server is killed, as a FUSE server that hangs or a hard
// NFS mount whose server has gone. Runs in the foreground, on one thread;
// nothing is cached, so that every stat of the file asks the server.

#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kFile = "/file";

std::atomic<bool> silent{false};

int Attributes(const char* path, struct stat* attributes, fuse_file_info* /*file*/) {
  std::memset(attributes, 0, sizeof *attributes);
  if (std::strcmp(path, "/") == 0) {
    attributes->st_mode = S_IFDIR | 0755;
    attributes->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, kFile) != 0) return -ENOENT;
  while (silent) ::pause();
  attributes->st_mode = S_IFREG | 0644;
  attributes->st_nlink = 1;
  return 0;
}

int Open(const char* path, fuse_file_info* /*file*/) {
  if (std::strcmp(path, kFile) != 0) return -ENOENT;
  silent = true;
  return 0;
}

void* Start(fuse_conn_info* /*connection*/, fuse_config* config) {
  config->attr_timeout = 0;
  config->entry_timeout = 0;
  config->negative_timeout = 0;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  fuse_operations operations{};
  operations.getattr = Attributes;
  operations.open = Open;
  operations.init = Start;
  char program[] = "qm47-silent-fs";
  char foreground[] = "-f";
  char oneThread[] = "-s";
  char* arguments[] = {program, foreground, oneThread, argv[1], nullptr};
  return fuse_main(4, arguments, &operations, nullptr);
}
