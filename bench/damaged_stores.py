#!/usr/bin/env python3
"""Recovery rate on damaged and odd Thunderbird stores.

Builds a set of small stores, one per case (dotted folder names, leftovers of compaction and
sync, one-file-per-message folders with tmp/ and new/, linked folders, files that are not mail,
crash damage inside mailboxes, orphan profiles), saves each with `mailvane-cli export`, and
counts the unique Message-IDs recovered against those the case holds. As a yardstick, Python's
`mailbox` module reads every regular file of the same store naively (each file as an mbox, each
file of cur/, new/ and tmp/ as one message).

    bench/damaged_stores.py MAILVANE_CLI [WORK_DIR]

Prints one line per case (held, ours, Python's) and the totals; exits 1 when the rate is below
99 % or some case recovers fewer than Python's reading.
"""

import email
import mailbox
import os
import re
import shutil
import subprocess
import sys
import tempfile

SEP = "From - Mon Jan 01 00:00:00 2024"
_counter = [0]


def message(tag, body_lines=3, nl="\n", extra_headers=""):
    """One message with a fresh Message-ID; returns (id, bytes)."""
    _counter[0] += 1
    mid = f"<{tag}.{_counter[0]}@damaged.example>"
    body = nl.join(f"line {i} of {tag}" for i in range(body_lines))
    text = (f"X-Mozilla-Status: 0001{nl}From: a@example.org{nl}To: b@example.org{nl}"
            f"Subject: {tag} {_counter[0]}{nl}Message-ID: {mid}{nl}{extra_headers}"
            f"Date: Mon, 1 Jan 2024 00:00:00 +0000{nl}{nl}{body}{nl}")
    return mid, text.encode()


def mbox(tag, count, nl="\n", sep=SEP):
    ids, out = [], b""
    for _ in range(count):
        mid, text = message(tag, nl=nl)
        ids.append(mid)
        out += (sep + nl).encode() + text + nl.encode()
    return ids, out


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class Case:
    def __init__(self, name, root):
        self.name = name
        self.root = root
        self.profile = os.path.join(root, "profile")
        self.local = os.path.join(self.profile, "Mail", "Local Folders")
        self.held = set()

    def mailbox(self, rel, count=5, tag=None, nl="\n", sep=SEP, counted=True):
        ids, data = mbox(tag or os.path.basename(rel), count, nl, sep)
        write(os.path.join(self.local, rel), data)
        if counted:
            self.held.update(ids)
        return ids, data


def build_cases(work):
    cases = []

    def new(name):
        case = Case(name, os.path.join(work, name))
        os.makedirs(case.local, exist_ok=True)
        write(os.path.join(case.profile, "prefs.js"), b"")
        cases.append(case)
        return case

    c = new("dotted-names")
    for rel in ["Inbox", "example.com", "Project v2.1", "Mr. Smith", "Inbox.sbd/news.letters"]:
        c.mailbox(rel)
    write(os.path.join(c.local, "Inbox.msf"), b"// <!-- <mdb:mork:z v=\"1.4\"/> -->\n")

    c = new("compact-temp-only-copy")
    c.mailbox(".compact-temp/Inbox.original", 8)
    write(os.path.join(c.local, ".compact-temp", "Inbox.msf"), b"")

    c = new("compact-temp-three-files")
    ids, _ = c.mailbox("Inbox", 4)
    c.mailbox(".compact-temp/Inbox.compacted", 3)
    c.mailbox(".compact-temp/Inbox.compacting", 2)
    c.mailbox(".compact-temp/Inbox.original", 6)

    c = new("compact-temp-with-index-copy")
    c.mailbox("Bulk", 5)
    c.mailbox(".compact-temp/Bulk.compacting", 3)
    write(os.path.join(c.local, ".compact-temp", "Bulk.msf.compacting"),
          b"// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> >\n")

    c = new("nstmp")
    c.mailbox("Inbox", 3)
    c.mailbox("nstmp", 4)
    c.mailbox("nstmp-1", 2)

    c = new("sync-conflict")
    c.mailbox("Inbox", 3)
    c.mailbox("Inbox.sync-conflict-20240101-120000-ABCDEF", 4)
    c.mailbox("Sent (conflicted copy 2024-01-01)", 2)

    c = new("tmp-and-bak")
    c.mailbox("Inbox", 3)
    c.mailbox("Inbox.tmp", 3)
    c.mailbox("Trash.bak", 2)

    c = new("maildir-cur-new-tmp")
    for sub, n in (("cur", 4), ("new", 2), ("tmp", 2)):
        for i in range(n):
            mid, text = message(f"maildir-{sub}")
            c.held.add(mid)
            write(os.path.join(c.local, "Inbox", sub, f"{i}.eml"), text)

    c = new("linked-sbd")
    c.mailbox("Inbox", 2)
    outside = os.path.join(c.root, "other-disk", "Archives.sbd")
    ids, data = mbox("archived", 5)
    write(os.path.join(outside, "2019"), data)
    c.held.update(ids)
    os.symlink(outside, os.path.join(c.local, "Archives.sbd"))
    os.symlink(c.local, os.path.join(c.local, "Loop.sbd"))

    c = new("not-mail-named-like-mailboxes")
    c.mailbox("Inbox", 3)
    write(os.path.join(c.local, "Photos"), b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + os.urandom(4000))
    write(os.path.join(c.local, "Archive"), b"PK\x03\x04\x14\x00\x00\x00" + os.urandom(3000))
    write(os.path.join(c.local, "Manual"), b"%PDF-1.7\n" + os.urandom(3000))

    c = new("zero-block-wipes-separator")
    ids, data = mbox("zero", 6)
    at = data.index(SEP.encode(), len(data) // 2)
    # The block a power cut left unwritten took the separator line; the headers after it remain.
    data = data[:at] + b"\0" * 4096 + data[at + len(SEP) + 1:]
    write(os.path.join(c.local, "Inbox"), data)
    c.held.update(ids)

    c = new("truncated-last-message")
    ids, data = mbox("trunc", 6)
    write(os.path.join(c.local, "Inbox"), data[:-20])
    c.held.update(ids)

    c = new("truncated-inside-attachment")
    ids, data = mbox("cut", 4)
    mid, text = message("cut-att", extra_headers="MIME-Version: 1.0\nContent-Type: multipart/mixed; "
                        "boundary=\"b1\"\n")
    text = text.replace(b"\n\nline 0", b"\n\n--b1\nContent-Type: text/plain\n\nline 0")
    data += (SEP + "\n").encode() + text + b"--b1\nContent-Type: application/pdf\n" \
        b"Content-Transfer-Encoding: base64\n\nJVBERi0xLjcK\nJVBER"
    write(os.path.join(c.local, "Inbox"), data)
    c.held.update(ids + [mid])

    c = new("stray-bytes-before-first")
    ids, data = mbox("stray", 5)
    write(os.path.join(c.local, "Inbox"), b"garbage left by a crash\n" + data)
    c.held.update(ids)

    c = new("maildir-only-new")
    for i in range(3):
        mid, text = message("new-only")
        c.held.add(mid)
        write(os.path.join(c.local, "Unsent Messages", "new", f"{i}"), text)

    c = new("rfc4155-envelopes")
    c.mailbox("Imported", 5, sep="From someone@example.org Mon Jan  1 00:00:00 2024")

    c = new("crlf-and-lf-mixed")
    c.mailbox("Inbox", 4, nl="\r\n")
    c.mailbox("Sent", 4)

    c = new("imap-and-news")
    ids, data = mbox("imap", 5)
    write(os.path.join(c.profile, "ImapMail", "imap.example.org", "INBOX"), data)
    c.held.update(ids)
    ids, data = mbox("news", 3)
    write(os.path.join(c.profile, "News", "news.example.org", "comp.mail"), data)
    c.held.update(ids)

    return cases


def message_id(data):
    msg = email.message_from_bytes(data)
    mid = msg.get("Message-ID")
    return mid.strip() if mid else None


def python_reading(case):
    """Message-IDs Python's mailbox module finds reading every regular file of the store."""
    found = set()
    for folder, dirs, files in os.walk(case.root, followlinks=True):
        if os.path.realpath(folder).count(os.sep) > 64:
            continue
        in_maildir = os.path.basename(folder) in ("cur", "new", "tmp")
        for name in files:
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                continue
            try:
                if in_maildir:
                    with open(path, "rb") as f:
                        mid = message_id(f.read())
                    if mid:
                        found.add(mid)
                    continue
                for msg in mailbox.mbox(path, create=False):
                    if msg.get("Message-ID"):
                        found.add(msg.get("Message-ID").strip())
            except Exception:
                pass
        # A loop of links would never end.
        dirs[:] = [d for d in dirs if not d.startswith("Loop")]
    return found & case.held


def ours(cli, case, dest):
    os.makedirs(dest, exist_ok=True)
    run = subprocess.run([cli, "export", "--dest", dest, "--profile", case.profile],
                         capture_output=True)
    found = set()
    for folder, _, files in os.walk(dest):
        for name in files:
            if name.endswith(".eml") or name.endswith(".mbox"):
                with open(os.path.join(folder, name), "rb") as f:
                    mid = message_id(f.read())
                if mid:
                    found.add(mid)
    return found & case.held, run.returncode


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    cli = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="mailvane-damaged-")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    held_total = ours_total = python_total = 0
    worse = []
    print(f"{'case':32} {'held':>5} {'ours':>5} {'python':>6} exit")
    for case in build_cases(work):
        got, code = ours(cli, case, os.path.join(work, "out-" + case.name))
        py = python_reading(case)
        held_total += len(case.held)
        ours_total += len(got)
        python_total += len(py)
        if len(got) < len(py):
            worse.append(case.name)
        print(f"{case.name:32} {len(case.held):5} {len(got):5} {len(py):6} {code}")
    rate = 100.0 * ours_total / held_total
    print(f"{'total':32} {held_total:5} {ours_total:5} {python_total:6}")
    print(f"ours {rate:.1f} %, python {100.0 * python_total / held_total:.1f} %")
    if worse:
        print("below python's reading: " + ", ".join(worse))
    shutil.rmtree(work, ignore_errors=True)
    return 0 if rate >= 99.0 and not worse else 1


if __name__ == "__main__":
    sys.exit(main())
