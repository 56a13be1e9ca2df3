#!/usr/bin/env bash
# Sector scan of a disk image (mailvane-cli scan) against dd bs=1M reading the same image, in
# paired runs so that the drift of a shared machine cancels. The image is a real file of
# pseudo-random bytes with 1000 DBX signatures planted at sector starts and decoys inside
# sectors; the scan's hits are checked against the planted list first. The image lives in
# /dev/shm (in memory, like a warm page cache) when there is room, else in /tmp, and is deleted
# afterwards.
#
#   bench/scan.sh [BUILD_DIR=build/dev] [MEGABYTES=2048] [PAIRS=7]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/dev}
MEGABYTES=${2:-2048}
PAIRS=${3:-7}
CLI=$BUILD/cli/mailvane-cli
GEN=$BUILD/bench/make_scan_image
if [ ! -x "$CLI" ] || [ ! -x "$GEN" ]; then
  echo "scan.sh: build first (cmake --build --preset dev)" >&2
  exit 2
fi

BASE=/dev/shm
if [ "$(df -Pm "$BASE" 2>/dev/null | awk 'NR==2 {print $4}')" -lt $((MEGABYTES + 512)) ] 2>/dev/null; then
  BASE=/tmp
fi
DIR=$(mktemp -d "$BASE/mailvane-scan.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
IMG=$DIR/disk.img

echo "== writing a $MEGABYTES MiB image with 1000 planted signatures in $BASE"
"$GEN" "$IMG" "$MEGABYTES" 1000 1 > "$DIR/expected"
echo "== checking the hits"
"$CLI" scan "$IMG" > "$DIR/got"
if ! cmp -s "$DIR/expected" "$DIR/got"; then
  echo "scan.sh: the scan's hits differ from the planted ones" >&2
  diff "$DIR/expected" "$DIR/got" | head >&2
  exit 1
fi
echo "$(wc -l < "$DIR/got") hits, offsets and lengths as planted"
dd if="$IMG" of=/dev/null bs=1M status=none  # warm the cache

# Appends "tool wall cpu" for one run of a command.
TIMEFORMAT='%R %U %S'
measure() {
  local tool=$1
  shift
  local t
  t=$({ time "$@" > /dev/null 2> /dev/null; } 2>&1)
  echo "$tool $t" | awk '{ printf "%s %.3f %.3f\n", $1, $2, $3 + $4 }' >> "$DIR/times"
}
echo "== $PAIRS paired runs (the order alternates)"
for ((i = 0; i < PAIRS; i++)); do
  if ((i % 2 == 0)); then
    measure dd dd if="$IMG" of=/dev/null bs=1M status=none
    measure scan "$CLI" scan "$IMG"
  else
    measure scan "$CLI" scan "$IMG"
    measure dd dd if="$IMG" of=/dev/null bs=1M status=none
  fi
done

awk '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  $1 == "dd"   { dw[++nd] = $2; dc[nd] = $3 }
  $1 == "scan" { sw[++ns] = $2; sc[ns] = $3 }
  END {
    for (i = 1; i <= nd; i++) { rw[i] = sw[i] / dw[i]; rc[i] = sc[i] / dc[i] }
    printf "%-28s %10s %10s\n", "", "wall s", "cpu s"
    printf "%-28s %10.3f %10.3f\n", "dd bs=1M (median)", median(dw, nd), median(dc, nd)
    printf "%-28s %10.3f %10.3f\n", "mailvane-cli scan (median)", median(sw, ns), median(sc, ns)
    printf "%-28s %9.2fx %9.2fx\n", "scan / dd (median of pairs)", median(rw, nd), median(rc, nd)
  }' "$DIR/times"
