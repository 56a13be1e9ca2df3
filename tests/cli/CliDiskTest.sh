#!/usr/bin/env bash
# mailvane-cli disk on images made here, each holding a small Thunderbird profile that is then
# deleted: FAT (mtools), ext4 (mkfs.ext4 -d, then debugfs removes the files and clears their
# inodes as the kernel clears the block map), NTFS (mkntfs, filled and emptied through ntfs-3g
# where FUSE works), an MBR-partitioned image, a split raw image and a multi-segment E01
# (ewfacquire). Every message must come back (by name, or carved where ext4 forgot where the
# files were), deleted mailboxes named by path, every image's SHA-256 unchanged; a destination
# on a file system mounted from the scanned image is refused. A missing tool skips its image
# with the reason.
#   CliDiskTest.sh MAILVANE_CLI PROFILE_DIR
set -euo pipefail
cli=$1
profile=$2
work=$(mktemp -d)
cleanup() {
    mountpoint -q "$work/mnt" 2>/dev/null && umount "$work/mnt"
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "skip: $*"; }
have() { command -v "$1" >/dev/null 2>&1; }
export PATH=$PATH:/usr/sbin:/sbin
ran=0
mailboxes=("Profiles/k3x9.default/Mail/Local Folders/Inbox" "Profiles/k3x9.default/Mail/Local Folders/Sent")

# The fixture's messages, one file each, named by their SHA-256.
mkdir -p "$work/messages"
for box in "${mailboxes[@]}"; do
    awk -v dir="$work/messages" -v box="$(basename "$box")" '
        /^From - / { n++ } { f = dir "/" box "." n; printf "%s\n", $0 > f }' "$profile/$box"
done
expected_count=$(ls "$work/messages" | wc -l)
for m in "$work/messages"/*; do sha256sum <"$m" | cut -d' ' -f1; done | sort >"$work/expected"

# Runs disk and disk --export on an image; checks the image is unchanged and every message came
# back: by name (the saved mailboxes hold the fixture's bytes) or carved (one .eml per message).
check_image() {
    local name=$1 image=$2 how=$3
    local before after out dest root
    before=$(sha256sum "$image" | cut -d' ' -f1)
    out=$work/$name.jsonl
    "$cli" disk "$image" >"$out" || fail "$name: disk exited $?"
    dest=$work/dest-$name
    mkdir -p "$dest"
    # Exit 1 when anything was not saved whole: on ext4 the files named but lost.
    local code=0
    "$cli" disk "$image" --export "$dest" >"$work/$name.log" 2>/dev/null || code=$?
    [[ $code == 0 || ($code == 1 && $how == carved) ]] || fail "$name: disk --export exited $code"
    after=$(sha256sum "$image" | cut -d' ' -f1)
    [[ $before == "$after" ]] || fail "$name: the image changed"
    root=$(echo "$dest"/Brivane_Thunderbird_Recovered_Emails_*)
    [[ -d $root ]] || fail "$name: no output root"
    if [[ $how == byname ]]; then
        for box in "${mailboxes[@]}"; do
            grep -qF "\"path\":\"/$box\",\"size\":$(stat -c %s "$profile/$box"),\"deleted\":true" \
                "$out" || fail "$name: $box not named as deleted: $(grep file "$out")"
            local saved
            saved=$(find "$root/Files" -path "*/$box" -type f | head -1)
            cmp -s "$saved" "$profile/$box" || fail "$name: $box saved differs"
        done
    else
        [[ $(grep -c '"type":"carved"' "$out") == "$expected_count" ]] ||
            fail "$name: carved $(grep -c '"type":"carved"' "$out") of $expected_count"
        for m in "$root/Carved"/*.eml; do sha256sum <"$m" | cut -d' ' -f1; done | sort >"$work/got"
        cmp -s "$work/expected" "$work/got" || fail "$name: the carved messages differ"
    fi
    ! grep '^Fail' "$work/$name.log" | grep -v 'content is lost' ||
        fail "$name: $(grep '^Fail' "$work/$name.log")"
    echo "ok: $name ($how)"
    ran=$((ran + 1))
}

# FAT: written and deleted with mtools, no mount.
if have mkfs.fat && have mcopy && have mdeltree; then
    truncate -s 8M "$work/fat.img"
    mkfs.fat -F 12 "$work/fat.img" >/dev/null
    mcopy -s -i "$work/fat.img" "$profile/Profiles" "$profile/profiles.ini" ::/
    mdeltree -i "$work/fat.img" ::/Profiles
    mdel -i "$work/fat.img" ::/profiles.ini
    check_image fat "$work/fat.img" byname
    # The same image split in two raw segments, read from its first.
    split -b 4M -d -a 3 --numeric-suffixes=1 "$work/fat.img" "$work/split.img."
    check_image split "$work/split.img.001" byname
    # An MBR-partitioned disk holding it as its first partition.
    if have sfdisk; then
        truncate -s 12M "$work/mbr.img"
        printf 'label: dos\nstart=2048, size=16384, type=c\n' | sfdisk -q "$work/mbr.img"
        dd if="$work/fat.img" of="$work/mbr.img" bs=512 seek=2048 conv=notrunc status=none
        check_image mbr "$work/mbr.img" byname
        grep -q '"type":"filesystem","name":"Partition 1","fs":"fat12","offset":1048576' \
            "$work/mbr.jsonl" || fail "mbr: partition not read"
        if have ewfacquire; then
            mkdir -p "$work/e01"
            ewfacquire -u -q -t "$work/e01/disk" -c none -S 4MiB "$work/mbr.img" >/dev/null 2>&1 ||
                fail "ewfacquire failed"
            check_image e01 "$work/e01/disk.E01" byname
        else
            skip "E01: ewfacquire (ewf-tools) is missing"
        fi
    else
        skip "MBR and E01: sfdisk (fdisk) is missing"
    fi
else
    skip "FAT, split, MBR and E01: mkfs.fat or mtools is missing"
fi

# ext4: deleted with debugfs; clearing each inode leaves only carving.
if have mkfs.ext4 && have debugfs; then
    truncate -s 16M "$work/ext.img"
    mkfs.ext4 -q -d "$profile" "$work/ext.img"
    commands=$work/debugfs.cmds
    : >"$commands"
    while IFS= read -r file; do
        inode=$(debugfs -R "stat \"$file\"" "$work/ext.img" 2>/dev/null | awk '/^Inode:/ {print $2; exit}')
        printf 'rm "%s"\nclri <%s>\n' "$file" "$inode" >>"$commands"
    done < <(cd "$profile" && find . -type f | sed 's|^\.||')
    (cd "$profile" && find . -mindepth 1 -type d | sed 's|^\.||' | sort -r) |
        sed 's/.*/rmdir "&"/' >>"$commands"
    debugfs -w -f "$commands" "$work/ext.img" >/dev/null 2>&1
    check_image ext4 "$work/ext.img" carved
else
    skip "ext4: mkfs.ext4 or debugfs is missing"
fi

# NTFS: filled and emptied through ntfs-3g, which needs FUSE (root, /dev/fuse).
if have mkntfs && have ntfs-3g; then
    truncate -s 16M "$work/ntfs.img"
    mkntfs -q -F -Q "$work/ntfs.img" >/dev/null 2>&1
    mkdir -p "$work/mnt"
    if ntfs-3g "$work/ntfs.img" "$work/mnt" >/dev/null 2>&1; then
        cp -r "$profile/." "$work/mnt/"
        sync
        rm -rf "$work/mnt/Profiles" "$work/mnt/profiles.ini"
        umount "$work/mnt"
        check_image ntfs "$work/ntfs.img" byname
    else
        skip "NTFS: ntfs-3g cannot mount here (no FUSE); mkntfs alone writes no files"
    fi
else
    skip "NTFS: mkntfs or ntfs-3g is missing"
fi

# A destination on a file system mounted from the scanned image is refused, and nothing is
# written there.
if [[ -f $work/ext.img ]] && mkdir -p "$work/mnt" &&
    mount -o loop "$work/ext.img" "$work/mnt" >/dev/null 2>&1; then
    if "$cli" disk "$work/ext.img" --export "$work/mnt" >/dev/null 2>"$work/refused"; then
        fail "an export into the scanned image was not refused"
    fi
    grep -q "lies on" "$work/refused" || fail "refusal reason: $(cat "$work/refused")"
    ! ls "$work/mnt" | grep -q Brivane || fail "something was written into the scanned image"
    umount "$work/mnt"
    echo "ok: a destination inside the scanned image is refused"
else
    skip "same-device refusal: cannot loop-mount here (needs root and a loop device)"
fi

[[ $ran -gt 0 ]] || { echo "no image could be made here"; exit 77; }
echo "$ran images checked"
