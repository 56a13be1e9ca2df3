// Writes a disk image for the sector scan benchmark: pseudo-random bytes (a real file, nothing
// sparse, so that every read does work), with DBX signatures planted at sector starts and
// decoys of the same bytes elsewhere inside sectors. Prints the hits a scan must report, one
// "File#n offset length" line each, on standard output.
//
//   make_scan_image OUT [MEGABYTES=2048] [HITS=1000] [SEED=1]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kChunk = 1 << 20;
constexpr unsigned char kSignature[4] = {0xCF, 0xAD, 0x12, 0xFE};

class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    uint64_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }

private:
    uint64_t m_state;
};

void PutLittleEndian32(unsigned char* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_scan_image OUT [MEGABYTES=2048] [HITS=1000] [SEED=1]\n");
        return 2;
    }
    const uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2048;
    const uint64_t hits = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1000;
    Random random(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
    const uint64_t size = megabytes * kChunk;
    const uint64_t sectors = size / kSector;
    if (size == 0 || hits > sectors) {
        std::fprintf(stderr, "make_scan_image: the image cannot hold that many hits\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // Hits spread evenly, each sector's place jittered inside its share of the image.
    const uint64_t share = sectors / (hits == 0 ? 1 : hits);
    std::vector<uint64_t> planted;
    for (uint64_t i = 0; i < hits; ++i) {
        planted.push_back((i * share + random.Next() % share) * kSector);
    }
    std::vector<unsigned char> chunk(kChunk);
    size_t next = 0;
    uint64_t found = 0;
    for (uint64_t base = 0; base < size; base += kChunk) {
        for (size_t i = 0; i < kChunk; i += 8) {
            const uint64_t word = random.Next();
            std::memcpy(&chunk[i], &word, 8);
        }
        for (size_t s = 0; s < kChunk; s += kSector) {
            unsigned char* sector = &chunk[s];
            if (next < planted.size() && planted[next] == base + s) {
                const uint32_t field = static_cast<uint32_t>(random.Next() % (64 << 20));
                std::memcpy(sector, kSignature, 4);
                PutLittleEndian32(sector + 124, field);
                std::printf("File#%llu %llu %llu\n", static_cast<unsigned long long>(++found),
                            static_cast<unsigned long long>(base + s),
                            static_cast<unsigned long long>(field) + 640);
                ++next;
                continue;
            }
            if (std::memcmp(sector, kSignature, 4) == 0) {
                sector[0] ^= 0xFF;  // chance signatures would make the expected list wrong
            }
            if ((s / kSector) % 97 == 0) {
                // A decoy: the signature inside a sector, never at its start.
                std::memcpy(sector + 1 + random.Next() % (kSector - 5), kSignature, 4);
            }
        }
        if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
            std::perror(argv[1]);
            std::fclose(out);
            return 1;
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
