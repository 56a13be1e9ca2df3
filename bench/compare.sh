#!/usr/bin/env bash
# Compares a commit with the working tree on the read-bound paths: split (spans), list, export
# (.eml files), scan (a disk image for DBX files) and carve (a disk image for mail), each against
# its yardstick, in interleaved rounds so that the drift of a shared machine hits both builds
# alike.
#
#   bench/compare.sh BASE_REF [MEGABYTES=1024] [IMAGE_MEGABYTES=2048] [ROUNDS=5]
#
# BASE_REF is exported with git archive (committed files only) and built beside the working
# tree, both as Release builds of the engine, the CLI and the yardsticks, under the work folder
# ($MAILVANE_BENCH_DIR, default /tmp/mailvane-compare; the builds, a generated mailbox and a
# generated image are kept there between runs). The export writes to /dev/shm when it has room.
#
# Yardsticks: split_ref (a one-pass memchr split in C), export_ref --durable (a one-pass C writer
# that flushes and names its files as the export must: new .part files, a file-system flush and
# the renames per batch of 256, the folder flushed; a writer that skips these is no measure of
# what a safe export costs), dd bs=1M for scan and carve; the list has none here and is shown
# against the base only. Each line gives the
# median over the rounds of the per-round ratios, by wall time and by CPU time (user + system,
# which a loaded machine disturbs less); the machine's load is printed with them.
#
# Set WORKS to a subset ("split scan") to time fewer; the default leaves carve out (it needs
# the disk module and a third image).
set -euo pipefail

if [[ $# -lt 1 ]]; then
    sed -n '2,20p' "$0" >&2
    exit 2
fi
base_ref=$1
megabytes=${2:-1024}
image_megabytes=${3:-2048}
rounds=${4:-5}
works=${WORKS:-split list export scan}

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
work=${MAILVANE_BENCH_DIR:-/tmp/mailvane-compare}
base_commit=$(git -C "$root" rev-parse --verify "$base_ref^{commit}")
mkdir -p "$work"

# Configures and builds one source tree (Release, no GUI, no tests) into a build folder.
build() {
    local src=$1 out=$2 targets=$3
    CCACHE_BASEDIR=$src CCACHE_NOHASHDIR=1 cmake -S "$src" -B "$out" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DMAILVANE_BUILD_GUI=OFF -DMAILVANE_TESTS=OFF \
        -DMAILVANE_BENCH=ON -DMAILVANE_WERROR=OFF \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
    # shellcheck disable=SC2086
    CCACHE_BASEDIR=$src CCACHE_NOHASHDIR=1 nice cmake --build "$out" -j2 --target $targets \
        >"$out.log" 2>&1 || { tail -20 "$out.log" >&2; exit 1; }
}

base_src=$work/src-${base_commit:0:12}
if [[ ! -d $base_src ]]; then
    mkdir -p "$base_src.tmp"
    git -C "$root" archive "$base_commit" | tar -x -C "$base_src.tmp"
    mv "$base_src.tmp" "$base_src"
fi
echo "== building $base_ref (${base_commit:0:12}) and the working tree" >&2
build "$base_src" "$work/build-${base_commit:0:12}" mailvane-cli
build "$root" "$work/build-head" \
    "mailvane-cli make_mailbox make_scan_image make_carve_image export_ref split_ref"
base_cli=$work/build-${base_commit:0:12}/cli/mailvane-cli
head_cli=$work/build-head/cli/mailvane-cli
tools=$work/build-head/bench

mailbox=$work/mailbox-${megabytes}M
image=$work/image-${image_megabytes}M
if [[ ! -f $mailbox && $works =~ split|list|export ]]; then
    "$tools/make_mailbox" "$mailbox.tmp" "$megabytes" 1 && mv "$mailbox.tmp" "$mailbox"
fi
if [[ ! -f $image && $works =~ scan ]]; then
    "$tools/make_scan_image" "$image.tmp" "$image_megabytes" 1000 1 >"$image.hits" &&
        mv "$image.tmp" "$image"
fi
carve_image=$work/carve-${image_megabytes}M
if [[ ! -f $carve_image && $works =~ carve ]]; then
    "$tools/make_carve_image" "$carve_image.tmp" "$image_megabytes" 3000 >"$carve_image.count" &&
        mv "$carve_image.tmp" "$carve_image"
fi

out_base=/dev/shm
if [[ "$(df -Pm "$out_base" 2>/dev/null | awk 'NR==2 {print $4}')" -lt $((megabytes * 2 + 256)) ]] 2>/dev/null; then
    out_base=$work
fi
out=$(mktemp -d "$out_base/mailvane-compare-out.XXXXXX")
trap 'rm -rf "$out"' EXIT

# The same answers first: a faster build that splits differently proves nothing. (One at a
# time: a mailbox is opened exclusively.)
for work_name in $works; do
    case $work_name in
        split)
            "$base_cli" spans "$mailbox" >"$out/base.spans"
            "$head_cli" spans "$mailbox" >"$out/head.spans"
            cmp -s "$out/base.spans" "$out/head.spans" ||
                echo "note: the spans differ between the builds" >&2 ;;
        scan)
            # The planted lengths may run past the image's end, where the scan cuts them.
            cmp -s <("$head_cli" scan "$image" 2>/dev/null | cut -d' ' -f1-2) \
                <(cut -d' ' -f1-2 "$image.hits") ||
                { echo "the scan's hits differ from the planted ones" >&2; exit 1; } ;;
        carve)
            [[ $("$head_cli" disk "$carve_image" 2>/dev/null | grep -c '"type":"carved"') == \
                $(cat "$carve_image.count") ]] ||
                { echo "the carved messages differ from the planted ones" >&2; exit 1; } ;;
    esac
done

python3 - "$rounds" "$out" "$works" "$base_cli" "$head_cli" "$tools" "$mailbox" "$image" \
    "$carve_image" <<'PY'
import os, shutil, statistics, subprocess, sys, time

rounds, out, works, base_cli, head_cli, tools, mailbox, image, carve_image = sys.argv[1:]
rounds = int(rounds)

def run(argv, clean):
    if clean:
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out, exist_ok=True)
    start = time.monotonic()
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"failed: {' '.join(argv)}")
    return wall, usage.ru_utime + usage.ru_stime

def commands(work):
    if work == "split":
        return [[tools + "/split_ref", mailbox]] + [[c, "spans", mailbox] for c in (base_cli, head_cli)], False
    if work == "list":
        return [None] + [[c, "list", mailbox] for c in (base_cli, head_cli)], False
    if work == "export":
        return ([[tools + "/export_ref", "--durable", mailbox, out + "/ref"]] +
                [[c, "export", "--dest", out, "--files", mailbox] for c in (base_cli, head_cli)], True)
    if work == "scan":
        return [["dd", "if=" + image, "of=/dev/null", "bs=1M", "status=none"]] + \
               [[c, "scan", image] for c in (base_cli, head_cli)], False
    if work == "carve":
        return [["dd", "if=" + carve_image, "of=/dev/null", "bs=1M", "status=none"]] + \
               [[c, "disk", carve_image] for c in (base_cli, head_cli)], False
    sys.exit("unknown work " + work)

yardsticks = {"split": "memchr split (C)", "list": "-", "export": "durable C writer",
              "scan": "dd bs=1M", "carve": "dd bs=1M"}
print(f"load before: {os.getloadavg()[0]:.2f}; {rounds} interleaved rounds")
print(f"{'work':7} {'yardstick':18} {'yard s':>7} {'base s':>7} {'head s':>7} "
      f"{'base/yard':>10} {'head/yard':>10} {'head/base':>10}   (wall | cpu)")
for work in works.split():
    argv, clean = commands(work)
    for a in argv:  # warm the cache and the binaries
        if a:
            run(a, clean)
    times = {k: [] for k in range(3)}
    for r in range(rounds):
        order = [k for k in range(3) if argv[k]]
        order = order[r % len(order):] + order[:r % len(order)]
        for k in order:
            times[k].append(run(argv[k], clean))
    def ratio(a, b, i):
        return statistics.median(x[i] / y[i] for x, y in zip(times[a], times[b]))
    def med(k, i):
        return statistics.median(t[i] for t in times[k]) if times[k] else float("nan")
    for i, kind in ((0, "wall"), (1, "cpu")):
        yard = argv[0] is not None
        print(f"{work:7} {yardsticks[work]:18} {med(0, i):7.3f} {med(1, i):7.3f} {med(2, i):7.3f} "
              f"{(f'{ratio(1, 0, i):9.2f}x' if yard else '        -'):>10} "
              f"{(f'{ratio(2, 0, i):9.2f}x' if yard else '        -'):>10} "
              f"{ratio(2, 1, i):9.2f}x   {kind}")
print(f"load after: {os.getloadavg()[0]:.2f}")
PY
