# Runs the out-of-memory program under Wine and checks how it ended:
#   cmake -DRUN="wine-run;--default-prefix;DIR" -DPROGRAM=out_of_memory.exe -P check_out_of_memory.cmake
# "QM47: out of memory" on stderr and abort's exit status, 3 (msvcrt's).
foreach(variable RUN PROGRAM)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} not given")
  endif()
endforeach()
execute_process(COMMAND ${RUN} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "exit status ${status}; stdout: ${output}; stderr: ${errors}")
if(NOT status EQUAL 3)
  message(FATAL_ERROR "exit status ${status}, not 3 (abort)")
endif()
if(NOT errors MATCHES "QM47: out of memory")
  message(FATAL_ERROR "no 'QM47: out of memory' on stderr")
endif()
if(output MATCHES "returned")
  message(FATAL_ERROR "operator new returned: ${output}")
endif()
