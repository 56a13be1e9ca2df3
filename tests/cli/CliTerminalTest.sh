#!/usr/bin/env bash
# mailvane-cli on a terminal: the progress bar on standard error is erased before output or an
# error message reaches the same terminal, so no printed line starts with the bar.
#   CliTerminalTest.sh MAILVANE_CLI
set -euo pipefail
cli=$1
command -v script >/dev/null || { echo "script(1) is missing: skipped"; exit 0; }
if [[ ${MAILVANE_CLI_TARGET:-} == windows ]]; then
    # wine puts its own console between the program and a pseudo-terminal and redraws every
    # cell with control sequences of its own, which the reading below cannot follow.
    echo "skipped on Windows: wine's console redraws the terminal in sequences of its own"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for i in 1 2 3 4 5; do printf 'From - %d\r\nSubject: s%d\r\n\r\nbody\r\n' "$i" "$i"; done >"$work/box"

# The text a terminal shows: each line as left after its last carriage return and erase.
shown() { script -qec "$*" /dev/null | sed -e 's/.*\r\x1b\[K//' -e 's/\r$//' -e 's/.*\r//'; }

[[ $(shown "$cli" spans "$work/box" | head -n 1) == "0 31" ]] || fail "spans: $(shown "$cli" spans "$work/box")"
[[ $(shown "$cli" list "$work/box" | head -n 1) == '{"n":1,'* ]] || fail "list: $(shown "$cli" list "$work/box")"
[[ $(shown "$cli" show "$work/box" 1) == '{"n":1,'* ]] || fail "show: $(shown "$cli" show "$work/box" 1)"
[[ $(shown "$cli" show "$work/box" 9) == 'mailvane-cli: message 9'* ]] ||
    fail "show 9: $(shown "$cli" show "$work/box" 9)"
echo "ok"
