# Runs check_executable.cmake on a program that imports SetProcessDPIAware
# and GetTickCount64, and passes only when the check fails on each of them
# by name:
#   cmake -DCHECK=check_executable.cmake -DEXECUTABLE=newer_import.exe
#         -DOBJDUMP=... -DSTRINGS=... -DVERSION=... -DSIZE_LIMIT=... -DXP_FUNCTIONS=... -P this
# or, given -DEXPECTED=TEXT, only when its failure says TEXT.
cmake_minimum_required(VERSION 3.25)
if(DEFINED EXPECTED)
  set(expected_failures "${EXPECTED}")
else()
  set(expected_failures "imports SetProcessDPIAware from user32.dll, which needs Windows Vista"
                        "imports GetTickCount64 from kernel32.dll, which needs Windows Vista")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DEXECUTABLE=${EXECUTABLE} -DOBJDUMP=${OBJDUMP} -DSTRINGS=${STRINGS}
                        -DVERSION=${VERSION} -DSIZE_LIMIT=${SIZE_LIMIT} -DXP_FUNCTIONS=${XP_FUNCTIONS} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a program that Windows XP cannot load:\n${output}")
endif()
foreach(expected IN LISTS expected_failures)
  string(FIND "${output}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the check's failure does not say '${expected}':\n${output}")
  endif()
endforeach()
message(STATUS "refused, saying: ${expected_failures}")
