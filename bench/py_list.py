#!/usr/bin/env python3
"""Reference for bench/list.sh: the list fields with Python's email package.

Splits a mailbox at lines starting with "From -", parses each message's header with
email.parser.BytesHeaderParser and prints From, To, Subject, Date and whether the top-level
Content-Type has a name parameter.

    py_list.py MAILBOX
"""
import mmap
import re
import sys
from email.parser import BytesHeaderParser
from email.policy import compat32


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: py_list.py MAILBOX", file=sys.stderr)
        return 2
    parser = BytesHeaderParser(policy=compat32)
    out = sys.stdout
    with open(sys.argv[1], "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
        starts = [s.start() for s in re.finditer(rb"(?m)^From -", m)]
        starts.append(len(m))
        for n in range(len(starts) - 1):
            message = parser.parsebytes(m[starts[n]:starts[n + 1]])
            named = message.get_param("name") is not None
            out.write("%d\t%s\t%s\t%s\t%s\t%s\n" % (
                n + 1, message.get("From", "Unknown"), message.get("To", "Unknown"),
                message.get("Subject", "Unknown"), message.get("Date", "Unknown"),
                "true" if named else "false"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
