#!/usr/bin/env bash
# List fill benchmark: what `mailvane-cli list` does (split, then the light summary of every
# span: From, To, Subject, Date and the attachment flag) over a generated ~1 GB CR LF mailbox,
# against two references in the same run: a C program over GMime 3 (headers and part
# structure) and Python's email package (BytesHeaderParser).
#
#   bench/list.sh [MEGABYTES=1024] [RUNS=5]
#
# Installs libgmime-3.0-dev for the reference only (it is never a dependency of Mailvane).
# Set SKIP_PYTHON=1 to leave out the Python leg (about 10x slower than GMime).
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes="${1:-1024}"
runs="${2:-5}"
out=build/bench
mkdir -p "$out"

cmake --preset dev >/dev/null
cmake --build --preset dev --target mailvane-cli make_mailbox

mailbox="$out/mailbox-${megabytes}m.mbox"
if [ ! -f "$mailbox" ]; then
  build/dev/bench/make_mailbox "$mailbox" "$megabytes" 1
fi

if ! pkg-config --exists gmime-3.0; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends libgmime-3.0-dev
fi
# shellcheck disable=SC2046
gcc -O2 -o "$out/gmime_list" bench/gmime_list.c $(pkg-config --cflags --libs gmime-3.0)

bytes=$(stat -c %s "$mailbox")
messages=$(build/dev/cli/mailvane-cli spans "$mailbox" | wc -l)
cat "$mailbox" >/dev/null  # warm the page cache

# The three must agree on how many messages carry an attachment.
ours=$(build/dev/cli/mailvane-cli list "$mailbox" | grep -c '"attachments":true' || true)
"$out/gmime_list" "$mailbox" >/dev/null 2>"$out/gmime.err"
echo "messages: $messages; with attachments: mailvane $ours; $(cat "$out/gmime.err")"

hyperfine --warmup 1 --runs "$runs" --export-json "$out/list.json" \
  -n mailvane "build/dev/cli/mailvane-cli list $mailbox > /dev/null" \
  -n gmime "$out/gmime_list $mailbox > /dev/null 2>&1"
if [ "${SKIP_PYTHON:-0}" != 1 ]; then
  hyperfine --runs 1 --export-json "$out/list-python.json" \
    -n python "python3 bench/py_list.py $mailbox > /dev/null"
fi

python3 - "$bytes" "$messages" "$out"/list*.json <<'PY'
import json, sys
size, count = int(sys.argv[1]), int(sys.argv[2])
print(f"{'':10} {'mean s':>8} {'MB/s':>8} {'msgs/s':>9}")
for path in sys.argv[3:]:
    for r in json.load(open(path))["results"]:
        t = r["mean"]
        print(f"{r['command']:10} {t:8.3f} {size / t / 1e6:8.0f} {count / t:9.0f}")
PY
