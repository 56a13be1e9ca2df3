#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS (default 10) over its seeds:
# the shared corpus, the crasher rows and the fixtures, with the MIME dictionary.
#   scripts/fuzz.sh [SECONDS]
# An input that crashes a target is written to build/fuzz/artifacts/; add it as a named row
# under tests/data/crashers/. Exits non-zero when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
shared="${MAILVANE_SHARED_DIR:-$(pwd)/../shared}"
targets=(FuzzMimeParser FuzzQuotedPrintable FuzzBase64 FuzzEncodedWord FuzzSummary FuzzProfilesIni FuzzSplitter FuzzCarver)

cmake --preset fuzz -DMAILVANE_SHARED_DIR="$shared" >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

seeds=(tests/data/crashers tests/data/eml tests/data/mbox tests/data/profiles fuzz/seeds)
[ -d "$shared/corpus/eml" ] && seeds+=("$shared/corpus/eml" "$shared/corpus/mbox")
mkdir -p build/fuzz/artifacts
status=0
for target in "${targets[@]}"; do
  work="build/fuzz/corpus/$target"
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  if ! "build/fuzz/fuzz/$target" "$work" "${seeds[@]}" -dict=fuzz/mime.dict \
      -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$target-" \
      2> "build/fuzz/$target.log"; then
    echo "$target failed; see build/fuzz/$target.log and build/fuzz/artifacts/"
    tail -n 40 "build/fuzz/$target.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|cov:' "build/fuzz/$target.log" | tail -n 2
  fi
done
exit "$status"
