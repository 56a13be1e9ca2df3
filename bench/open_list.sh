#!/usr/bin/env bash
# Opening a mailbox on the recovery page: split and list fill under the progress dialog, on the
# offscreen platform, over a generated ~1 GB CR LF mailbox (page cache warm after the first run).
#
#   bench/open_list.sh [MEGABYTES=1024] [RUNS=3]
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes="${1:-1024}"
runs="${2:-3}"
out=build/bench
mkdir -p "$out"

cmake --preset dev >/dev/null
cmake --build --preset dev --target open_list make_mailbox

mailbox="$out/mailbox-${megabytes}m.mbox"
if [ ! -f "$mailbox" ]; then
  build/dev/bench/make_mailbox "$mailbox" "$megabytes" 1
fi
cat "$mailbox" >/dev/null
QT_QPA_PLATFORM=offscreen build/dev/bench/open_list "$mailbox" "$runs"
