#!/usr/bin/env bash
# mailvane-cli export when things go wrong part way: a destination that fills up during the
# save, a split that runs out of memory, a folder that cannot be listed. Each is named (a Fail
# row, a warning of tree); no file with a final .eml name differs from its source span.
#   CliSaveFaultsTest.sh MAILVANE_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
small=$work/small
cleanup() {
    if mountpoint -q "$small" 2>/dev/null; then umount "$small"; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# message NAME BODY-BYTES: one CR LF message with a body of that many x's in 76-column lines.
message() {
    printf 'From - Thu Jan  5 10:00:00 2023\r\nSubject: %s\r\n\r\n' "$1"
    { head -c "$2" /dev/zero | tr '\0' x | fold -w 76 && echo; } | sed 's/$/\r/'
}

# A profile of about 150 KB in 61 messages: it passes the free-space check of a 256 KiB
# destination, but each message file takes at least one 4 KiB page there, so the disk fills
# part way through the save.
p=$work/p
mkdir -p "$p/Mail/Local Folders/Inbox.sbd"
for i in $(seq 1 40); do message "inbox $i" $((1000 + i * 37)); done >"$p/Mail/Local Folders/Inbox"
for i in $(seq 1 20); do message "sent $i" 1800; done >"$p/Mail/Local Folders/Sent"
message big 40000 >"$p/Mail/Local Folders/Inbox.sbd/Big"

mkdir "$small"
if ! mount -t tmpfs -o size=256k tmpfs "$small" 2>"$work/mount.err"; then
    echo "SKIP: no tmpfs can be mounted here ($(cat "$work/mount.err")): the full destination is not tested"
else
    status=0
    "$cli" export --dest "$small" --profile "$p" >"$work/log" 2>"$work/err" || status=$?
    [[ $status == 1 ]] || fail "a save into a full destination exited $status: $(cat "$work/err")"
    grep -q $'^Fail\t[^\t]*\t[^\t]*\t.*the destination is full' "$work/log" ||
        fail "no Fail row names the full destination: $(cat "$work/log")"
    grep -q '^Saved [0-9]* of 3 mailboxes' "$work/err" || fail "no totals: $(cat "$work/err")"
    root=$(echo "$small"/Brivane_Thunderbird_Recovered_Emails_*)

    # Each N.eml is span N of its mailbox byte for byte; anything cut short is N.eml.part and
    # holds the start of span N.
    whole=0 parts=0
    for mailbox in "Local Folders/Inbox" "Local Folders/Sent" "Local Folders/Inbox.sbd/Big"; do
        source=$p/Mail/$mailbox
        [[ -d "$root/$mailbox" ]] || continue
        mapfile -t spans < <("$cli" spans "$source")
        for file in "$root/$mailbox"/*; do
            [[ -e $file ]] || continue
            name=${file##*/}
            case $name in
                *.eml.part) n=${name%.eml.part} parts=$((parts + 1)) ;;
                *.eml) n=${name%.eml} whole=$((whole + 1)) ;;
                *) fail "unexpected file $mailbox/$name" ;;
            esac
            span=${spans[$n]}
            offset=${span% *} length=${span#* }
            [[ $name == *.part ]] && length=$(stat -c %s "$file")
            cmp -s "$file" <(dd if="$source" bs=1M iflag=skip_bytes,count_bytes \
                skip="$offset" count="$length" 2>/dev/null) ||
                fail "$mailbox/$name is not the bytes of span $n ($span)"
        done
    done
    ((whole > 0)) || fail "no message was saved before the destination filled up"
    ((parts > 0)) || fail "no incomplete file kept the .part name: $(cat "$work/log")"
fi

# A folder nested past PATH_MAX cannot be listed: tree warns and still prints the rest, the
# save makes it a Fail row naming the folder and saves the other mailboxes.
q=$work/q
mkdir -p "$q/Mail/Local Folders/Deep.sbd"
printf 'From - a\r\n\r\nx\r\n' >"$q/Mail/Local Folders/Inbox"
name=$(printf 'd%.0s' $(seq 1 250))
(cd "$q/Mail/Local Folders/Deep.sbd" &&
    for _ in $(seq 1 18); do mkdir "$name.sbd" && cd "$name.sbd"; done &&
    printf 'From - b\r\n\r\ny\r\n' >Lost)
"$cli" tree "$q" >"$work/tree" 2>"$work/err" ||
    fail "tree of a too deep profile failed: $(cat "$work/err")"
grep -qx '      Inbox' "$work/tree" || fail "tree left out the readable mailbox: $(cat "$work/tree")"
[[ $(grep -c '' "$work/err") == 1 &&
    $(cat "$work/err") == "mailvane-cli: warning: Mail/Local Folders/Deep.sbd/"*": folder unreadable: file name too long" ]] ||
    fail "tree warned: $(cat "$work/err")"
mkdir -p "$work/deep-dest"
status=0
"$cli" export --dest "$work/deep-dest" --profile "$q" >"$work/log" 2>/dev/null || status=$?
[[ $status == 1 ]] || fail "the save of a too deep profile exited $status"
grep -q $'^Success\t.*\tMail/Local Folders/Inbox\t$' "$work/log" || fail "$(cat "$work/log")"
grep -q $'^Fail\t[^\t]*\tMail/Local Folders/Deep.sbd/d[^\t]*\tfolder unreadable: file name too long$' \
    "$work/log" || fail "no Fail row for the folder past PATH_MAX: $(cat "$work/log")"

# A split whose span list outgrows memory says so, instead of giving fewer messages. Sanitizer
# and emulated builds need more address space than the limit; they skip this.
limit=100000
if (ulimit -v $limit && "$cli" --help >/dev/null 2>&1); then
    yes 'From - 1:00 2023' | head -c $((17 * 4000000)) >"$work/many" || true
    status=0
    (ulimit -v $limit && "$cli" spans "$work/many" >/dev/null 2>"$work/err") || status=$?
    [[ $status == 1 && $(cat "$work/err") == *"not enough memory to split the mailbox"* ]] ||
        fail "spans out of memory exited $status: $(cat "$work/err")"
    mkdir "$work/dest"
    status=0
    (ulimit -v $limit && "$cli" export --dest "$work/dest" --files "$work/many" \
        >"$work/log" 2>/dev/null) || status=$?
    [[ $status == 1 ]] || fail "export out of memory exited $status"
    grep -q $'^Fail\t.*\tnot enough memory to split the mailbox$' "$work/log" ||
        fail "export out of memory logged: $(cat "$work/log")"
else
    echo "SKIP: this build cannot run under a $limit KiB address-space limit"
fi
echo "ok"
