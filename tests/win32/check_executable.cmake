# Checks the built QM47.exe from the outside, with the cross binutils:
#   cmake -DEXECUTABLE=QM47.exe -DOBJDUMP=... -DSTRINGS=... -DVERSION=x.y.z
#         -DSIZE_LIMIT=bytes -DXP_FUNCTIONS=windows_xp_functions.txt -P check_executable.cmake
# a 32-bit PE for Intel 80386, the GUI subsystem, a header that Windows XP
# loads, marked as aware of terminal servers, at most SIZE_LIMIT bytes
# (QM47_EXECUTABLE_SIZE_LIMIT in the top CMakeLists.txt), the MAINICON
# icon group with its 16, 32 and 48 pixel images in 16 colours and in 32
# bits among its eleven, a manifest resource, the version information (FileDescription the
# program's name, as Task Manager shows it), and imports from Windows' own
# DLLs only (the runtimes are linked in statically), each of
# them a function that Windows XP has (windows_xp_functions.txt).

cmake_minimum_required(VERSION 3.25)

foreach(variable EXECUTABLE OBJDUMP STRINGS VERSION SIZE_LIMIT XP_FUNCTIONS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} not given")
  endif()
endforeach()

set(failures "")
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

function(run_tool output_variable)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}): ${errors}")
  endif()
  set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

run_tool(file_header ${OBJDUMP} -f ${EXECUTABLE})
if(NOT file_header MATCHES "file format pei-i386")
  fail("not a PE32 for i386 (objdump -f says: ${file_header})")
endif()
if(NOT file_header MATCHES "architecture: i386,")
  fail("architecture is not i386")
endif()

run_tool(private_headers ${OBJDUMP} -p ${EXECUTABLE})
string(REGEX MATCH "Subsystem[ \t]+([0-9a-fA-F]+)" subsystem "${private_headers}")
message(STATUS "Subsystem: ${CMAKE_MATCH_1}")
if(NOT CMAKE_MATCH_1 STREQUAL "00000002")
  fail("subsystem is '${CMAKE_MATCH_1}', not 00000002 (Windows GUI)")
endif()

# Windows refuses to load a program whose header asks for a newer system
# than itself: XP is 5.1.
foreach(kind OSystem Subsystem)
  string(REGEX MATCH "Major${kind}Version[ \t]+([0-9]+)" major "${private_headers}")
  set(major ${CMAKE_MATCH_1})
  string(REGEX MATCH "Minor${kind}Version[ \t]+([0-9]+)" minor "${private_headers}")
  set(minor ${CMAKE_MATCH_1})
  message(STATUS "${kind} version: ${major}.${minor}")
  if(major STREQUAL "" OR minor STREQUAL "")
    fail("no ${kind} version in the header")
  elseif(major GREATER 5 OR (major EQUAL 5 AND minor GREATER 1))
    fail("the header's ${kind} version is ${major}.${minor}, newer than Windows XP's 5.1")
  endif()
endforeach()

# IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE, which Microsoft's linker
# sets by default: without it a Remote Desktop session gives the program a
# private copy of the Windows folder.
string(REGEX MATCH "DllCharacteristics[ \t]+([0-9a-fA-F]+)" characteristics "${private_headers}")
message(STATUS "DllCharacteristics: ${CMAKE_MATCH_1}")
if(CMAKE_MATCH_1 STREQUAL "")
  fail("no DllCharacteristics in the header")
else()
  math(EXPR terminal_server_aware "0x${CMAKE_MATCH_1} & 0x8000")
  if(terminal_server_aware EQUAL 0)
    fail("DllCharacteristics ${CMAKE_MATCH_1} lacks TERMINAL_SERVER_AWARE (0x8000): link with --tsaware")
  endif()
endif()

# A small tool stays small: the C++ runtime's unused parts are left out
# (docs/internals.md), and what is left is the program and its resources.
file(SIZE ${EXECUTABLE} size)
message(STATUS "Size: ${size} bytes (limit ${SIZE_LIMIT})")
if(size GREATER SIZE_LIMIT)
  fail("${size} bytes, more than ${SIZE_LIMIT}")
endif()

# The resource directory as objdump prints it: the type table's entries are
# indented by three spaces, their names by five, the leaves by eight.
#   RT_ICON 0x03, RT_GROUP_ICON 0x0e, RT_VERSION 0x10, RT_MANIFEST 0x18
string(REPLACE "\n" ";" lines "${private_headers}")
set(in_resources OFF)
set(type "")
set(icon_group_names "")
set(icon_sizes "")
set(has_version OFF)
set(manifest_ids "")
foreach(line IN LISTS lines)
  if(line MATCHES "^The .rsrc Resource Directory section")
    set(in_resources ON)
  elseif(in_resources AND line MATCHES "^[0-9a-f]+   Entry: ID: 0x0*([0-9a-f]+),")
    set(type ${CMAKE_MATCH_1})
    if(type STREQUAL "10")
      set(has_version ON)
    endif()
  elseif(in_resources AND type STREQUAL "e" AND line MATCHES "^[0-9a-f]+     Entry: name: .*\\]: ([A-Za-z0-9_]+),")
    list(APPEND icon_group_names ${CMAKE_MATCH_1})
  elseif(in_resources AND type STREQUAL "3" AND line MATCHES "Leaf: Addr: 0x[0-9a-f]+, Size: 0x0*([0-9a-f]+),")
    list(APPEND icon_sizes ${CMAKE_MATCH_1})
  elseif(in_resources AND type STREQUAL "18" AND line MATCHES "^[0-9a-f]+     Entry: ID: 0x0*([0-9a-f]+),")
    list(APPEND manifest_ids ${CMAKE_MATCH_1})
  elseif(in_resources AND line MATCHES "^ String table starts")
    set(in_resources OFF)
  endif()
endforeach()
message(STATUS "Icon groups: ${icon_group_names}; icon images (bytes, hex): ${icon_sizes}")
if(NOT "MAINICON" IN_LIST icon_group_names)
  fail("no icon group named MAINICON")
endif()
# Eleven images: bitmaps of 16, 32 and 48 pixels at 4 bits per pixel
# (header 40, palette 64, colours and mask with rows of whole 32-bit words:
# 0x128, 0x2e8 and 0x668 bytes) and at 32 (header 40, colours, mask: 0x468,
# 0x10a8 and 0x25a8 bytes, the fourth, seventh and ninth), and PNGs between
# and after them, whose sizes follow their compression. What each image is
# and shows, check_icon_resources.py reads.
list(LENGTH icon_sizes icon_count)
set(bitmap_sizes "")
if(icon_count EQUAL 11)
  foreach(index 0 1 2 3 6 8)
    list(GET icon_sizes ${index} bitmap_size)
    list(APPEND bitmap_sizes ${bitmap_size})
  endforeach()
endif()
if(NOT bitmap_sizes STREQUAL "128;2e8;668;468;10a8;25a8")
  fail("the icon images are not 16, 32 and 48 pixels in 16 colours and in 32 bits among eleven (sizes ${icon_sizes})")
endif()
if(NOT has_version)
  fail("no version resource")
endif()
# The loader reads a program's manifest from resource 1 of RT_MANIFEST
# (CREATEPROCESS_MANIFEST_RESOURCE_ID); what it says, check_manifest.py reads.
if(NOT manifest_ids STREQUAL "1")
  fail("the manifest resources are '${manifest_ids}', not the one with ID 1")
endif()

run_tool(wide_strings ${STRINGS} -el ${EXECUTABLE})
foreach(pair "ProductName\nQM47\n" "FileDescription\nQM47\n"
             "Comments\nSends X and Y to the first serial port\n" "OriginalFilename\nQM47.exe\n" "ProductVersion\n${VERSION}\n"
             "FileVersion\n${VERSION}\n" "CompanyName\nQM47 developers\n"
             "LegalCopyright\nCopyright (C) 2026 QM47 developers\n")
  string(FIND "${wide_strings}" "${pair}" found)
  if(found EQUAL -1)
    string(REPLACE "\n" " " shown "${pair}")
    fail("version information lacks '${shown}'")
  endif()
endforeach()

# Windows' own DLLs only; a runtime DLL of MinGW's (libstdc++-6, libgcc_s_*,
# libwinpthread-1) would not be there on a user's machine.
set(windows_dlls advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
                 shell32.dll user32.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${private_headers}")
set(imported "")
set(imports_kernel32 OFF)
foreach(import IN LISTS imports)
  string(REGEX REPLACE "DLL Name: " "" dll "${import}")
  string(STRIP "${dll}" dll)
  list(APPEND imported ${dll})
  string(TOLOWER "${dll}" dll_lower)
  if(dll_lower STREQUAL "kernel32.dll")
    set(imports_kernel32 ON)
  endif()
  if(NOT dll_lower IN_LIST windows_dlls)
    fail("imports ${dll}, which is not one of Windows' own DLLs")
  endif()
endforeach()
message(STATUS "Imported DLLs: ${imported}")
if(NOT imports_kernel32)
  fail("no import of KERNEL32.dll found: objdump's import table not read")
endif()

# Every imported function against the list of which Windows each came with.
# objdump prints each DLL's imports under its name, one row each, in the form
# of its version: binutils 2.40 (Debian 12) as "<vma>\t <hint> <name>" with
# the hint in decimal, and an ordinal alone as "<vma>\t <ordinal>"; 2.42 and
# later (Debian 13) as "<vma>  <ordinal>  <hint>  <name>" with "<none>" for
# what is missing and the hint in hex. A row of neither form fails the check:
# a table that cannot be read must not pass as one without imports.
file(STRINGS ${XP_FUNCTIONS} xp_lines REGEX "^[^#]")
set(listed_functions "")
set(listed_minimums "")
foreach(line IN LISTS xp_lines)
  if(NOT line MATCHES "^([^ ]+ [^ ]+) ([^ ]+)$")
    message(FATAL_ERROR "${XP_FUNCTIONS}: not 'DLL function minimum': ${line}")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" function)
  list(APPEND listed_functions "${function}")
  list(APPEND listed_minimums "${CMAKE_MATCH_2}")
endforeach()
set(name_pattern "([A-Za-z0-9_@?$]+)")
set(dll "")
set(function_count 0)
set(initializes_common_controls OFF)
foreach(line IN LISTS lines)
  set(function "")
  set(by_ordinal OFF)
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" dll)
    string(TOLOWER "${dll}" dll)
    continue()
  elseif(line STREQUAL "")
    set(dll "")
    continue()
  elseif(dll STREQUAL "" OR line MATCHES "^\tvma: ")
    continue()
  elseif(line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +${name_pattern}$")
    set(function ${CMAKE_MATCH_1})
  elseif(line MATCHES "^\t[0-9a-f]+ +<none> +[0-9a-f]+ +${name_pattern}$")
    set(function ${CMAKE_MATCH_1})
  elseif(line MATCHES "^\t[0-9a-f]+\t +[0-9]+ *$" OR line MATCHES "^\t[0-9a-f]+ +[0-9]+ +<none> +<none> *$")
    set(by_ordinal ON)
  endif()
  if(by_ordinal)
    fail("imports from ${dll} by ordinal only: '${line}'")
  elseif(function STREQUAL "")
    fail("a row of the imports from ${dll} that is not understood: '${line}'")
  else()
    math(EXPR function_count "${function_count} + 1")
    string(TOLOWER "${dll} ${function}" wanted)
    if(wanted STREQUAL "comctl32.dll initcommoncontrolsex")
      set(initializes_common_controls ON)
    endif()
    list(FIND listed_functions "${wanted}" at)
    if(at EQUAL -1)
      fail("imports ${function} from ${dll}, which is not in the list of functions and the Windows each came with")
    else()
      list(GET listed_minimums ${at} minimum)
      if(NOT minimum STREQUAL "XP")
        fail("imports ${function} from ${dll}, which needs Windows ${minimum}: look it up with GetProcAddress")
      endif()
    endif()
  endif()
endforeach()
message(STATUS "Imported functions: ${function_count}, each one Windows XP has")
# With the manifest's common controls 6, Windows XP has no BUTTON class until
# InitCommonControlsEx makes one; later systems (and Wine) need no such call,
# so only the import shows that the program makes it.
if(NOT initializes_common_controls)
  fail("does not import InitCommonControlsEx from COMCTL32.DLL, which Windows XP needs for the buttons")
endif()
if(function_count LESS 20)
  fail("only ${function_count} imported functions read: objdump's import table not understood")
endif()

if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "${EXECUTABLE}:\n  ${failures}")
endif()
message(STATUS "${EXECUTABLE}: ok")
