#!/usr/bin/env bash
# Reading a generated 100 MB .msf index (300,000 messages): the engine's read (read_msf, the
# target is under 2 s) and mailvane-cli index with its JSON output, against a plain read of the
# file, page cache warm, in one hyperfine run so that drift cancels.
#   bench/msf.sh [MESSAGES=300000] [RUNS=10]
set -euo pipefail
cd "$(dirname "$0")/.."
messages="${1:-300000}"
runs="${2:-10}"
scripts/setup.sh
scripts/build.sh dev >/dev/null
work="${BENCH_DIR:-/tmp/mailvane-bench}"
mkdir -p "$work"
index="$work/index-$messages.msf"
[ -f "$index" ] || build/dev/bench/make_msf "$index" "$messages"
echo "index: $(du -m "$index" | cut -f1) MB; $(build/dev/bench/read_msf "$index")"
hyperfine --warmup 2 --runs "$runs" -N --export-json "$work/msf.json" \
  -n read "cat $index" \
  -n engine "build/dev/bench/read_msf $index" \
  -n cli "build/dev/cli/mailvane-cli index $index" >/dev/null
python3 - "$work/msf.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
read = r["read"]["median"]
for name in ("engine", "cli"):
    t = r[name]["median"]
    print(f"{name:6} median {t:.3f} s  ({t / read:.1f}x the read; target < 2 s for the engine)")
PY
