#!/usr/bin/env bash
# mailvane-cli tree and export on a small profile: the printed tree, the output layout, the log
# lines and the exit codes (0 all saved, 1 some failed, 2 usage).
#   CliTreeExportTest.sh MAILVANE_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

p=$work/p
mkdir -p "$p/Mail/Local Folders/Inbox.sbd" "$p/ImapMail/srv" "$p/cache" "$work/dest"
printf '\r\nFrom - a\r\nx\r\nFrom - b\r\ny\r\n' >"$p/Mail/Local Folders/Inbox"
printf 'From - c\r\nz\r\n' >"$p/Mail/Local Folders/Inbox.sbd/Work"
: >"$p/Mail/Local Folders/Inbox.msf"
: >"$p/ImapMail/srv/INBOX.msf"
: >"$p/cache/data.bin"

# Sibling order is the file system's, so compare sorted lines.
tree=$("$cli" tree "$p" | sort)
expected=$(printf '%s\n' 'Root' '  ImapMail' '    srv' '  Mail' '    Local Folders' \
    '      Inbox.sbd' '        Work' '      Inbox' | sort)
[[ $tree == "$expected" ]] || fail "tree printed: $tree"

log=$("$cli" export --dest "$work/dest" --profile "$p") || fail "export of a profile failed"
root=$(echo "$work/dest"/Brivane_Thunderbird_Recovered_Emails_*)
[[ $(wc -l <<<"$log") == 2 ]] || fail "expected two log lines: $log"
grep -qxF "$(printf 'Success\t%s\tMail/Local Folders/Inbox' "$root")" <<<"$log" || fail "$log"
grep -qxF "$(printf 'Success\t%s\tMail/Local Folders/Inbox.sbd/Work' "$root")" <<<"$log" ||
    fail "$log"
[[ $(cat "$root/Local Folders/Inbox/0.eml") == $'From - a\r\nx\r' ]] || fail "0.eml differs"
[[ $(cat "$root/Local Folders/Inbox/1.eml") == $'From - b\r\ny\r' ]] || fail "1.eml differs"
[[ -f "$root/Local Folders/Inbox.sbd/Work/0.eml" ]] || fail "Work was not exported"

rm -rf "$work/dest"/*
log=$("$cli" export --dest "$work/dest" --profile "$p" --mailbox "Mail/Local Folders/Inbox.sbd/Work")
[[ $log == Success*Work ]] || fail "--mailbox exported: $log"

rm -rf "$work/dest"/*
status=0
log=$("$cli" export --dest "$work/dest" --files "$p/Mail/Local Folders/Inbox" "$work/missing" \
    2>/dev/null) || status=$?
[[ $status == 1 ]] || fail "a missing file gave exit $status"
[[ $(grep -c '^Success' <<<"$log") == 1 && $(grep -c '^Fail' <<<"$log") == 1 ]] || fail "$log"

status=0
"$cli" export --dest "$work/dest" 2>/dev/null || status=$?
[[ $status == 2 ]] || fail "a usage error gave exit $status"
echo "ok"
