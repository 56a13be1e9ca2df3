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

# Error texts with standard error redirected (no terminal): a held mailbox says "in use", never
# the terminal check's "Inappropriate ioctl for device".
mkdir -p "$work/r/Mail/Local Folders" "$work/r-dest"
printf 'From - a\r\nSubject: s\r\n\r\nx\r\n' >"$work/r/Mail/Local Folders/Inbox"
status=0
flock "$work/r/Mail/Local Folders/Inbox" "$cli" export --dest "$work/r-dest" --profile "$work/r" \
    >"$work/log" 2>"$work/err" || status=$?
[[ $status == 1 ]] || fail "the save of a held mailbox exited $status"
grep -qx $'Fail\t[^\t]*\tMail/Local Folders/Inbox\tcannot open [^\t]*/Inbox: the file is in use by another process' \
    "$work/log" || fail "held mailbox logged: $(cat "$work/log")"
! grep -q "ioctl" "$work/log" "$work/err" || fail "a stale errno reached the texts"
# Its only mailbox refused, the save leaves no empty root behind.
[[ -z $(ls -A "$work/r-dest") ]] || fail "an empty root was left: $(ls -A "$work/r-dest")"

# A FIFO (and a /proc file that says it is empty) is no mailbox: refused with its reason, never
# an empty mailbox with exit 0; nothing is left in the destination.
mkfifo "$work/fifo"
for command in spans list; do
    status=0
    "$cli" "$command" "$work/fifo" >/dev/null 2>"$work/err" || status=$?
    [[ $status == 1 && $(cat "$work/err") == *"fifo: not a regular file"* ]] ||
        fail "$command of a FIFO exited $status: $(cat "$work/err")"
done
status=0
"$cli" list /proc/self/status >/dev/null 2>"$work/err" || status=$?
[[ $status == 1 && $(cat "$work/err") == *"not a regular file"* ]] ||
    fail "list of a /proc file exited $status: $(cat "$work/err")"
mkdir "$work/fifo-dest"
status=0
"$cli" export --dest "$work/fifo-dest" --files "$work/fifo" >"$work/log" 2>/dev/null || status=$?
[[ $status == 1 ]] && grep -q $'^Fail\t.*: not a regular file$' "$work/log" ||
    fail "export of a FIFO exited $status: $(cat "$work/log")"
[[ -z $(ls -A "$work/fifo-dest") ]] || fail "the FIFO's save left $(ls -A "$work/fifo-dest")"

# A name with a newline and an escape sequence cannot forge a line on standard error nor reach
# the terminal: control characters are escaped there as on standard output.
evil=$work/$'x\nmailvane-cli: forged\e[2J'
status=0
"$cli" list "$evil" >/dev/null 2>"$work/err" || status=$?
[[ $status == 1 && $(grep -c '' "$work/err") == 1 ]] || fail "stderr: $(cat -A "$work/err")"
grep -qF 'x\nmailvane-cli: forged\x1b[2J: No such file or directory' "$work/err" ||
    fail "the name was not escaped: $(cat -A "$work/err")"

# Names at the 255-byte limit: a second mailbox of such a name is saved as a shortened
# "NAME (2)", an mbox file keeps room for ".part", and the log says so.
long=$(printf 'L%.0s' $(seq 1 255))
mkdir -p "$work/n1" "$work/n2" "$work/n-dest" "$work/n-mbox"
printf 'From - a\r\nSubject: one\r\n\r\nx\r\n' >"$work/n1/$long"
printf 'From - a\r\nSubject: two\r\n\r\ny\r\n' >"$work/n2/$long"
"$cli" export --dest "$work/n-dest" --files "$work/n1/$long" "$work/n2/$long" >"$work/log" \
    2>/dev/null || fail "the save of two 255-byte names failed: $(cat "$work/log")"
short="${long:0:251} (2)"
cmp -s "$work/n-dest"/Brivane_*/"$short/0.eml" "$work/n2/$long" ||
    fail "no shortened NAME (2): $(ls "$work/n-dest"/Brivane_*)"
grep -q "was shortened to fit the limit of 255 bytes and was taken; saved as $short" "$work/log" ||
    fail "the log did not say the name was shortened: $(cat "$work/log")"
"$cli" export --format mbox --dest "$work/n-mbox" --files "$work/n1/$long" >"$work/log" \
    2>/dev/null || fail "the mbox save of a 255-byte name failed: $(cat "$work/log")"
cmp -s "$work/n-mbox"/Brivane_*/"${long:0:250}" "$work/n1/$long" ||
    fail "the mbox file was not saved under a shortened name: $(ls "$work/n-mbox"/Brivane_*)"

# A destination other users may change (writable by all, no sticky bit, not ours) is refused
# before anything is made; with the sticky bit it is used, and the root is ours alone.
if id nobody >/dev/null 2>&1 && [[ $(id -u) == 0 ]]; then
    mkdir "$work/shared" "$work/sticky"
    chown nobody "$work/shared" "$work/sticky"
    chmod 0777 "$work/shared"
    chmod 1777 "$work/sticky"
    status=0
    "$cli" export --dest "$work/shared" --files "$work/n1/$long" >/dev/null 2>"$work/err" ||
        status=$?
    [[ $status == 1 && $(cat "$work/err") == *"can be changed by other users"* ]] ||
        fail "a shared destination was used ($status): $(cat "$work/err")"
    [[ -z $(ls -A "$work/shared") ]] || fail "something was made in the shared destination"
    "$cli" export --dest "$work/sticky" --files "$work/n1/$long" >/dev/null 2>&1 ||
        fail "a sticky shared destination was refused"
    [[ $(stat -c %a "$work/sticky"/Brivane_*) == 700 ]] || fail "the root is not 0700"
else
    echo "SKIP: a destination owned by another user needs root and the user nobody"
fi

# show stops at the text limit: a body of 8 MiB of blank lines prints about the 2 MiB kept, not
# a line end for every line left out.
{ printf 'From - a\r\nSubject: blank\r\n\r\n'; head -c $((4 << 20)) /dev/zero | sed 's/\x0/\r\n/g'; } \
    >"$work/blank"
"$cli" show "$work/blank" 1 >"$work/shown" 2>"$work/err" || fail "show failed: $(cat "$work/err")"
size=$(stat -c %s "$work/shown")
((size < 8 << 20)) || fail "show printed $size bytes for a body past the limit"

# Files wait open for their names in batches: a process allowed few open files still saves every
# message, in smaller batches.
for ((i = 0; i < 300; i++)); do printf 'From - Thu Jan  5 10:00:00 2023\r\nSubject: %d\r\n\r\nbody %d\r\n' "$i" "$i"; done \
    >"$work/few-files"
mkdir "$work/few"
(ulimit -n 32 && "$cli" export --dest "$work/few" --files "$work/few-files" >"$work/log" 2>"$work/err") ||
    fail "export with 32 open files allowed failed: $(cat "$work/log" "$work/err")"
saved=("$work/few"/*/few-files)
[[ $(ls "$saved" | wc -l) == 300 ]] &&
    for ((i = 0; i < 300; i++)); do cat "$saved/$i.eml"; done | cmp -s - "$work/few-files" ||
    fail "export with 32 open files allowed did not save the 300 messages whole"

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
    # As an mbox save, which splits before it writes; an .eml save writes as it splits, so it
    # would first save the million messages that fit.
    (ulimit -v $limit && "$cli" export --format mbox --dest "$work/dest" --files "$work/many" \
        >"$work/log" 2>/dev/null) || status=$?
    [[ $status == 1 ]] || fail "export out of memory exited $status"
    grep -q $'^Fail\t.*\tnot enough memory to split the mailbox$' "$work/log" ||
        fail "export out of memory logged: $(cat "$work/log")"
else
    echo "SKIP: this build cannot run under a $limit KiB address-space limit"
fi
echo "ok"
