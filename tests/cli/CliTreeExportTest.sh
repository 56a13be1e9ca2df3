#!/usr/bin/env bash
# mailvane-cli tree and export on a small profile: the printed tree, the output layout, the log
# lines and the exit codes (0 all saved, 1 some failed, 2 usage).
#   CliTreeExportTest.sh MAILVANE_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# A Windows build (under wine) names a picked file by its full path with a drive letter: wine's
# Z: is the root of this file system.
windows=$([[ ${MAILVANE_CLI_TARGET:-} == windows ]] && echo 1 || true)
picked=$work
[[ -z $windows ]] || picked=Z:$work

p=$work/p
mkdir -p "$p/Mail/Local Folders/Inbox.sbd" "$p/ImapMail/srv" "$p/cache" "$work/dest"
printf '\r\nFrom - a 1:00 2023\r\nx\r\nFrom - b 1:00 2023\r\ny\r\n' >"$p/Mail/Local Folders/Inbox"
printf 'From - c\r\nz\r\n' >"$p/Mail/Local Folders/Inbox.sbd/Work"
: >"$p/Mail/Local Folders/Inbox.msf"
: >"$p/ImapMail/srv/INBOX.msf"
: >"$p/cache/data.bin"

# One item per folder (Inbox and its Inbox.sbd are one), siblings in Thunderbird's order; the
# output below still mirrors the folders on disk.
tree=$("$cli" tree "$p")
expected=$(printf '%s\n' 'Root' '  ImapMail' '    srv' '  Mail' '    Local Folders' \
    '      Inbox' '        Work')
[[ $tree == "$expected" ]] || fail "tree printed: $tree"
# Lines end with LF alone, on Windows too (its standard output is in binary mode).
[[ $("$cli" tree "$p" | tr -cd '\r' | wc -c) == 0 ]] || fail "tree printed a CR"

log=$("$cli" export --dest "$work/dest" --profile "$p") || fail "export of a profile failed"
root=$(echo "$work/dest"/Brivane_Thunderbird_Recovered_Emails_*)
[[ $(wc -l <<<"$log") == 2 ]] || fail "expected two log lines: $log"
grep -qxF "$(printf 'Success\t%s\tMail/Local Folders/Inbox\t' "$root/Local Folders/Inbox")" \
    <<<"$log" || fail "$log"
grep -qxF "$(printf 'Success\t%s\tMail/Local Folders/Inbox.sbd/Work\t' \
    "$root/Local Folders/Inbox.sbd/Work")" <<<"$log" || fail "$log"
[[ $(cat "$root/Local Folders/Inbox/0.eml") == $'From - a 1:00 2023\r\nx\r' ]] || fail "0.eml differs"
[[ $(cat "$root/Local Folders/Inbox/1.eml") == $'From - b 1:00 2023\r\ny\r' ]] || fail "1.eml differs"
[[ -f "$root/Local Folders/Inbox.sbd/Work/0.eml" ]] || fail "Work was not exported"

rm -rf "$work/dest"/*
log=$("$cli" export --dest "$work/dest" --profile "$p" --mailbox "Mail/Local Folders/Inbox.sbd/Work")
[[ $log == Success*Work$'\t' ]] || fail "--mailbox exported: $log"

rm -rf "$work/dest"/*
status=0
log=$("$cli" export --dest "$work/dest" --files "$p/Mail/Local Folders/Inbox" "$work/missing" \
    2>/dev/null) || status=$?
[[ $status == 1 ]] || fail "a missing file gave exit $status"
[[ $(grep -c '^Success' <<<"$log") == 1 && $(grep -c '^Fail' <<<"$log") == 1 ]] || fail "$log"
grep -qF "$(printf '\t%s\tcannot open %s: ' "$picked/missing" "$picked/missing")" <<<"$log" ||
    fail "the Fail row names no reason: $log"

# Two picked files of one name (a search for "Inbox" in two profiles) are both saved, the second
# as "Inbox (2)"; a FIFO is a Fail row with a reason, never waited on; a newline in a name is
# escaped; the totals go to standard error; a reader that goes away stops no save.
if [[ -n $windows ]]; then
    echo "skipped on Windows: FIFOs and a newline in a file name do not exist there"
else
rm -rf "$work/dest"/*
mkdir -p "$work/q" "$work/odd"
printf 'From - q\r\nq\r\n' >"$work/q/Inbox"
mkfifo "$work/fifo"
printf 'From - n\r\nn\r\n' >"$work/odd/new"$'\n'"line"
status=0
log=$(timeout 20 "$cli" export --dest "$work/dest" --files "$p/Mail/Local Folders/Inbox" \
    "$work/q/Inbox" "$work/fifo" "$work/odd/new"$'\n'"line" 2>"$work/err") || status=$?
[[ $status == 1 ]] || fail "a FIFO among the files gave exit $status"
root=$(echo "$work/dest"/Brivane_Thunderbird_Recovered_Emails_*)
[[ $(cat "$root/Inbox (2)/0.eml") == $'From - q\r\nq\r' ]] || fail "the second Inbox was not saved"
grep -qF "$(printf 'Success\t%s\t%s\tthe output folder name Inbox was taken; saved as Inbox (2)' \
    "$root/Inbox (2)" "$work/q/Inbox")" <<<"$log" || fail "$log"
grep -qF "$(printf 'Fail\t%s\t%s\tcannot open %s: not a regular file' "$root" "$work/fifo" \
    "$work/fifo")" <<<"$log" || fail "$log"
grep -qF 'Success	'"$root"'/new\nline	'"$work"'/odd/new\nline	' <<<"$log" || fail "$log"
[[ $(wc -l <<<"$log") == 4 ]] || fail "a name broke a line: $log"
grep -qxF "Saved 3 of 4 mailboxes, 4 messages" "$work/err" || fail "totals: $(cat "$work/err")"
[[ $(cat "$root/new"$'\n'"line/0.eml") == $'From - n\r\nn\r' ]] || fail "the odd name was not saved"
fi

rm -rf "$work/dest"/*
status=0
"$cli" export --dest "$work/dest" --profile "$p" 2>"$work/err" | head -c 1 >/dev/null || true
root=$(echo "$work/dest"/Brivane_Thunderbird_Recovered_Emails_*)
[[ -f "$root/Local Folders/Inbox.sbd/Work/0.eml" ]] || fail "a closed output stopped the save"
[[ -z $(find "$root" -name '*.part') ]] || fail "a closed output left a part file"

status=0
"$cli" export --dest "$work/nowhere" --profile "$p" 2>"$work/err" || status=$?
[[ $status == 1 ]] && grep -qF "is not an existing folder" "$work/err" ||
    fail "a missing destination: $status $(cat "$work/err")"

# A destination that fills up during the save (many small files each take a page of a tiny
# tmpfs): the mailbox fails with the reason, and every file with a final name is whole.
if mkdir -p "$work/full" && mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
    trap 'umount "$work/full" 2>/dev/null || true; rm -rf "$work"' EXIT
    for i in $(seq 1 40); do printf 'From - %d\r\nSubject: %d\r\n\r\nbody\r\n' "$i" "$i"; done \
        >"$work/many"
    status=0
    log=$("$cli" export --dest "$work/full" --files "$work/many" 2>"$work/err") || status=$?
    [[ $status == 1 ]] || fail "a full destination gave exit $status"
    grep -qF "(the destination is full)" <<<"$log" || fail "no reason for a full disk: $log"
    root=$(echo "$work/full"/Brivane_Thunderbird_Recovered_Emails_*)
    whole=0
    for f in "$root"/many/*.eml; do
        [[ -e $f ]] || continue
        n=$(basename "$f" .eml)
        [[ $(cat "$f") == "$(printf 'From - %d\r\nSubject: %d\r\n\r\nbody\r' $((n + 1)) $((n + 1)))" ]] ||
            fail "$f has a final name but is not whole"
        whole=$((whole + 1))
    done
    grep -qxF "Saved 0 of 1 mailbox, $whole messages" "$work/err" || fail "$(cat "$work/err")"
    umount "$work/full"
else
    echo "no tmpfs mount here: the full-destination case was skipped"
fi

# --format mbox: one mbox file per mailbox where Thunderbird keeps its own, the "From " line
# inside a body escaped; the log names the file.
rm -rf "$work/dest"/*
printf 'From - a 1:00 2023\r\nx\r\nFrom here\r\n' >"$p/Mail/Local Folders/Inbox.sbd/Work"
log=$("$cli" export --dest "$work/dest" --profile "$p" --format mbox) || fail "mbox export failed"
root=$(echo "$work/dest"/Brivane_Thunderbird_Recovered_Emails_*)
[[ $(cat "$root/Local Folders/Inbox") == $'From - a 1:00 2023\r\nx\r\nFrom - b 1:00 2023\r\ny\r' ]] ||
    fail "Inbox as mbox: $(cat "$root/Local Folders/Inbox")"
[[ $(cat "$root/Local Folders/Inbox.sbd/Work") == $'From - a 1:00 2023\r\nx\r\n>From here\r' ]] ||
    fail "Work as mbox: $(cat "$root/Local Folders/Inbox.sbd/Work")"
grep -qxF "$(printf 'Success\t%s\tMail/Local Folders/Inbox\t' "$root/Local Folders/Inbox")" \
    <<<"$log" || fail "$log"

for args in "--format" "--format maildir"; do
    status=0
    # shellcheck disable=SC2086
    "$cli" export --dest "$work/dest" --profile "$p" $args 2>/dev/null || status=$?
    [[ $status == 2 ]] || fail "export $args gave exit $status"
done

status=0
"$cli" export --dest "$work/dest" 2>/dev/null || status=$?
[[ $status == 2 ]] || fail "a usage error gave exit $status"
echo "ok"
