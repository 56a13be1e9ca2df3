// Reads a .msf index as the message list does (ReadMessageIndex) and prints its row count and
// the time the read took: bench/msf.sh runs it on make_msf's 100 MB index.
//   read_msf FILE.msf
#include <chrono>
#include <cstdio>

#include "engine/indexes/MessageIndex.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_msf FILE.msf\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const MessageIndex index = ReadMessageIndex(argv[1]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!index.ok) {
        std::fprintf(stderr, "%s\n", index.reason.c_str());
        return 1;
    }
    std::printf("%zu rows in %.3f s\n", index.messages.size(), took.count());
    return 0;
}
