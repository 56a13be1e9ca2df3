#!/usr/bin/env bash
# Peak memory of `list` and `show` on a mailbox that is one 3 GiB message (a multipart message
# with a short text part and a 3 GiB base64 attachment, written quickly as a sparse-free file of
# repeated lines). Targets: list <= 256 MB, show <= 512 MB (maximum resident set size).
#
#   bench/memory.sh [GIB=3]
set -euo pipefail
cd "$(dirname "$0")/.."
gib="${1:-3}"
out=build/bench
mkdir -p "$out"
cmake --preset dev >/dev/null
cmake --build --preset dev --target mailvane-cli
box="$out/one-message-${gib}g.mbox"
if [ ! -f "$box" ]; then
  python3 - "$box" "$gib" <<'PY'
import sys
path, gib = sys.argv[1], int(sys.argv[2])
head = (b"From - Mon Jan 01 00:00:00 2024\r\nFrom: a@example.org\r\nTo: b@example.org\r\n"
        b"Subject: big\r\nDate: Mon, 1 Jan 2024 00:00:00 +0000\r\nMIME-Version: 1.0\r\n"
        b"Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
        b"Content-Type: text/plain\r\n\r\nhello\r\n--b\r\n"
        b"Content-Type: application/octet-stream; name=\"big.bin\"\r\n"
        b"Content-Transfer-Encoding: base64\r\n\r\n")
line = b"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\r\n"
block = line * (1 << 14)
with open(path, "wb") as f:
    f.write(head)
    for _ in range((gib << 30) // len(block)):
        f.write(block)
    f.write(b"--b--\r\n")
PY
fi
cli=build/dev/cli/mailvane-cli
for cmd in list show; do
  args=("$box")
  [ "$cmd" = show ] && args+=(1)
  /usr/bin/time -v "$cli" "$cmd" "${args[@]}" >"$out/memory-$cmd.out" 2>"$out/memory-$cmd.time"
  peak=$(awk -F': ' '/Maximum resident/ {print $2}' "$out/memory-$cmd.time")
  secs=$(awk -F': ' '/Elapsed/ {print $2}' "$out/memory-$cmd.time")
  echo "$cmd: peak $((peak / 1024)) MB, elapsed $secs"
done
