// The C++ runtime's ways to fail, for QM47.exe built without exceptions:
// - the terminate handler
// - the std::__throw_* helpers that the standard headers call on a broken
//   precondition
// - operator new and delete
//
// Each failure says what it was on stderr and aborts, as an uncaught
// exception does, but without libstdc++'s versions of them, which bring its
// demangler, printf and two std::string instantiations along (most of the
// executable's size otherwise).
//
// Every name below is one that libstdc++ itself defines; the linker takes
// ours and then has no reason to read the archive members that hold theirs.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

[[noreturn]] void Fail(const char* what) {
  static_cast<void>(std::fputs("QM47: ", stderr));
  static_cast<void>(std::fputs(what, stderr));
  static_cast<void>(std::fputs("\n", stderr));
  std::abort();
}

[[noreturn]] void Terminate() { Fail("terminate called"); }

void* Allocate(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) Fail("out of memory");
  return memory;
}

}  // namespace

// The handler std::terminate calls, in place of libstdc++'s verbose one.
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = Terminate;  // NOLINT(bugprone-reserved-identifier)
}

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl58-cpp,readability-identifier-naming)
namespace std {
void __throw_bad_alloc() { Fail("out of memory"); }
void __throw_bad_array_new_length() { Fail("bad array new length"); }
void __throw_length_error(const char* what) { Fail(what); }
void __throw_logic_error(const char* what) { Fail(what); }
void __throw_out_of_range(const char* what) { Fail(what); }
void __throw_out_of_range_fmt(const char* what, ...) { Fail(what); }
void __throw_invalid_argument(const char* what) { Fail(what); }
void __throw_bad_function_call() { Fail("bad function call"); }
}  // namespace std
// NOLINTEND(bugprone-reserved-identifier,cert-dcl58-cpp,readability-identifier-naming)

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// std::stable_sort asks for its buffer this way, and sorts in place without it.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
