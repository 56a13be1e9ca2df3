// Writes a disk image for bench/carve.sh: 1 MiB blocks of zeros, pseudo-random bytes and plain
// text (the mix of a used disk), with Thunderbird mailbox fragments planted at line and sector
// starts. Prints the number of messages planted.
//   make_carve_image IMAGE MEGABYTES MESSAGES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

uint64_t g_state = 88172645463325252ull;
uint64_t Next() {
    g_state ^= g_state << 13;
    g_state ^= g_state >> 7;
    g_state ^= g_state << 17;
    return g_state;
}

std::string Message(uint64_t n) {
    std::string body;
    const uint64_t lines = 5 + Next() % 40;
    for (uint64_t i = 0; i < lines; ++i) {
        body += "Line " + std::to_string(i) + " of message " + std::to_string(n) +
                ", with some words to make it look like text.\n";
    }
    return "From - Mon Mar  2 10:00:00 2026\nX-Mozilla-Status: 0001\nX-Mozilla-Status2: 00000000\n"
           "Message-ID: <bench-" +
           std::to_string(n) +
           "@example.org>\nFrom: Ann <ann@example.org>\nTo: Bob <bob@example.net>\nSubject: "
           "message " +
           std::to_string(n) + "\n\n" + body;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_carve_image IMAGE MEGABYTES MESSAGES\n");
        return 2;
    }
    const uint64_t megabytes = std::strtoull(argv[2], nullptr, 10);
    const uint64_t messages = std::strtoull(argv[3], nullptr, 10);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr size_t kBlock = size_t{1} << 20;
    std::vector<char> block(kBlock);
    const uint64_t every = messages == 0 ? UINT64_MAX : megabytes / messages + 1;
    uint64_t planted = 0;
    for (uint64_t mb = 0; mb < megabytes; ++mb) {
        const uint64_t kind = Next() % 10;
        if (kind < 4) {
            std::fill(block.begin(), block.end(), '\0');
        } else if (kind < 8) {
            for (size_t i = 0; i < kBlock; i += 8) {
                const uint64_t r = Next();
                for (size_t b = 0; b < 8; ++b) {
                    block[i + b] = static_cast<char>(r >> (8 * b));
                }
            }
        } else {
            size_t i = 0;
            while (i < kBlock) {
                const std::string line = "Ordinary text line " + std::to_string(Next() % 100000) +
                                         " from a document, Received nothing, Delivered later.\n";
                for (size_t c = 0; c < line.size() && i < kBlock; ++c) {
                    block[i++] = line[c];
                }
            }
        }
        // A mailbox fragment of a few messages, after a zero run at a sector start.
        if (mb % every == every / 2 && planted < messages) {
            size_t at = (Next() % (kBlock / 2)) / 512 * 512;
            std::fill(block.begin() + static_cast<long>(at) - (at >= 64 ? 64 : 0),
                      block.begin() + static_cast<long>(at), '\0');
            std::string fragment;
            for (int k = 0; k < 3 && planted < messages; ++k) {
                fragment += Message(++planted);
            }
            for (char c : fragment) {
                block[at++] = c;
            }
            for (int z = 0; z < 64 && at < kBlock; ++z) {
                block[at++] = '\0';
            }
        }
        if (std::fwrite(block.data(), 1, kBlock, out) != kBlock) {
            std::perror(argv[1]);
            return 1;
        }
    }
    if (std::fclose(out) != 0) {
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(planted));
    return 0;
}
