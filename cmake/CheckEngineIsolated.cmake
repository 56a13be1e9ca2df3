# Fails when a file under DIR includes a GUI file or names the GUI's shared state: the engine
# takes its inputs as arguments.
file(GLOB_RECURSE _files "${DIR}/*.h" "${DIR}/*.cpp")
set(_bad "")
foreach(_f IN LISTS _files)
  file(STRINGS "${_f}" _hits REGEX
       "(#[ \t]*include[ \t]*\"gui/|SharedSettings|DriveRecoveryState|MessageTarget|WM_APP_)")
  if(_hits)
    list(APPEND _bad "${_f}: ${_hits}")
  endif()
endforeach()
if(_bad)
  string(REPLACE ";" "\n" _bad "${_bad}")
  message(FATAL_ERROR "engine sources reaching into the GUI:\n${_bad}")
endif()
message(STATUS "engine sources include nothing from gui/")
