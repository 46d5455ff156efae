# Runs qm47-bench --smoke with a HOME and a TMPDIR of its own, and checks from
# outside what it must leave behind: nothing in HOME, nothing running (no
# process holds that TMPDIR in its environment), no folder of its own. When
# it finished, its results.json is read back: every program of the
# comparison measured or reported not installed, the session bus and what it
# started recorded, the final check clean. ENDING=Terminated sends it a TERM
# while the program is up, and it must leave as cleanly. Figures are not
# judged here.
#   cmake -DBENCH=qm47-bench -DENDING=Finished|Terminated -DWORK=DIR -P check_smoke.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/tmp)
set(out ${WORK}/results.json)
set(environment ${CMAKE_COMMAND} -E env HOME=${WORK}/home TMPDIR=${WORK}/tmp
    --unset=XDG_CONFIG_HOME --unset=XDG_CACHE_HOME --unset=XDG_DATA_HOME --unset=XDG_STATE_HOME
    --unset=XDG_RUNTIME_DIR --unset=DBUS_SESSION_BUS_ADDRESS)

if(ENDING STREQUAL "Finished")
  execute_process(COMMAND ${environment} ${BENCH} --smoke --out ${out} RESULT_VARIABLE status OUTPUT_VARIABLE table)
  message("${table}")
  set(expected_status 0)
else()
  # The TERM comes once the program runs (a qm47 with this TMPDIR); its HOME
  # is noted on the way.
  execute_process(
    COMMAND ${environment} sh -c "
      \"$1\" --smoke --out \"$2\" & bench=$!
      for _ in $(seq 400); do
        for p in /proc/[0-9]*; do
          if [ \"$(cat $p/comm 2>/dev/null)\" = qm47 ] && grep -qaF \"$3\" $p/environ 2>/dev/null; then
            tr '\\0' '\\n' <$p/environ | grep '^HOME='
            break 2
          fi
        done
        sleep 0.05
      done
      kill -TERM $bench
      wait $bench" sh ${BENCH} ${out} ${WORK}/tmp
    RESULT_VARIABLE status OUTPUT_VARIABLE program_home)
  set(expected_status 130)
  string(FIND "${program_home}" "HOME=${WORK}/tmp/qm47-bench." at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "the program ran with '${program_home}', not a HOME in the bench's own folder")
  endif()
endif()
if(NOT status EQUAL expected_status)
  message(FATAL_ERROR "qm47-bench --smoke (${ENDING}) exited with ${status}, not ${expected_status}")
endif()

file(GLOB_RECURSE written LIST_DIRECTORIES true ${WORK}/home/*)
if(written)
  message(FATAL_ERROR "written into HOME: ${written}")
endif()
execute_process(COMMAND sh -c "grep -laF \"$1\" /proc/[0-9]*/environ 2>/dev/null | while read -r f; do
                                 p=\${f%/environ}; echo \"\${p#/proc/} $(cat $p/cmdline | tr '\\0' ' ')\"; done"
                        sh ${WORK}/tmp
                OUTPUT_VARIABLE running)
if(running)
  message(FATAL_ERROR "still running with the bench's TMPDIR:\n${running}")
endif()
file(GLOB folders ${WORK}/tmp/qm47-bench.*)
if(folders)
  message(FATAL_ERROR "the bench's own folder is still there: ${folders}")
endif()
if(ENDING STREQUAL "Terminated")
  return()
endif()

file(READ ${out} json)
function(expect what actual wanted)
  if(NOT "${actual}" STREQUAL "${wanted}")
    message(FATAL_ERROR "results.json: ${what} is '${actual}', not '${wanted}'")
  endif()
endfunction()

string(JSON mode GET "${json}" mode)
expect("mode" "${mode}" smoke)
string(JSON address GET "${json}" session_bus address)
string(FIND "${address}" "unix:path=${WORK}/tmp/qm47-bench." at)
expect("where session_bus.address is" "${at}" 0)
# Where at-spi2-core is installed, the first Qt program starts the
# accessibility bus through the session bus.
if(EXISTS /usr/libexec/at-spi-bus-launcher)
  string(JSON started GET "${json}" session_bus started_on_demand)
  string(FIND "${started}" "at-spi-bus-launcher" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "results.json: session_bus.started_on_demand has no at-spi-bus-launcher: ${started}")
  endif()
endif()
string(JSON left LENGTH "${json}" left_running)
expect("the length of left_running" "${left}" 0)

foreach(name qm47 qt-widgets xlib)
  string(JSON runs GET "${json}" linux startup ${name} ready runs)
  expect("linux.startup.${name}.ready.runs" "${runs}" 1)
endforeach()
foreach(name qt-widgets xlib)
  string(JSON pairs GET "${json}" linux startup ${name} program_over_this ready pairs)
  expect("linux.startup.${name}.program_over_this.ready.pairs" "${pairs}" 1)
endforeach()
# A peer is measured, or said not to be installed: never absent, and never
# left out when it is there.
foreach(name cutecom gtkterm)
  string(JSON missing ERROR_VARIABLE absent GET "${json}" linux startup ${name} missing)
  if(absent)
    string(JSON pairs GET "${json}" linux startup ${name} program_over_this mapped pairs)
    expect("linux.startup.${name}.program_over_this.mapped.pairs" "${pairs}" 1)
  else()
    string(FIND "${missing}" "not installed" at)
    expect("why ${name} is missing ('${missing}') starting with not installed:" "${at}" 0)
  endif()
endforeach()
string(JSON received GET "${json}" linux burst program received)
expect("linux.burst.program.received" "${received}" 100)
string(JSON skipped GET "${json}" wine skipped)
expect("wine.skipped" "${skipped}" "left out (--smoke)")
