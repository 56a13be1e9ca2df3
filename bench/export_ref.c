/* One-pass reference for the export benchmark: reads a mailbox in 1 MiB blocks and write(2)s
 * each message to its own file (0.eml, 1.eml, ...) as it passes. A message starts at "From -"
 * at the start of a line; bytes before the first one are dropped. No error recovery: this is a
 * yardstick, not a tool.
 *
 * --durable writes as safely as the export must, so that the two compare like with like: each
 * file is created new as N.eml.part (never replacing a file, never through a link), and in
 * batches of 256 files the file system is flushed, each file renamed to N.eml without replacing
 * one, and the folder flushed. Without it the files are created with O_TRUNC and never flushed.
 *
 *   export_ref [--durable] MAILBOX OUTDIR */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 1 << 20, kHead = 4096, kKeep = 6, kBatch = 256 };

static int g_durable = 0;
static int g_dir = -1;       /* the output folder, for the durable form */
static long g_named = 0;     /* files before this one have their final names */

/* The durable form: flushes the file system, then names the files written since the last
 * batch and flushes the folder. */
static void NameBatch(long written) {
    char part[64];
    char name[64];
    if (!g_durable || g_named == written) {
        return;
    }
    if (syncfs(g_dir) != 0) {
        perror("syncfs");
        exit(1);
    }
    for (; g_named < written; ++g_named) {
        snprintf(part, sizeof part, "%ld.eml.part", g_named);
        snprintf(name, sizeof name, "%ld.eml", g_named);
        if (renameat2(g_dir, part, g_dir, name, RENAME_NOREPLACE) != 0) {
            perror(name);
            exit(1);
        }
    }
    if (fsync(g_dir) != 0) {
        perror("fsync");
        exit(1);
    }
}

static int CreateFile(const char* outdir, long n) {
    char name[4096];
    if (!g_durable) {
        snprintf(name, sizeof name, "%s/%ld.eml", outdir, n);
        return open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    snprintf(name, sizeof name, "%ld.eml.part", n);
    return openat(g_dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

static void CloseFile(int fd, long written) {
    if (close(fd) != 0) {
        perror("close");
        exit(1);
    }
    if (written - g_named >= kBatch) {
        NameBatch(written);
    }
}

static void WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) {
            perror("write");
            exit(1);
        }
        p += w;
        n -= (size_t)w;
    }
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--durable") == 0) {
        g_durable = 1;
        ++argv;
        --argc;
    }
    if (argc != 3) {
        fprintf(stderr, "usage: export_ref [--durable] MAILBOX OUTDIR\n");
        return 2;
    }
    int in = open(argv[1], O_RDONLY);
    if (in < 0 || (mkdir(argv[2], 0755) != 0 && access(argv[2], W_OK) != 0)) {
        perror(argv[1]);
        return 1;
    }
    g_dir = open(argv[2], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (g_dir < 0) {
        perror(argv[2]);
        return 1;
    }
    char* mem = aligned_alloc(4096, kHead + kBlock);
    char* buf = mem + kHead;
    size_t carry = 0;   /* unwritten bytes kept in front of buf */
    char before = '\n'; /* the byte before data[0]; the file start counts as a line start */
    int out = -1;
    long n = 0;
    int bom = 0;     /* a byte-order mark opening the file counts as a line start */
    size_t base = 0; /* file offset of data[0] */
    for (;;) {
        ssize_t got = read(in, buf, kBlock);
        if (got < 0) {
            perror("read");
            return 1;
        }
        char* data = buf - carry;
        if (base == 0 && carry == 0) {
            bom = got >= 3 && memcmp(buf, "\xEF\xBB\xBF", 3) == 0;
        }
        size_t len = carry + (size_t)got;
        size_t w = 0;
        /* Dashes in the carried bytes were looked at in the previous pass. */
        size_t from = carry > 5 ? carry : 5;
        for (char* p = from < len ? memchr(data + from, '-', len - from) : NULL; p != NULL;
             p = (size_t)(p + 1 - data) < len ? memchr(p + 1, '-', len - (size_t)(p + 1 - data))
                                              : NULL) {
            size_t s = (size_t)(p - data) - 5;
            if (memcmp(data + s, "From ", 5) != 0 ||
                !((s == 0 ? before : data[s - 1]) == '\n' || (bom && base + s == 3))) {
                continue;
            }
            if (out >= 0) {
                WriteAll(out, data + w, s - w);
                CloseFile(out, n);
            }
            out = CreateFile(argv[2], n++);
            if (out < 0) {
                perror(argv[2]);
                return 1;
            }
            w = s;
        }
        if (got == 0) {
            if (out >= 0) {
                WriteAll(out, data + w, len - w);
                CloseFile(out, n);
            }
            NameBatch(n);
            break;
        }
        size_t keep = len - w < kKeep ? len - w : kKeep;
        if (out >= 0) {
            WriteAll(out, data + w, len - keep - w);
        }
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
