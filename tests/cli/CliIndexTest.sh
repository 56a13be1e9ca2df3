#!/usr/bin/env bash
# mailvane-cli on Thunderbird's indexes: index prints the .msf rows, list adds the rows its
# mailbox lost (all of them when the mailbox is gone), gloda prints what the search database
# holds, and export --with-index saves the lost messages rebuilt from it. Where the build has no
# SQLite (the Windows cross-build), gloda and export --with-index must say so.
#   CliIndexTest.sh MAILVANE_CLI TEST_DATA_DIR
set -euo pipefail
cli=$1
data=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$data/indexes/profile" "$work/profile"
inbox="$work/profile/Mail/Local Folders/Inbox"

"$cli" index "$inbox.msf" >"$work/index" || fail "index exited $?"
[[ $(wc -l <"$work/index") == 31 ]] || fail "index rows: $(wc -l <"$work/index")"
grep -q '"key":11,.*"subject":"Re: the mbox question"' "$work/index" || fail "index row 11"

# The mailbox whole: no index-only row, and the list succeeds as before.
"$cli" list "$inbox" >"$work/list" || fail "list of the whole mailbox exited $?"
[[ $(wc -l <"$work/list") == 31 ]] || fail "list rows: $(wc -l <"$work/list")"
! grep -q indexOnly "$work/list" || fail "index-only rows beside a whole mailbox"

# An index that is no index costs the list nothing but a note.
cp "$work/profile/Mail/Local Folders/Inbox.msf" "$work/Inbox.msf"
echo "index" >"$inbox.msf"
"$cli" list "$inbox" >"$work/list" 2>"$work/err" || fail "list beside a broken index exited $?"
[[ $(wc -l <"$work/list") == 31 ]] || fail "list beside a broken index: $(wc -l <"$work/list")"
grep -q 'note: .*not a Thunderbird index' "$work/err" || fail "broken index: $(cat "$work/err")"
cp "$work/Inbox.msf" "$inbox.msf"

# Cut after 20000 bytes: the rest is listed from the index, and the list says what was lost.
head -c 20000 "$data/indexes/profile/Mail/Local Folders/Inbox" >"$inbox"
if "$cli" list "$inbox" >"$work/list" 2>"$work/err"; then fail "list of a cut mailbox exited 0"; fi
[[ $(grep -c '"indexOnly":true' "$work/list") == 13 ]] || fail "cut: $(cat "$work/list")"
[[ $(wc -l <"$work/list") == 31 ]] || fail "cut: $(wc -l <"$work/list") rows"
grep -q 'only in its index' "$work/err" || fail "cut: $(cat "$work/err")"

# Gone: every message from the index, with subject and sender.
rm "$inbox"
if "$cli" list "$inbox" >"$work/list" 2>"$work/err"; then fail "list of a gone mailbox exited 0"; fi
[[ $(grep -c '"indexOnly":true' "$work/list") == 31 ]] || fail "gone: $(cat "$work/list")"
! grep -q '"subject":"Unknown"\|"from":"Unknown"' "$work/list" || fail "gone: a row without texts"

if ! "$cli" gloda "$work/profile/global-messages-db.sqlite" >"$work/gloda" 2>"$work/err"; then
    grep -q 'not available in this build' "$work/err" || fail "gloda: $(cat "$work/err")"
    echo "ok (no search database reader in this build)"
    exit 0
fi
[[ $(wc -l <"$work/gloda") == 39 ]] || fail "gloda rows: $(wc -l <"$work/gloda")"
grep -q '"folder":"Mail/Local Folders/Inbox.sbd/Work"' "$work/gloda" || fail "gloda folders"
grep -q '"note":"only in the index: the message text was found in the search database"' \
    "$work/list" || fail "gone: the search database's text not noted"

mkdir "$work/out"
"$cli" export --dest "$work/out" --profile "$work/profile" --with-index >"$work/log" \
    2>"$work/err" || fail "export --with-index exited $?: $(cat "$work/err")"
grep -q $'^Rebuilt\t.*/Local Folders/Inbox (rebuilt from search index)\tMail/Local Folders/Inbox\t31 messages' \
    "$work/log" || fail "export log: $(cat "$work/log")"
rebuilt=$(find "$work/out" -path '*Inbox (rebuilt from search index)/*.eml' | wc -l)
[[ $rebuilt == 31 ]] || fail "rebuilt files: $rebuilt"
grep -l '^X-Mailvane-Rebuilt: search-index' "$work/out"/*/"Local Folders/Inbox (rebuilt from search index)"/*.eml |
    wc -l | grep -qx 31 || fail "rebuilt files without their mark"
"$cli" export --dest "$work/out" --files "$inbox.msf" --with-index 2>"$work/err" && fail "--with-index without --profile"
grep -q 'needs --profile' "$work/err" || fail "usage: $(cat "$work/err")"
echo ok
