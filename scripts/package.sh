#!/usr/bin/env bash
# Makes the packages in dist/:
#   dist/mailvane_1.0_amd64.deb         the program, mailvane-cli, the help manual, the desktop
#                                       entry and the icon, for Debian 12 (through CPack, from the
#                                       ci build, stripped)
#   dist/mailvane-windows-x64.zip       Mailvane.exe and mailvane-cli.exe (static, stripped), as
#                                       scripts/test-windows.sh leaves them in build/windows, with
#                                       the help manual, the README's command-line section and the
#                                       licence; skipped, saying so, when those are not there
#   dist/mailvane-1.0-windows-x64-setup.exe
#                                       the same files behind a per-user installer (makensis)
#   scripts/package.sh [zip]            zip: the Windows packages alone (CI makes them after
#                                       scripts/test-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
only=${1:-}
scripts/setup.sh
mkdir -p dist

if [[ $only != zip ]]; then
echo "== Debian package"
# The ci build that scripts/test.sh made and tested: nothing is compiled again when it is current.
scripts/build.sh ci
rm -rf build/ci/cpack
(cd build/ci && cpack -G DEB -B "$PWD/cpack" >/dev/null)
deb=(build/ci/cpack/mailvane_*_amd64.deb)
cp "${deb[@]}" dist/
echo "made dist/$(basename "${deb[0]}")"
fi

echo "== Windows zip and installer"
version=$(sed -n 's/^project(Mailvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
gui=build/windows/gui/Mailvane.exe
cli=build/windows/cli/mailvane-cli.exe
name=mailvane-windows-x64
zip=dist/$name.zip
setup=dist/mailvane-$version-windows-x64-setup.exe
if [ ! -f "$gui" ] || [ ! -f "$cli" ]; then
  rm -f "$zip" "$setup"
  echo "SKIPPED $zip and $setup: $gui or $cli does not exist (scripts/test-windows.sh builds them)"
  [[ $only != zip ]] || exit 1
  exit 0
fi
if ! command -v makensis >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends nsis
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder="$stage/$name"
mkdir -p "$folder"
# The builds keep their debug information; the packages get the programs without it.
x86_64-w64-mingw32-strip -o "$folder/Mailvane.exe" "$gui"
x86_64-w64-mingw32-strip -o "$folder/mailvane-cli.exe" "$cli"
cp resources/help/vnhp.html "$folder/vnhp.html"
# The README's command-line section, from its heading to the next one, with Windows line ends.
awk '/^## /{show = ($0 == "## Command-line companion")} show' README.md | sed 's/$/\r/' \
  >"$folder/README.txt"
sed 's/$/\r/' LICENSE >"$folder/LICENSE.txt"
rm -f "$zip" "$setup"
(cd "$stage" && cmake -E tar cf "$OLDPWD/$zip" --format=zip "$name")
echo "made $zip"
makensis -V2 -DSTAGE="$folder" -DOUTFILE="$PWD/$setup" -DVERSION="$version" \
  resources/windows/installer.nsi
echo "made $setup"
