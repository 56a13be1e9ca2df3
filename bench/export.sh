#!/usr/bin/env bash
# Export benchmark: one .eml file per message of a generated ~1 GB Thunderbird-style mailbox,
# written to tmpfs, by
#   mailvane    mailvane-cli export --files (the same code as the GUI's Save)
#   reference   bench/export_ref.c --durable, a one-pass C writer: write(2) of each span as it
#               passes, into new .part files flushed and renamed in batches as the export must
#   mailsplit   git mailsplit --keep-cr
# Each round runs all three, in a rotating order, on a warm page cache, so that drift hits
# them alike; the output is removed between runs, outside the timing. Prints the median time,
# messages/s and MB/s of each, and the median of the per-round ratios to the reference.
#
#   bench/export.sh [BUILD_DIR=build/dev] [MEGABYTES=1024] [ROUNDS=5]
#
# The work folder (default /dev/shm/mailvane-bench-export, or $MAILVANE_BENCH_DIR) keeps the
# mailbox between runs; it needs about twice the mailbox size.
set -euo pipefail

build=${1:-build/dev}
megabytes=${2:-1024}
rounds=${3:-5}
work=${MAILVANE_BENCH_DIR:-/dev/shm/mailvane-bench-export}
cli=$build/cli/mailvane-cli
ref=$build/bench/export_ref
gen=$build/bench/make_mailbox
for tool in "$cli" "$ref" "$gen"; do
    [[ -x $tool ]] || { echo "missing $tool: build the dev preset first" >&2; exit 2; }
done
command -v git >/dev/null || { echo "git is needed for git mailsplit" >&2; exit 2; }

mkdir -p "$work"
mbox=$work/Inbox
stamp=$work/Inbox.$megabytes
if [[ ! -f $stamp ]]; then
    rm -f "$work"/Inbox*
    "$gen" "$mbox" "$megabytes" 1
    touch "$stamp"
fi
bytes=$(stat -c %s "$mbox")
cat "$mbox" >/dev/null  # warm the page cache

out=$work/out
clean() { rm -rf "$out"; mkdir -p "$out/git"; }

run_mailvane() { "$cli" export --dest "$out" --files "$mbox" >/dev/null 2>&1; }
run_reference() { "$ref" --durable "$mbox" "$out/ref"; }
run_mailsplit() { git mailsplit --keep-cr -o"$out/git" "$mbox" >/dev/null; }

clean
run_reference
messages=$(find "$out/ref" -name '*.eml' | wc -l)
run_mailvane
if ! diff -rq "$out/ref" "$out"/Brivane_*/Inbox >/dev/null; then
    echo "mailvane's files differ from the reference's" >&2
    exit 1
fi

names=(mailvane reference mailsplit)
declare -A times
for ((round = 0; round < rounds; round++)); do
    for ((k = 0; k < 3; k++)); do
        name=${names[(round + k) % 3]}
        clean
        start=$(date +%s%N)
        "run_$name"
        end=$(date +%s%N)
        times[$name]+="$(((end - start) / 1000)) "
    done
done
clean

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratios() {  # per-round ratio of $1 to the reference
    paste <(tr ' ' '\n' <<<"${times[$1]}") <(tr ' ' '\n' <<<"${times[reference]}") |
        awk '$1 != "" && $2 > 0 {printf "%.4f ", $1 / $2}'
}

printf 'mailbox: %d bytes, %d messages; %d rounds; output on %s\n' "$bytes" "$messages" \
    "$rounds" "$(df --output=fstype "$work" | tail -1)"
printf '%-10s %10s %12s %9s %14s\n' tool median_s messages/s MB/s vs_reference
for name in "${names[@]}"; do
    us=$(median <<<"${times[$name]}")
    ratio=$(ratios "$name" | median)
    awk -v n="$name" -v us="$us" -v m="$messages" -v b="$bytes" -v r="$ratio" 'BEGIN {
        s = us / 1e6
        printf "%-10s %10.3f %12.0f %9.1f %13.2fx\n", n, s, m / s, b / 1048576 / s, r
    }'
done
