#!/usr/bin/env bash
# Carving a disk image for mail (mailvane-cli disk) against dd bs=1M reading the same image, in
# paired runs so that the drift of a shared machine cancels. The image (no partition table, no
# file system: every byte is carved) mixes zero, pseudo-random and text blocks with Thunderbird
# mailbox fragments planted at sector starts; the carved count is checked against the planted
# one first, and the peak memory of one run is printed. The image lives in /dev/shm when there
# is room (like a warm page cache), else in /tmp, and is deleted afterwards.
#
#   bench/carve.sh [BUILD_DIR=build/ci] [MEGABYTES=2048] [PAIRS=5]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/ci}
MEGABYTES=${2:-2048}
PAIRS=${3:-5}
CLI=$BUILD/cli/mailvane-cli
GEN=$BUILD/bench/make_carve_image
if [ ! -x "$CLI" ] || [ ! -x "$GEN" ]; then
  echo "carve.sh: build first (cmake --build --preset ci)" >&2
  exit 2
fi

BASE=/dev/shm
if [ "$(df -Pm "$BASE" 2>/dev/null | awk 'NR==2 {print $4}')" -lt $((MEGABYTES + 512)) ] 2>/dev/null; then
  BASE=/tmp
fi
DIR=$(mktemp -d "$BASE/mailvane-carve.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
IMG=$DIR/disk.img

echo "== writing a $MEGABYTES MiB image in $BASE"
planted=$("$GEN" "$IMG" "$MEGABYTES" 3000)
echo "== checking the carve"
"$CLI" disk "$IMG" > "$DIR/got"
carved=$(grep -c '"type":"carved"' "$DIR/got" || true)
if [ "$carved" != "$planted" ]; then
  echo "carve.sh: carved $carved messages, planted $planted" >&2
  exit 1
fi
echo "$carved messages carved, as planted"
if command -v /usr/bin/time >/dev/null; then
  /usr/bin/time -f "peak memory of one carve: %M KiB" "$CLI" disk "$IMG" > /dev/null
fi
dd if="$IMG" of=/dev/null bs=1M status=none  # warm the cache

TIMEFORMAT='%R %U %S'
measure() {
  local tool=$1
  shift
  local t
  t=$({ time "$@" > /dev/null 2> /dev/null; } 2>&1)
  echo "$tool $t" | awk '{ printf "%s %.3f %.3f\n", $1, $2, $3 + $4 }' >> "$DIR/times"
}
echo "== $PAIRS paired runs (the order alternates); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < PAIRS; i++)); do
  if ((i % 2 == 0)); then
    measure dd dd if="$IMG" of=/dev/null bs=1M status=none
    measure carve "$CLI" disk "$IMG"
  else
    measure carve "$CLI" disk "$IMG"
    measure dd dd if="$IMG" of=/dev/null bs=1M status=none
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

awk '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  $1 == "dd"    { dw[++nd] = $2; dc[nd] = $3 }
  $1 == "carve" { sw[++ns] = $2; sc[ns] = $3 }
  END {
    for (i = 1; i <= nd; i++) { rw[i] = sw[i] / dw[i]; rc[i] = sc[i] / dc[i] }
    printf "%-30s %10s %10s\n", "", "wall s", "cpu s"
    printf "%-30s %10.3f %10.3f\n", "dd bs=1M (median)", median(dw, nd), median(dc, nd)
    printf "%-30s %10.3f %10.3f\n", "mailvane-cli disk (median)", median(sw, ns), median(sc, ns)
    printf "%-30s %9.2fx %9.2fx\n", "disk / dd (median of pairs)", median(rw, nd), median(rc, nd)
  }' "$DIR/times"
