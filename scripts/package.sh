#!/usr/bin/env bash
# Makes the packages in dist/:
#   dist/mailvane_1.0_amd64.deb         the program, mailvane-cli, the help manual, the desktop
#                                       entry and the icon, for Debian 12 (through CPack, from the
#                                       ci build, stripped)
#   dist/mailvane-cli-windows-x64.zip   the static mailvane-cli.exe that scripts/test-windows.sh
#                                       leaves in build/windows/cli/, with the README's
#                                       command-line section and the licence; skipped, saying
#                                       so, when that exe is not there
#   scripts/package.sh [zip]            zip: the Windows zip alone (CI makes it after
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

echo "== Windows zip of mailvane-cli"
exe=build/windows/cli/mailvane-cli.exe
zip=dist/mailvane-cli-windows-x64.zip
if [ ! -f "$exe" ]; then
  rm -f "$zip"
  echo "SKIPPED $zip: $exe does not exist (scripts/test-windows.sh builds it)"
  [[ $only != zip ]] || exit 1
  exit 0
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder="$stage/mailvane-cli-windows-x64"
mkdir -p "$folder"
# The build keeps its debug information; the zip gets the program without it.
x86_64-w64-mingw32-strip -o "$folder/mailvane-cli.exe" "$exe"
# The README's command-line section, from its heading to the next one, with Windows line ends.
awk '/^## /{show = ($0 == "## Command-line companion")} show' README.md | sed 's/$/\r/' \
  >"$folder/README.txt"
sed 's/$/\r/' LICENSE >"$folder/LICENSE.txt"
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$OLDPWD/$zip" --format=zip mailvane-cli-windows-x64)
echo "made $zip"
