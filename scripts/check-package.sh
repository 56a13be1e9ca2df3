#!/usr/bin/env bash
# Checks what scripts/package.sh made: the Debian package's files and declared dependencies, the
# packaged mailvane-cli run from an extracted copy, and the Windows zip and installer when they
# exist: the zip's files, and the installer run silently under wine, placing exactly those files,
# a Start-menu entry and an uninstaller that takes them away again.
#   scripts/check-package.sh [zip]      zip: the Windows packages alone, which must then exist
set -euo pipefail
cd "$(dirname "$0")/.."
only=${1:-}
deb=dist/mailvane_1.0_amd64.deb
fail() { echo "FAIL: $*" >&2; exit 1; }
if [[ $only != zip ]]; then
[ -f "$deb" ] || fail "$deb is missing; run scripts/package.sh"

echo "== files of $deb"
# Every file and link, nothing else: no test program or build leftover slips in.
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6 ($7 ? " " $7 " " $8 : "")}' |
  sort)
expected=$(sort <<'LIST'
usr/bin/mailvane -> ../lib/mailvane/mailvane
usr/bin/mailvane-cli
usr/lib/mailvane/libmailvane_disk_tsk.so
usr/lib/mailvane/mailvane
usr/lib/mailvane/vnhp.html
usr/share/applications/mailvane.desktop
usr/share/doc/mailvane/copyright
usr/share/icons/hicolor/scalable/apps/mailvane.svg
LIST
)
[[ $listed == "$expected" ]] || fail "the package holds:"$'\n'"$listed"$'\n'"expected:"$'\n'"$expected"
dpkg-deb -c "$deb" | awk '$6 ~ /usr\/(bin|lib\/mailvane)\/mailvane(-cli)?$/ && $1 !~ /^l/ && $1 !~ /x/ {
  print "not executable: " $6; bad = 1 } END { exit bad }' || fail "a program is not executable"

echo "== control fields"
[[ $(dpkg-deb -f "$deb" Package) == mailvane ]] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == 1.0 ]] || fail "Version: $(dpkg-deb -f "$deb" Version)"
[[ $(dpkg-deb -f "$deb" Architecture) == amd64 ]] || fail "Architecture is not amd64"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
  grep -qxF "$lib" <<<"$names" || fail "Depends does not name $lib"
done
# Every declared dependency exists in the configured archives (what apt install needs).
if apt-get install -s -qq "./$deb" >/dev/null 2>&1; then
  echo "apt resolves the dependencies"
else
  apt-get install -s "./$deb" >&2 || true
  fail "apt cannot resolve the package's dependencies"
fi

echo "== the packaged programs, run from an extracted copy"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
cli="$root/usr/bin/mailvane-cli"
[[ $("$cli" spans tests/data/mbox/quoted-from-lf) == $'0 337\n337 89\n426 110' ]] ||
  fail "spans of a fixture: $("$cli" spans tests/data/mbox/quoted-from-lf)"
[[ $("$cli" list tests/data/mbox/bug-reports | wc -l) == 3 ]] || fail "list of a fixture"
program=$(readlink -f "$root/usr/bin/mailvane")
[[ $program == "$root/usr/lib/mailvane/mailvane" ]] || fail "usr/bin/mailvane points at $program"
[ -f "$(dirname "$program")/vnhp.html" ] || fail "the help manual is not beside the program"
module="$root/usr/lib/mailvane/libmailvane_disk_tsk.so"
if ldd "$program" "$cli" "$module" | grep 'not found'; then fail "a library is missing"; fi
# The disk reader is a module the programs load when a disk is read: found from the package.
truncate -s 1M "$root/blank.img"
"$cli" disk "$root/blank.img" >/dev/null 2>"$root/disk.err" ||
  fail "disk from the package: $(cat "$root/disk.err")"
# The program starts and keeps running (offscreen) until it is stopped.
status=0
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$root" timeout 3 "$root/usr/bin/mailvane" \
  >"$root/out" 2>&1 || status=$?
[[ $status == 124 ]] || fail "the packaged program ended with status $status: $(cat "$root/out")"
grep -qx 'Exec=mailvane' "$root/usr/share/applications/mailvane.desktop" || fail "desktop Exec"
grep -qx 'Icon=mailvane' "$root/usr/share/applications/mailvane.desktop" || fail "desktop Icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/mailvane.desktop"
fi
fi

zip=dist/mailvane-windows-x64.zip
setups=(dist/mailvane-*-windows-x64-setup.exe)
setup=${setups[0]}
if [ -f "$zip" ]; then
  echo "== files of $zip"
  zipped=$(cmake -E tar tf "$zip" | sed '/\/$/d' | sort)
  expected=$(printf 'mailvane-windows-x64/%s\n' LICENSE.txt Mailvane.exe README.txt mailvane-cli.exe \
    vnhp.html | sort)
  [[ $zipped == "$expected" ]] || fail "the zip holds:"$'\n'"$zipped"$'\n'"expected:"$'\n'"$expected"
  [ -f "$setup" ] || fail "no installer beside $zip; run scripts/package.sh zip"

  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked" "${root:-}"' EXIT
  (cd "$unpacked" && cmake -E tar xf "$OLDPWD/$zip")
  # The Windows build's prefix; the menu builder is off, so no launcher lands on this machine.
  export WINEPREFIX=$PWD/build/windows/wineprefix WINEDEBUG=-all
  export WINEDLLOVERRIDES="winemenubuilder.exe=d"
  wine=/usr/lib/wine/wine64
  [ -f "$WINEPREFIX/system.reg" ] || fail "no wine prefix at $WINEPREFIX; run scripts/test-windows.sh"
  # The program from the zip starts and keeps running (offscreen) until stopped, and a second
  # copy started meanwhile is turned away by the named mutex. Whichever of the two wins the
  # mutex, the other must end with status 1 saying so.
  echo "== Mailvane.exe from the zip: starts, and a second copy is turned away"
  # A program left running in the build's prefix would hold the mutex: end them all first.
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  exe="$unpacked/mailvane-windows-x64/Mailvane.exe"
  (
    status=0
    timeout 20 "$wine" "$exe" -platform offscreen >"$unpacked/first.out" 2>&1 || status=$?
    echo "$status" >"$unpacked/first.status"
  ) &
  sleep 6
  second=0
  timeout 20 "$wine" "$exe" -platform offscreen >"$unpacked/second.out" 2>&1 || second=$?
  wait
  first=$(<"$unpacked/first.status")
  if [[ $first == 124 && $second == 1 ]]; then turned_away=second
  elif [[ $first == 1 && $second == 124 ]]; then turned_away=first
  else fail "Mailvane.exe ended with status $first ($(cat "$unpacked/first.out")) and a second copy with $second ($(cat "$unpacked/second.out"))"
  fi
  grep -q "Application is already running" "$unpacked/$turned_away.out" ||
    fail "the copy turned away said: $(cat "$unpacked/$turned_away.out")"
  echo "the first copy ran until stopped; the second was told Mailvane is already running"

  echo "== $setup, run silently under wine"
  user="$WINEPREFIX/drive_c/users/$(id -un)"
  placed="$user/AppData/Local/Programs/Mailvane"
  menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Mailvane"
  rm -rf "$placed" "$menu"
  "$wine" "$setup" /S || fail "the installer ended with status $?"
  installed=$(cd "$placed" && find . -type f | sed 's|^\./||' | sort)
  [[ $installed == $(printf '%s\n' LICENSE.txt Mailvane.exe README.txt Uninstall.exe \
    mailvane-cli.exe vnhp.html | sort) ]] || fail "the installer placed:"$'\n'"$installed"
  for file in LICENSE.txt Mailvane.exe README.txt mailvane-cli.exe vnhp.html; do
    cmp "$placed/$file" "$unpacked/mailvane-windows-x64/$file" || fail "$file differs from the zip's"
  done
  [ -f "$menu/Mailvane.lnk" ] || fail "no Start-menu entry"
  "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Mailvane' \
    /v UninstallString >/dev/null || fail "the installer registered no uninstaller"
  echo "installed the zip's files, a Start-menu entry and an uninstaller, for this user alone"

  # The uninstaller copies itself away and returns at once; its copy ends a moment later.
  "$wine" "$placed/Uninstall.exe" /S
  for _ in $(seq 60); do
    [ -e "$placed" ] || [ -e "$menu" ] || break
    sleep 1
  done
  [ ! -e "$placed" ] || fail "the uninstaller left: $(ls -A "$placed")"
  [ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"
  if "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Mailvane' \
      >/dev/null 2>&1; then
    fail "the uninstaller left its Settings > Apps entry"
  fi
  echo "the uninstaller took them away"
else
  [[ $only != zip ]] || fail "$zip is missing; run scripts/package.sh zip"
  echo "no $zip to check (it is made only when the Windows build exists)"
fi
echo "packages ok"
