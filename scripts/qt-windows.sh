#!/usr/bin/env bash
# Makes the Qt for Windows that the windows preset builds the desktop program with (Qt 6.4.2,
# static, release, Core + Gui + Widgets, for mingw-w64) and prints the folder it is in.
#   scripts/qt-windows.sh        the kit's folder on standard output, what it did on standard error
# The kit lives outside the source tree, in $MAILVANE_QT_WINDOWS_DIR or else
# ${XDG_CACHE_HOME:-~/.cache}/mailvane/qt6.4.2-mingw64-static, and is made once:
# - from the prebuilt kit ../shared/qt-windows/qt6.4.2-mingw64-static-kit.tar.xz (or under
#   $MAILVANE_SHARED_DIR) when it is there: unpacked again only when that file changes;
# - else from Debian's own qt6-base source package, of the version of the host's Qt tools (the
#   cross-build uses them as its host tools), fetched with apt-get source through a private
#   deb-src list (apt checks it against the archive's signed index, dpkg-source against its .dsc)
#   and cross-built with the configure line below: about 20 minutes on two cores, 2.6 GB of
#   build folder, removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
qt=6.4.2
kit=${MAILVANE_QT_WINDOWS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mailvane/qt$qt-mingw64-static}
shared=${MAILVANE_SHARED_DIR:-$PWD/../shared}
tarball=$shared/qt-windows/qt$qt-mingw64-static-kit.tar.xz
stamp=$kit/mailvane-kit.txt
say() { echo "$@" >&2; }
fail() { say "qt-windows.sh: $*"; exit 1; }

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >&2
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# moc, rcc and uic come from the host's Qt, which must be the kit's version.
install_missing qt6-base-dev qt6-base-dev-tools
host=$(dpkg-query -W -f='${Version}' qt6-base-dev)
[[ $host == "$qt"+* ]] || fail "the host's Qt is $host; the Windows kit needs the host tools of Qt $qt"

# A kit is whole when its Widgets library and CMake package are there and the stamp, written
# last, says where it came from.
whole() {
  [ -f "$1/lib/libQt6Widgets.a" ] && [ -f "$1/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] &&
    grep -q "PACKAGE_VERSION \"$qt\"" "$1/lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake" 2>/dev/null
}

if [ -f "$tarball" ]; then
  want="prebuilt kit $(sha256sum <"$tarball" | cut -d' ' -f1)"
  if [[ -f $stamp && $(<"$stamp") == "$want" ]]; then
    echo "$kit"
    exit 0
  fi
  say "== Qt for Windows: unpacking $tarball into $kit"
  mkdir -p "$(dirname "$kit")"
  unpack=$(mktemp -d "$kit.unpack.XXXXXX")
  trap 'rm -rf "$unpack"' EXIT
  tar -xJf "$tarball" -C "$unpack"
  whole "$unpack/qt6-mingw64" || fail "$tarball holds no static Qt $qt Widgets kit"
  rm -rf "$kit"
  mv "$unpack/qt6-mingw64" "$kit"
  echo "$want" >"$stamp"
  echo "$kit"
  exit 0
fi

if [ -f "$stamp" ] && whole "$kit"; then
  echo "$kit"
  exit 0
fi

say "== Qt for Windows: no prebuilt kit at $tarball; building Qt $host from Debian's source"
install_missing dpkg-dev debian-archive-keyring ca-certificates cmake ninja-build ccache \
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
work=$kit.build
rm -rf "$work" "$kit"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
# A deb-src list of our own: the system's apt configuration stays as it is.
mirror=${MAILVANE_DEBIAN_MIRROR:-http://deb.debian.org}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$work/apt/sources.list" <<LIST
deb-src [signed-by=$keyring] $mirror/debian bookworm main
deb-src [signed-by=$keyring] $mirror/debian bookworm-updates main
deb-src [signed-by=$keyring] $mirror/debian-security bookworm-security main
LIST
apt=(apt-get -q -o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache")
"${apt[@]}" update >&2
(cd "$work/src" && "${apt[@]}" source --download-only "qt6-base=$host" >&2)
dsc=("$work/src"/qt6-base_*.dsc)
[ -f "${dsc[0]}" ] || fail "apt-get source left no .dsc"
# dpkg-source checks every file's size and checksums against the .dsc and applies Debian's patches.
dpkg-source -x "${dsc[0]}" "$work/src/qtbase" >&2

mkdir -p "$work/build"
cd "$work/build"
# Static, release, Widgets only; the windows, offscreen and minimal platforms. Debian's +dfsg
# source drops wintab, hence no tablet events.
nice -n 10 "$work/src/qtbase/configure" \
  -prefix "$kit" \
  -xplatform win32-g++ \
  -qt-host-path /usr \
  -release -static -static-runtime \
  -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -no-zstd -no-glib \
  -no-feature-sql -no-feature-network -no-feature-testlib -no-feature-printsupport \
  -no-feature-concurrent -no-feature-xml -no-feature-androiddeployqt \
  -no-feature-tabletevent \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
  -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$OLDPWD/cmake/qt-windows/qtbase-toolchain.cmake" \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2
nice -n 10 ninja -j "$(nproc)" >&2
ninja install >&2
whole "$kit" || fail "the Qt build installed no whole kit into $kit"
echo "built from qt6-base $host" >"$stamp"
cd /
rm -rf "$work"
echo "$kit"
