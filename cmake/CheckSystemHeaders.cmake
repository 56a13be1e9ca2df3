# Fails when a file under DIR, outside DIR/platform, includes an operating system header: the
# engine calls the system only through its platform layer. The file system, file streams and the
# clock of the C++ library count as the system too.
file(GLOB_RECURSE _files "${DIR}/*.h" "${DIR}/*.cpp")
set(_bad "")
foreach(_f IN LISTS _files)
  if(_f MATCHES "^${DIR}/platform/")
    continue()
  endif()
  file(STRINGS "${_f}" _hits REGEX
       "^[ \t]*#[ \t]*include[ \t]*<((sys|linux|asm|arpa|net|netinet)/|(unistd|fcntl|dirent|pwd|grp|iconv|dlfcn|termios|poll|signal|libgen|mntent|stdio_ext|windows|winioctl|io|direct|shlobj|setupapi)\\.h>|(filesystem|fstream|ctime|time\\.h)>)")
  if(_hits)
    list(APPEND _bad "${_f}: ${_hits}")
  endif()
endforeach()
if(_bad)
  string(REPLACE ";" "\n" _bad "${_bad}")
  message(FATAL_ERROR "system headers outside engine/platform:\n${_bad}")
endif()
message(STATUS "engine sources call the system only through engine/platform")
