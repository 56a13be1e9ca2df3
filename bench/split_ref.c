/* One-pass reference for the split benchmark: reads a mailbox in 1 MiB page-aligned blocks,
 * finds "From -" at line starts with memchr on '-' and prints "offset length" per message, as
 * `mailvane-cli spans` does. Bytes before the first separator are dropped; no envelope lines,
 * no damage handling: this is a yardstick, not a tool.
 *
 *   split_ref MAILBOX */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 1 << 20, kHead = 4096, kKeep = 6 };

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: split_ref MAILBOX\n");
        return 2;
    }
    int in = open(argv[1], O_RDONLY);
    if (in < 0) {
        perror(argv[1]);
        return 1;
    }
    char* mem = aligned_alloc(4096, kHead + kBlock);
    char* buf = mem + kHead;
    size_t carry = 0;
    char before = '\n'; /* the byte before data[0]; the file start counts as a line start */
    unsigned long long base = 0; /* file offset of data[0] */
    unsigned long long start = 0;
    int open_span = 0;
    for (;;) {
        ssize_t got = read(in, buf, kBlock);
        if (got < 0) {
            perror("read");
            return 1;
        }
        char* data = buf - carry;
        size_t len = carry + (size_t)got;
        size_t from = carry > 5 ? carry : 5;
        for (char* p = from < len ? memchr(data + from, '-', len - from) : NULL; p != NULL;
             p = (size_t)(p + 1 - data) < len ? memchr(p + 1, '-', len - (size_t)(p + 1 - data))
                                              : NULL) {
            size_t s = (size_t)(p - data) - 5;
            if (memcmp(data + s, "From ", 5) != 0 || (s == 0 ? before : data[s - 1]) != '\n') {
                continue;
            }
            if (open_span) {
                printf("%llu %llu\n", start, base + s - start);
            }
            start = base + s;
            open_span = 1;
        }
        if (got == 0) {
            if (open_span) {
                printf("%llu %llu\n", start, base + len - start);
            }
            break;
        }
        size_t keep = len < kKeep ? len : kKeep;
        if (len - keep > 0) {
            before = data[len - keep - 1];
        }
        memmove(buf - keep, data + len - keep, keep);
        base += len - keep;
        carry = keep;
    }
    free(mem);
    return 0;
}
