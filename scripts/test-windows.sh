#!/usr/bin/env bash
# Cross-builds the engine, mailvane-cli, the desktop program Mailvane.exe and their tests for
# 64-bit Windows with mingw-w64 (static, no DLLs; Qt from scripts/qt-windows.sh) and runs every
# test under wine: the engine and GUI tests and the mailvane-cli script tests (tests/cli/*.sh
# against build/windows/cli/mailvane-cli.exe).
#   scripts/test-windows.sh
# Installs what is missing (as root without a terminal in CI), builds GoogleTest for the target
# once from the sources Debian's libgtest-dev ships, and keeps the wine prefix in the build folder.
# Leaves build/windows/cli/mailvane-cli.exe and build/windows/gui/Mailvane.exe, which
# scripts/package.sh packs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build ccache libgtest-dev g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64
  librsvg2-bin imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=$PWD/build/windows
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
# The same prefix and quiet logging as the preset's emulator, for the commands run here.
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
# No launchers or menu entries of wine's on this machine.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
# ccache keys on paths relative to the checkout, as in scripts/build.sh.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Debian's wine64 package keeps its loader and server outside the PATH; the preset names them.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

gtest=$build/googletest
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "== GoogleTest for Windows, from /usr/src/googletest"
  SECONDS=0
  rm -rf "$build/googletest-build"
  cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build "$build/googletest-build"
  cmake --install "$build/googletest-build" >/dev/null
  echo "GoogleTest built in ${SECONDS}s"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== wine prefix $WINEPREFIX"
  SECONDS=0
  "$wine" wineboot --init
  "$wineserver" -w
  echo "wine prefix made in ${SECONDS}s"
fi

# The kit is unpacked or built once into a cache folder; the preset reads its folder from here.
MAILVANE_QT_WINDOWS_DIR=$(scripts/qt-windows.sh)
export MAILVANE_QT_WINDOWS_DIR

echo "== engine, mailvane-cli, Mailvane.exe and their tests for Windows"
SECONDS=0
cmake --preset windows >/dev/null
cmake --build --preset windows
echo "cross-built in ${SECONDS}s"

# One wine server and its device services for every test, started here with no pipe of ours
# and ended at the end. Started by the first test, they would keep that test's output pipe open
# (CTest would wait on it to the last test), and each program would start and stop its own.
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot </dev/null >/dev/null 2>&1
cli_tests='^Cli(TreeExport|Errors|Terminal|StoreLeftovers)$'

echo "== engine and GUI tests under wine"
SECONDS=0
# On a loaded machine wine now and then fails to start a test program at all (a failure in a few
# milliseconds with no output); such a test is run once more. A test that fails for a reason fails
# both times.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 -E "$cli_tests" \
  --repeat until-pass:2
echo "engine and GUI tests ran in ${SECONDS}s"

echo "== mailvane-cli script tests under wine, against $build/cli/mailvane-cli.exe"
SECONDS=0
ctest --test-dir "$build" --output-on-failure --timeout 300 -R "$cli_tests"
echo "CLI tests ran in ${SECONDS}s"
