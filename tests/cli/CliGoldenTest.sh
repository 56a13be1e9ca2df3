#!/usr/bin/env bash
# Golden pairs: each mailbox under DATA_DIR/golden/ beside the output mailvane-cli gives for it
# (NAME.expected: `list`, then `show N` of every row). A new case is two files and no code.
#   CliGoldenTest.sh MAILVANE_CLI DATA_DIR
# With UPDATE=1 the expected files are written from the current output instead (check the
# difference before committing it).
set -euo pipefail
cli=$1
data=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

actual=$(mktemp)
trap 'rm -f "$actual"' EXIT

shopt -s nullglob
pairs=0
for expected in "$data"/golden/*.expected; do
    mailbox=${expected%.expected}
    [[ -f $mailbox ]] || fail "no mailbox beside $expected"
    "$cli" list "$mailbox" >"$actual" || fail "list $mailbox exited $?"
    rows=$(wc -l <"$actual")
    for ((n = 1; n <= rows; n++)); do
        "$cli" show "$mailbox" "$n" >>"$actual" || fail "show $mailbox $n exited $?"
    done
    if [[ ${UPDATE:-0} == 1 ]]; then
        cp "$actual" "$expected"
    elif ! cmp -s "$actual" "$expected"; then
        diff "$expected" "$actual" >&2 || true
        fail "$mailbox reads differently from $expected"
    fi
    pairs=$((pairs + 1))
done
[[ $pairs -gt 0 ]] || fail "no golden pairs under $data/golden"
echo "$pairs golden pairs read as expected"
