# A folder holding every name Windows cannot hold and every kind of link,
# made from the Linux side (a Windows program cannot create most of these
# names), built by the executable itself (under Wine for the Windows
# build). Both builds refuse it with the same lines, word for word, and
# nothing else.
#
# cmake -DEXE=... [-DEMULATOR=...] -DSTUB=stub.exe -DWORK=scratch -P SameRefusals.cmake
foreach(var EXE STUB WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
set(src "${WORK}/src")
# The Windows build joins the names it lists to the folder with backslashes.
if(EMULATOR)
  set(sep "\\")
else()
  set(sep "/")
endif()
# The lines are compared as sorted lists, whose separator some messages hold.
string(ASCII 1 semicolon)
set(expected "")
function(refused name message)
  string(REPLACE "/" "${sep}" shown "${name}")
  string(REPLACE ";" "${semicolon}" message "${message}")
  list(APPEND expected "sfxpack: ${src}${sep}${shown}: ${message}")
  set(expected "${expected}" PARENT_SCOPE)
endfunction()

file(WRITE "${src}/fine.txt" "packed\n")
foreach(name sub/con aux.txt)
  file(WRITE "${src}/${name}" "x")
  refused(${name} "name has a reserved device name as a component")
endforeach()
foreach(name q*.txt q?.txt sub/a:b)
  file(WRITE "${src}/${name}" "x")
  refused(${name} "name holds a colon, a wildcard or a control character")
endforeach()
file(WRITE "${src}/notes." "x")
refused(notes. "the name part \"notes.\" ends in a dot or a blank, which Windows drops")
file(WRITE "${src}/folder /f.txt" "x")
refused("folder /f.txt" "the name part \"folder \" ends in a dot or a blank, which Windows drops")
file(WRITE "${src}/back\\slash.txt" "x")
refused("back\\slash.txt" "the name holds a backslash, which Windows reads as a folder separator")
file(CREATE_LINK sub "${src}/linked" SYMBOLIC)
refused(linked "a link to a folder; pack the folder itself")
# Wine leaves a link to nothing and a link in a loop out of every listing it
# gives a Windows program: the Windows build cannot meet them there.
if(NOT EMULATOR)
  file(CREATE_LINK nowhere "${src}/gone.txt" SYMBOLIC)
  refused(gone.txt "a link to nothing")
  file(CREATE_LINK loop.txt "${src}/loop.txt" SYMBOLIC)
  refused(loop.txt "a link in a loop of links")
endif()
list(LENGTH expected count)
list(APPEND expected "sfxpack: ${src}: refused: ${count} problem(s)${semicolon} nothing written")

execute_process(COMMAND ${EMULATOR} ${EXE} build --stub "${STUB}" --from "${src}" -o "${WORK}/setup.exe"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" err "${err}")
string(REGEX REPLACE "\n$" "" err "${err}")
string(REPLACE ";" "${semicolon}" lines "${err}")
string(REPLACE "\n" ";" lines "${lines}")
list(SORT lines)
list(SORT expected)
if(NOT rc STREQUAL "1" OR NOT lines STREQUAL expected OR EXISTS "${WORK}/setup.exe")
  string(REPLACE ";" "\n" expected "${expected}")
  string(REPLACE "${semicolon}" ";" expected "${expected}")
  message(FATAL_ERROR "sfxpack build: exit ${rc}, expected 1 and no setup; it printed\n${err}\nexpected\n${expected}")
endif()
file(REMOVE_RECURSE "${WORK}")
