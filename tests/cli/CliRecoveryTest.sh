#!/usr/bin/env bash
# mailvane-cli list on what a damaged or not yet compacted mailbox still holds: deleted messages
# are listed as such, and a zero block that wiped a separator does not swallow the message after
# it.
#   CliRecoveryTest.sh MAILVANE_CLI TEST_DATA_DIR
set -euo pipefail
cli=$1
data=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# field N NAME FILE: the raw JSON value of NAME in row N of a list output.
field() { sed -n "$1p" "$3" | grep -o "\"$2\":[^,}]*" | cut -d: -f2; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$cli" list "$data/mbox/deleted-status" >"$out" || fail "list deleted-status exited $?"
[[ $(wc -l <"$out") == 5 ]] || fail "deleted-status: $(wc -l <"$out") rows"
# 0001, 0009, 0008, an invalid value, no field.
for row in "1 false" "2 true" "3 true" "4 false" "5 false"; do
    set -- $row
    [[ $(field "$1" deleted "$out") == "$2" ]] || fail "deleted-status row $1: $(sed -n "$1p" "$out")"
done
grep -q '"subject":"read and deleted","date":"[^"]*","attachments":false,"deleted":true,"damaged":false}' "$out" ||
    fail "deleted-status row 2 fields: $(sed -n 2p "$out")"

# A zero block was read whole: the damage is in the rows, and the list says so in its exit code.
code=0
"$cli" list "$data/damaged/zero-block-wipes-separator" >"$out" 2>/dev/null || code=$?
[[ $code == 1 ]] || fail "list of a zero-damaged mailbox exited $code"
[[ $(wc -l <"$out") == 3 ]] || fail "zero block: $(cat "$out")"
for row in "1 0 8210 true" "2 8210 274 true" "3 8484 218 false"; do
    set -- $row
    [[ $(field "$1" offset "$out") == "$2" && $(field "$1" length "$out") == "$3" &&
       $(field "$1" damaged "$out") == "$4" ]] || fail "zero block row $1: $(sed -n "$1p" "$out")"
done
grep -q '"subject":"after the crash"' "$out" || fail "the message after the zero block: $(cat "$out")"
"$cli" spans "$data/damaged/zero-block-wipes-separator" | head -n 3 >"$out"
[[ $(cat "$out") == $'0 8210\n8210 274\n8484 218' ]] || fail "spans: $(cat "$out")"
echo ok
