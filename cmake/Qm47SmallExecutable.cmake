# QM47.exe's tree compiles for size: no exceptions and no RTTI (nothing in
# the program throws or asks a type at run time), no unwind tables (nothing
# unwinds the program's frames), no guards around function-local statics
# (one thread), link-time optimisation and the removal of every section
# nothing refers to. The runtime's ways to fail are
# the program's own (platform/runtime). docs/internals.md says what this
# gives up. The Windows test programs' tree keeps the full runtime.
include(CheckIPOSupported)
check_ipo_supported(RESULT QM47_IPO_SUPPORTED OUTPUT QM47_IPO_OUTPUT LANGUAGES CXX)
if(NOT QM47_IPO_SUPPORTED)
  message(FATAL_ERROR "link-time optimisation is not supported: ${QM47_IPO_OUTPUT}")
endif()
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions> $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>
                    $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>
                    -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)
