# Runs qm47-bench --smoke with a HOME and a TMPDIR of its own, and checks from
# outside what it must leave behind: nothing in HOME, nothing running (no
# process holds that TMPDIR in its environment), no folder of its own. When
# it finished, its results.json is read back: every program of the
# comparison measured or reported not installed, the session bus and what it
# started recorded, the final check clean. ENDING=Stopped has its stage hook
# send it SIGNAL (INT or TERM) when it reaches STAGE: it must then exit with
# 128 + the signal's number, within a wide bound, as cleanly, and with no
# results.json unless it had written it already. ENDING=BytesNotSent runs it
# with PROGRAM as the program, one that brings more bytes than its clicks ask
# for: it must exit with 1, and its results.json name the bytes not sent.
# Figures are not judged here.
#   cmake -DBENCH=qm47-bench -DENDING=Finished|Stopped|BytesNotSent [-DSTAGE=NAME -DSIGNAL=INT|TERM]
#         [-DPROGRAM=PATH] -DWORK=DIR -P check_smoke.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/tmp)
set(out ${WORK}/results.json)
set(environment ${CMAKE_COMMAND} -E env HOME=${WORK}/home TMPDIR=${WORK}/tmp
    --unset=XDG_CONFIG_HOME --unset=XDG_CACHE_HOME --unset=XDG_DATA_HOME --unset=XDG_STATE_HOME
    --unset=XDG_RUNTIME_DIR --unset=DBUS_SESSION_BUS_ADDRESS)
# The wide bound on the time from the signal to the bench's exit.
set(stop_bound_seconds 10)

if(ENDING STREQUAL "Finished")
  execute_process(COMMAND ${environment} ${BENCH} --smoke --out ${out} RESULT_VARIABLE status OUTPUT_VARIABLE table)
  message("${table}")
  set(expected_status 0)
elseif(ENDING STREQUAL "BytesNotSent")
  execute_process(COMMAND ${environment} ${BENCH} --smoke --program ${PROGRAM} --out ${out}
                  RESULT_VARIABLE status OUTPUT_VARIABLE table)
  set(expected_status 1)
else()
  # The hook runs as the bench's child while the bench waits for it: the
  # signal has come before the bench takes its next step.
  set(hook ${WORK}/stage-hook)
  file(WRITE ${hook} "#!/bin/sh
[ \"$1\" = '${STAGE}' ] || exit 0
[ -e '${WORK}/signalled' ] && exit 0
date +%s%N >'${WORK}/signalled'
kill -s ${SIGNAL} $PPID
")
  file(CHMOD ${hook} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(COMMAND ${environment} QM47_BENCH_STAGE_HOOK=${hook} ${BENCH} --smoke --out ${out}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  execute_process(COMMAND date +%s%N OUTPUT_VARIABLE ended OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS ${WORK}/signalled)
    message(FATAL_ERROR "the bench never reached the stage '${STAGE}' (exit status ${status}):\n${errors}")
  endif()
  file(READ ${WORK}/signalled signalled)
  string(STRIP "${signalled}" signalled)
  math(EXPR milliseconds "(${ended} - ${signalled}) / 1000000")
  message("SIG${SIGNAL} at '${STAGE}': the bench exited with ${status}, ${milliseconds} ms after the signal")
  if(milliseconds GREATER_EQUAL ${stop_bound_seconds}000)
    message(FATAL_ERROR "the bench took ${milliseconds} ms to stop")
  endif()
  if(SIGNAL STREQUAL "INT")
    set(expected_status 130)
  else()
    set(expected_status 143)
  endif()
  if(EXISTS ${out} AND NOT STAGE STREQUAL "written")
    message(FATAL_ERROR "a stopped bench wrote ${out}")
  endif()
endif()
if(NOT status EQUAL expected_status)
  message(FATAL_ERROR "qm47-bench --smoke (${ENDING} ${STAGE} ${SIGNAL}) exited with ${status}, not ${expected_status}")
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
if(ENDING STREQUAL "Stopped")
  return()
endif()

file(READ ${out} json)
function(expect what actual wanted)
  if(NOT "${actual}" STREQUAL "${wanted}")
    message(FATAL_ERROR "results.json: ${what} is '${actual}', not '${wanted}'")
  endif()
endfunction()

if(ENDING STREQUAL "BytesNotSent")
  string(JSON measured GET "${json}" verdict measured)
  expect("verdict.measured" "${measured}" OFF)
  string(JSON failures GET "${json}" verdict failures)
  string(FIND "${failures}" "bytes it did not send" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "results.json: verdict.failures do not name the bytes not sent: ${failures}")
  endif()
  string(FIND "${table}" "bytes it did not send" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the table does not name the bytes not sent:\n${table}")
  endif()
  return()
endif()

string(JSON mode GET "${json}" mode)
expect("mode" "${mode}" smoke)
string(JSON home GET "${json}" home)
string(FIND "${home}" "${WORK}/tmp/qm47-bench." at)
expect("where the programs' HOME (${home}) is" "${at}" 0)
string(JSON address GET "${json}" session_bus address)
string(FIND "${address}" "unix:path=${WORK}/tmp/qm47-bench." at)
expect("where session_bus.address is" "${at}" 0)
# What the bus started on demand depends on which programs ran (gtkterm
# starts the accessibility bus; the Qt programs may not): it is recorded,
# and whatever it was has been stopped with the bus.
string(JSON started_type TYPE "${json}" session_bus started_on_demand)
expect("the type of session_bus.started_on_demand" "${started_type}" ARRAY)
string(JSON verdict GET "${json}" verdict measured)
string(JSON failures GET "${json}" verdict failures)
expect("verdict.measured (failures: ${failures})" "${verdict}" ON)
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
foreach(name qm47 qt-widgets xlib)
  string(JSON received GET "${json}" linux click_to_byte ${name} bursts 0 received)
  expect("linux.click_to_byte.${name}.bursts[0].received" "${received}" 100)
  string(JSON clicks GET "${json}" linux click_to_byte ${name} paced pooled ms runs)
  expect("linux.click_to_byte.${name}.paced.pooled.ms.runs" "${clicks}" 10)
endforeach()
# Every value a figure was made from is there beside it, round by round and
# block by block, and the load averages as each section started and ended.
foreach(name qm47 qt-widgets xlib)
  string(JSON values LENGTH "${json}" linux startup ${name} ready values)
  expect("the length of linux.startup.${name}.ready.values" "${values}" 1)
  string(JSON rounds LENGTH "${json}" linux startup ${name} rounds)
  expect("the length of linux.startup.${name}.rounds" "${rounds}" 1)
  string(JSON ready TYPE "${json}" linux startup ${name} rounds 0 ready)
  expect("the type of linux.startup.${name}.rounds[0].ready" "${ready}" NUMBER)
  string(JSON values LENGTH "${json}" linux click_to_byte ${name} paced blocks 0 ms values)
  expect("the length of linux.click_to_byte.${name}.paced.blocks[0].ms.values" "${values}" 10)
endforeach()
string(JSON sections LENGTH "${json}" linux load_averages)
expect("the length of linux.load_averages" "${sections}" 2)
foreach(section 0 1)
  foreach(end start end)
    string(JSON averages LENGTH "${json}" linux load_averages ${section} ${end})
    expect("the length of linux.load_averages[${section}].${end}" "${averages}" 3)
  endforeach()
endforeach()
# Each click goal is judged on the pooled clicks, with the ratio's interval,
# the clicks it rests on and an outcome that may be that it cannot tell.
foreach(spacing_clicks back_to_back:20 paced:10)
  string(REPLACE ":" ";" parts ${spacing_clicks})
  list(GET parts 0 spacing)
  list(GET parts 1 count)
  set(goal linux click_to_byte goals ${spacing})
  foreach(side program floor)
    string(JSON clicks GET "${json}" ${goal} p99_ratio clicks ${side})
    expect("linux.click_to_byte.goals.${spacing}.p99_ratio.clicks.${side}" "${clicks}" ${count})
  endforeach()
  string(JSON blocks GET "${json}" ${goal} p99_ratio blocks)
  expect("linux.click_to_byte.goals.${spacing}.p99_ratio.blocks" "${blocks}" 1)
  string(JSON low GET "${json}" ${goal} p99_ratio interval_95 0)
  string(JSON high GET "${json}" ${goal} p99_ratio interval_95 1)
  if(low GREATER high)
    message(FATAL_ERROR "linux.click_to_byte.goals.${spacing}.p99_ratio.interval_95 runs from ${low} down to ${high}")
  endif()
  string(JSON outcome GET "${json}" ${goal} outcome)
  if(NOT outcome MATCHES "^(met|missed|cannot tell at this many clicks)$")
    message(FATAL_ERROR "linux.click_to_byte.goals.${spacing}.outcome is '${outcome}'")
  endif()
endforeach()
string(JSON skipped GET "${json}" wine skipped)
expect("wine.skipped" "${skipped}" "left out (--smoke)")
