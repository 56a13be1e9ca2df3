# Cross-builds for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix). The posix
# thread model gives std::thread and std::mutex; everything is linked statically, so the .exe
# files need no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

# Look for libraries and headers only in the target's folders (and in the prefix the GoogleTest
# cross-build is installed into), programs only on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Qt for Windows (scripts/qt-windows.sh prints its folder): searched like the target's own folders,
# as Qt's own toolchain file does, so its packages and their dependencies are found.
if(MAILVANE_QT_WINDOWS_DIR)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${MAILVANE_QT_WINDOWS_DIR})
  list(PREPEND CMAKE_PREFIX_PATH ${MAILVANE_QT_WINDOWS_DIR})
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MAILVANE_QT_WINDOWS_DIR)
endif()
