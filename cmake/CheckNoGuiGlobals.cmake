# Fails when a GUI file keeps process-wide state: a namespace-scope variable named g_..., or a
# static setter that swaps what every instance uses. Values are handed in through constructors
# and factories instead. The message box and file dialog answer queues are the seams still
# allowed (_allowed lists their headers).
cmake_policy(SET CMP0057 NEW)
file(GLOB_RECURSE _files "${DIR}/*.h" "${DIR}/*.cpp")
set(_allowed "gui/desktop/CMessageBox.h;gui/desktop/CFileDialogs.h")
set(_bad "")
foreach(_f IN LISTS _files)
  file(RELATIVE_PATH _rel "${DIR}/.." "${_f}")
  if(_rel IN_LIST _allowed)
    continue()
  endif()
  file(STRINGS "${_f}" _global REGEX "^[A-Za-z_][A-Za-z0-9_:<>, ]*[ \t*&]g_[A-Za-z0-9_]+[ \t]*([;={]|$)")
  file(STRINGS "${_f}" _setter REGEX "^[ \t]*static[ \t]+void[ \t]+Set[A-Za-z0-9_]*\\(")
  if(_global OR _setter)
    list(APPEND _bad "${_rel}: ${_global}${_setter}")
  endif()
endforeach()
if(_bad)
  list(JOIN _bad "\n" _text)
  message(FATAL_ERROR "GUI files with process-wide state:\n${_text}")
endif()
message(STATUS "no process-wide state in the GUI")
