#!/usr/bin/env bash
# mailvane-cli on what a broken store still holds: the tree marks leftovers and refuses non-mail,
# export saves leftovers beside their folder and exits 1 when something was refused or damaged,
# and profiles --root finds listed, snap, flatpak and orphan profiles below a mounted disk.
#   CliStoreLeftoversTest.sh MAILVANE_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
windows=$([[ ${MAILVANE_CLI_TARGET:-} == windows ]] && echo 1 || true)

mail() { printf 'From - Mon Jan 01 00:00:00 2024\nMessage-ID: <%s@x>\nSubject: %s\n\nbody\n' "$1" "$1"; }
p=$work/p
local="$p/Mail/Local Folders"
mkdir -p "$local/.compact-temp" "$local/Drafts/cur" "$local/Drafts/tmp" "$work/dest"
mail a >"$local/Inbox"
mail b >"$local/example.com"
{ mail c; mail d; } >"$local/.compact-temp/Inbox.original"
mail e >"$local/Inbox.sync-conflict-20240101-120000-ABCDEF"
mail f >"$local/Drafts/cur/1"
printf 'Subject: unfinished\n\nhal' >"$local/Drafts/tmp/2"
printf '\377\330\377\340\000\020JFIF\000' >"$local/Photo"
: >"$local/Inbox.msf"

tree=$("$cli" tree "$p" | sort)
expected=$(printf '%s\n' 'Root' '  Mail' '    Local Folders' \
    '      .compact-temp  [left by an interrupted compaction]' \
    '        Inbox.original  [left by an interrupted compaction]' \
    '      Drafts  [tmp/ holds possibly incomplete messages]' \
    '      Inbox' '      Inbox.sync-conflict-20240101-120000-ABCDEF  [sync conflict copy]' \
    '      Photo  [not a mailbox: the file looks like a JPEG image]' '      example.com' | sort)
[[ $tree == "$expected" ]] || fail "tree printed: $tree"

code=0
log=$("$cli" export --dest "$work/dest" --profile "$p" 2>"$work/err") || code=$?
[[ $code == 1 ]] || fail "export with a refused file exited $code"
root=$(echo "$work/dest"/Brivane_Thunderbird_Recovered_Emails_*)
grep -q "^Fail	.*	Mail/Local Folders/Photo	not a mailbox: the file looks like a JPEG image$" \
    <<<"$log" || fail "no refusal row: $log"
[[ ! -e "$root/Local Folders/Photo" ]] || fail "the photo was written"
grep -q "^Success	.*	Mail/Local Folders/Drafts	warning: 1 of 2 messages possibly incomplete" \
    <<<"$log" || fail "no warning for tmp/: $log"
[[ -f "$root/Local Folders/Inbox.original (from .compact-temp)/1.eml" ]] ||
    fail "the compaction leftover was not saved beside its folder: $(ls "$root/Local Folders")"
grep -q "Saved 5 of 6 mailboxes, 7 messages; 1 mailbox with warnings" "$work/err" ||
    fail "totals: $(cat "$work/err")"

# A whole store exits 0.
rm "$local/Photo" "$local/Drafts/tmp/2"
"$cli" export --dest "$work/dest" --profile "$p" >/dev/null 2>&1 || fail "a whole store exited $?"

# A profile whose path leads into /proc is not walked, and says so.
if [[ -z $windows ]]; then
    code=0
    "$cli" export --dest "$work/dest" --profile /proc/self >/dev/null 2>"$work/err" || code=$?
    [[ $code == 1 ]] && grep -q "a system folder (/proc, /sys or /dev), not mail" "$work/err" ||
        fail "export of /proc/self: exit $code, $(cat "$work/err")"
fi

# The exit codes are documented.
"$cli" --help | grep -q "refused (not mail) or damaged" || fail "help says nothing of exit codes"

# profiles --root: a listed profile, an orphan, a snap and a flatpak profile.
d=$work/disk
win="$d/Users/ann/AppData/Roaming/Thunderbird"
mkdir -p "$win/Profiles/ab12.default/Mail/Local Folders" "$win/Profiles/old9.default/Mail/Local Folders"
printf '[Profile0]\nName=main\nIsRelative=1\nPath=Profiles/ab12.default\nDefault=1\n' >"$win/profiles.ini"
: >"$win/Profiles/ab12.default/prefs.js"
: >"$win/Profiles/old9.default/prefs.js"
snap="$d/home/bob/snap/thunderbird/common/.thunderbird"
flat="$d/home/cy/.var/app/org.mozilla.Thunderbird/.thunderbird"
mkdir -p "$snap/s1.default/ImapMail/srv" "$flat/f1.default/Mail/Local Folders"
printf '[Profile0]\nName=snappy\nPath=s1.default\n' >"$snap/profiles.ini"
printf '[Profile0]\nName=flat\nPath=f1.default\n' >"$flat/profiles.ini"
: >"$snap/s1.default/ImapMail/srv/INBOX.msf"
: >"$flat/f1.default/prefs.js"
out=$("$cli" profiles --root "$d") || fail "profiles --root exited $?"
[[ -z $windows ]] || out=$(sed 's#Z:##g' <<<"$out")
expected=$(printf 'ann\tmain\t%s\t\nbob\tsnappy\t%s\t\ncy\tflat\t%s\t\nann\told9.default\t%s\tprofile not listed in profiles.ini' \
    "$win/Profiles/ab12.default" "$snap/s1.default" "$flat/f1.default" "$win/Profiles/old9.default")
[[ $out == "$expected" ]] || fail "profiles --root printed: $out"
code=0
"$cli" profiles --root "$work/nowhere" >/dev/null 2>&1 || code=$?
[[ $code == 1 ]] || fail "profiles --root of a missing folder exited $code"
echo ok
