#!/usr/bin/env bash
# Splitting a generated ~1 GB Thunderbird-style mailbox against a plain sequential read of it,
# page cache warm, in one hyperfine run so that drift cancels.
#   bench/split.sh [MEGABYTES=1024] [RUNS=10]
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes="${1:-1024}"
runs="${2:-10}"
scripts/setup.sh
scripts/build.sh dev >/dev/null
work="${BENCH_DIR:-/tmp/mailvane-bench}"
mkdir -p "$work"
mailbox="$work/mailbox-${megabytes}M"
[ -f "$mailbox" ] || build/dev/bench/make_mailbox "$mailbox" "$megabytes"
cli="$PWD/build/dev/cli/mailvane-cli"
echo "spans: $("$cli" spans "$mailbox" | wc -l)"
hyperfine --warmup 2 --runs "$runs" -N --export-json "$work/split.json" \
  -n read "cat $mailbox" \
  -n split "$cli spans $mailbox" >/dev/null
python3 - "$work/split.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
read, split = r["read"]["median"], r["split"]["median"]
print(f"read  median {read:.3f} s")
print(f"split median {split:.3f} s  ratio {split / read:.2f}x the read (target <= 1.2x)")
PY
