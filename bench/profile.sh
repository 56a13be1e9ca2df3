#!/usr/bin/env bash
# Where the time of the read-bound paths goes, in instruction counts, which a loaded machine does
# not disturb: callgrind runs split (spans), export (.eml files), scan and carve on small
# generated inputs and prints each one's costliest functions (self cost). The yardsticks are
# profiled beside them.
#
#   bench/profile.sh [BUILD_DIR=build/ci] [MEGABYTES=50] [IMAGE_MEGABYTES=64] [TOP=15]
#
# BUILD_DIR needs mailvane-cli and the bench tools (MAILVANE_BENCH=ON); a Release build with -g
# names source lines too. Installs valgrind when it is missing. The inputs and the callgrind
# files are kept in $MAILVANE_BENCH_DIR (default /tmp/mailvane-profile) for callgrind_annotate.
set -euo pipefail

build=${1:-build/ci}
megabytes=${2:-50}
image_megabytes=${3:-64}
top=${4:-15}
work=${MAILVANE_BENCH_DIR:-/tmp/mailvane-profile}
cli=$build/cli/mailvane-cli
tools=$build/bench
for tool in "$cli" "$tools/make_mailbox" "$tools/make_scan_image" "$tools/make_carve_image" \
    "$tools/split_ref" "$tools/export_ref"; do
    [[ -x $tool ]] || { echo "missing $tool: build with -DMAILVANE_BENCH=ON first" >&2; exit 2; }
done
if ! command -v valgrind >/dev/null; then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo=sudo
    $sudo apt-get install -y -qq --no-install-recommends valgrind
fi

mkdir -p "$work"
mailbox=$work/mailbox-${megabytes}M
image=$work/scan-${image_megabytes}M
carve=$work/carve-${image_megabytes}M
[[ -f $mailbox ]] || "$tools/make_mailbox" "$mailbox" "$megabytes" 1 >/dev/null
[[ -f $image ]] || "$tools/make_scan_image" "$image" "$image_megabytes" 32 1 >/dev/null
[[ -f $carve ]] || "$tools/make_carve_image" "$carve" "$image_megabytes" 100 >/dev/null

profile() {
    local name=$1
    shift
    rm -rf "$work/out"
    mkdir -p "$work/out"
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.callgrind" "$@" \
        >/dev/null 2>"$work/$name.log" || true
    echo "== $name: $(grep -o 'Collected : [0-9]*' "$work/$name.log" | cut -d' ' -f3) instructions"
    callgrind_annotate --inclusive=no "$work/$name.callgrind" 2>/dev/null |
        grep -E '^ *[0-9,]+ \(' | grep -v 'PROGRAM TOTALS' | head -n "$top" | cut -c1-160 || true
}

profile split_ref "$tools/split_ref" "$mailbox"
profile spans "$cli" spans "$mailbox"
profile export_ref "$tools/export_ref" --durable "$mailbox" "$work/out/ref"
profile export "$cli" export --dest "$work/out" --files "$mailbox"
profile dd dd if="$image" of=/dev/null bs=1M status=none
profile scan "$cli" scan "$image"
profile carve "$cli" disk "$carve"
rm -rf "$work/out"
