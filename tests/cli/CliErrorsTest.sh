#!/usr/bin/env bash
# mailvane-cli on bad input: every failure exits 1 with one "mailvane-cli: ..." line that names
# the cause, usage errors exit 2, and the read-only commands write nothing.
#   CliErrorsTest.sh MAILVANE_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
windows=$([[ ${MAILVANE_CLI_TARGET:-} == windows ]] && echo 1 || true)

# expect STATUS TEXT ARGS...: the exit status and a single error line that contains TEXT.
# With lock=FILE set, the command runs while another process holds FILE locked.
expect() {
    local want=$1 text=$2 status=0
    shift 2
    if [[ -n ${lock:-} ]]; then
        flock "$lock" "$cli" "$@" >"$work/out" 2>"$work/err" || status=$?
    else
        "$cli" "$@" >"$work/out" 2>"$work/err" || status=$?
    fi
    [[ $status == "$want" ]] || fail "$* exited $status, not $want: $(cat "$work/err")"
    [[ $(head -n 1 "$work/err") == "mailvane-cli: "*"$text"* ]] ||
        fail "$* said: $(cat "$work/err")"
}

cd "$work"
mkdir folder
: >empty
printf 'From - a\r\nSubject: s\r\n\r\nx\r\n' >box
head -c 4096 /dev/zero >img

expect 1 "missing: No such file or directory" spans missing
expect 1 "folder: Is a directory" list folder
if [[ -n $windows ]]; then
    echo "skipped on Windows: a flock is no share mode (the engine tests hold a file as a writer)"
else
    lock=box expect 1 "in use" show box 1
fi
expect 1 "holds 0 messages" show empty 1
expect 1 "holds 1 message" show box 2
expect 2 "number" show box 0
expect 1 "missing: No such file or directory" tree missing
expect 1 "box: Not a directory" tree box
expect 1 "missing: No such file or directory" export --dest folder --profile missing
expect 2 "larger than img (4096 bytes)" scan img --size 8192
expect 1 "empty is empty" scan empty
expect 2 "less than one sector (512 bytes)" scan img --size 511

# A FIFO named profiles.ini is no settings file: profiles lists nothing and never waits on it.
if [[ -n $windows ]]; then
    echo "skipped on Windows: there are no FIFOs in its file systems"
else
    mkdir -p users/ann/.thunderbird
    mkfifo users/ann/.thunderbird/profiles.ini
    timeout 20 "$cli" profiles --users-root users >"$work/out" || fail "profiles on a FIFO failed"
    [[ ! -s "$work/out" ]] || fail "profiles read a FIFO: $(cat "$work/out")"
    rm -r users
fi
[[ $(ls folder) == "" ]] || fail "a failed command wrote into the destination"

# A mailbox of blank lines holds no message: its save fails and says so.
printf ' \r\n\n' >blanks
mkdir -p saved
"$cli" export --dest saved --files blanks >"$work/out" 2>/dev/null && fail "export of a mailbox without messages succeeded"
grep -q $'^Fail\t.*\tno messages found$' "$work/out" || fail "no reason for a mailbox without messages: $(cat "$work/out")"
rm -r saved blanks

before=$(ls -A)
"$cli" spans box >/dev/null
"$cli" list box >/dev/null
"$cli" show box 1 >/dev/null
"$cli" tree folder >/dev/null
"$cli" scan img >/dev/null
[[ $(ls -A) == "$before" ]] || fail "a read-only command wrote a file"

# Memory does not follow message size: a 1 GiB message (sparse) lists and shows under a 300 MB
# address-space limit; under a limit too small to read it, show says so and never aborts.
# Sanitizer and emulated builds need more address space than any limit; they skip this.
if (ulimit -v 300000 && "$cli" --help >/dev/null 2>&1); then
printf 'From - a\r\nSubject: big\r\nContent-Type: text/plain\r\n\r\nx' >"$work/huge"
truncate -s 1G "$work/huge"
# Its zero bytes are damage, so list exits 1, and lists it.
status=0
(ulimit -v 300000 && "$cli" list "$work/huge" >"$work/out" 2>/dev/null) || status=$?
[[ $status == 1 ]] && grep -q '"subject":"big"' "$work/out" ||
    fail "list of a 1 GiB message under a 300 MB limit"
(ulimit -v 300000 && "$cli" show "$work/huge" 1 >/dev/null) ||
    fail "show of a 1 GiB message under a 300 MB limit"
for limit in 8000 12000 16000 24000 32000; do
    # Below the room the program and its shared libraries take, the loader fails before main.
    (ulimit -v $limit && "$cli" --help >/dev/null 2>&1) || continue
    status=0
    (ulimit -v $limit && "$cli" show "$work/huge" 1 >/dev/null 2>"$work/err") || status=$?
    [[ $status == 0 || ( $status == 1 && $(cat "$work/err") == *"not enough memory"* ) ]] ||
        fail "show under ulimit -v $limit exited $status: $(cat "$work/err")"
done
fi
echo "ok"
