// Asks operator new for more memory than a 32-bit process can ever have,
// with QM47.exe's own runtime (platform/runtime/small_runtime.cpp): it must
// say so on stderr and abort, not hand back null for a later crash.

#include <cstdio>
#include <new>

int main(int argc, char** /*argv*/) {
  // Three gigabytes and a little, from a value the compiler cannot know, so
  // that the call stays.
  volatile std::size_t size = 0xC0000000U + static_cast<std::size_t>(argc);
  void* memory = ::operator new(size);
  std::puts(memory == nullptr ? "operator new returned null" : "operator new returned memory");
  return 0;
}
