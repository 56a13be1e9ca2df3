#!/usr/bin/env bash
# Builds the fuzz targets in the sanitizer build (preset asan, which the ASan + UBSan engine tests
# share, so CI compiles the engine with clang once) and runs each for SECONDS (default 10) over its
# seeds: the shared corpus, the crasher rows and the fixtures, with the MIME dictionary.
#   scripts/fuzz.sh [SECONDS]
# An input that crashes a target is written to build/asan/artifacts/; add it as a named row
# under tests/data/crashers/. Exits non-zero when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
shared="${MAILVANE_SHARED_DIR:-$(pwd)/../shared}"
targets=(FuzzMimeParser FuzzQuotedPrintable FuzzBase64 FuzzEncodedWord FuzzSummary FuzzProfilesIni FuzzSplitter FuzzMork FuzzCarver)

build=build/asan
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The shared folder is named only when it differs from the default, so a configured build is reused.
cmake --preset asan ${MAILVANE_SHARED_DIR:+-DMAILVANE_SHARED_DIR="$shared"} >/dev/null
cmake --build --preset asan --target "${targets[@]}"

seeds=(tests/data/crashers tests/data/eml tests/data/mbox tests/data/profiles tests/data/indexes fuzz/seeds)
[ -d "$shared/corpus/eml" ] && seeds+=("$shared/corpus/eml" "$shared/corpus/mbox")
mkdir -p "$build/artifacts"
status=0
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  dict=fuzz/mime.dict
  [ -f "fuzz/$target.dict" ] && dict="fuzz/$target.dict"  # a target's own words, when it has them
  if ! "$build/fuzz/$target" "$work" "${seeds[@]}" -dict="$dict" \
      -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      2> "$build/$target.log"; then
    echo "$target failed; see $build/$target.log and $build/artifacts/"
    tail -n 40 "$build/$target.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|cov:' "$build/$target.log" | tail -n 2
  fi
done
exit "$status"
