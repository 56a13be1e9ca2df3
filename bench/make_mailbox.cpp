// Writes a Thunderbird-style mailbox for benchmarks: CR LF line ends, "From - " separators,
// realistic message sizes (median about 40 KB, a few multi-megabyte attachments), multipart
// bodies with base64 attachments, encoded-word subjects and bodies quoting "From -" mid-line.
//
//   make_mailbox OUT [MEGABYTES=1024] [SEED=1]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

const char* const kNames[] = {"Alice Martin", "Bob Stone",    "Chloé Dubois", "Dmitri Volkov",
                              "Eva Nilsson",  "Farid Haddad", "Grace Lee",    "Hiro Tanaka"};
const char* const kWords[] = {"meeting", "report",   "invoice", "holiday", "budget",   "draft",
                              "minutes", "schedule", "review",  "photos",  "contract", "update"};

class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    std::string Message(int n) {
        std::string m;
        m.reserve(64 * 1024);
        m += "From - Thu Jan  5 10:00:00 2023\r\n";
        m += "X-Mozilla-Status: 0001\r\nX-Mozilla-Status2: 00000000\r\n";
        m += "Message-ID: <" + std::to_string(n) + "." + std::to_string(m_rng()) +
             "@example.org>\r\n";
        m += "Date: Thu, 5 Jan 2023 10:" + Two(n % 60) + ":00 +0100\r\n";
        m += "From: \"" + Pick(kNames) + "\" <" + Mailbox() + ">\r\n";
        m += "To: " + Pick(kNames) + " <" + Mailbox() + ">,\r\n " + Mailbox() + "\r\n";
        if (n % 5 == 0) {
            m += "Subject: =?UTF-8?B?UmU6IFLDqXN1bcOpIGR1IHByb2pldA==?= " + Pick(kWords) + "\r\n";
        } else {
            m += "Subject: Re: " + Pick(kWords) + " " + Pick(kWords) + " #" + std::to_string(n) +
                 "\r\n";
        }
        m += "MIME-Version: 1.0\r\n";
        const std::string boundary = "------------" + std::to_string(m_rng());
        m += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n";
        m += "This is a multi-part message in MIME format.\r\n";
        m += "--" + boundary +
             "\r\nContent-Type: text/plain; charset=UTF-8; format=flowed\r\n"
             "Content-Transfer-Encoding: 8bit\r\n\r\n";
        const int lines = 20 + static_cast<int>(m_rng() % 200);
        for (int i = 0; i < lines; ++i) {
            m += Line();
            if (i == 3 && n % 7 == 0) {
                m += "> wrote: the line From - Thu Jan  5 09:00:00 2023 was quoted here\r\n";
            }
        }
        m += "--" + boundary + "\r\nContent-Type: application/pdf; name=\"" + Pick(kWords) +
             ".pdf\"\r\nContent-Disposition: attachment; filename=\"file.pdf\"\r\n"
             "Content-Transfer-Encoding: base64\r\n\r\n";
        Base64(m, AttachmentSize());
        m += "--" + boundary + "--\r\n\r\n";
        return m;
    }

private:
    template <size_t N>
    std::string Pick(const char* const (&items)[N]) {
        return items[m_rng() % N];
    }
    static std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
    std::string Mailbox() { return Pick(kWords) + std::to_string(m_rng() % 1000) + "@example.org"; }

    std::string Line() {
        std::string line;
        const int words = 4 + static_cast<int>(m_rng() % 12);
        for (int i = 0; i < words; ++i) {
            line += Pick(kWords);
            line += i + 1 < words ? " " : "";
        }
        return line + (m_rng() % 9 == 0 ? " -- see below\r\n" : ".\r\n");
    }

    size_t AttachmentSize() {
        // Log-normal around 30 KB; one message in 150 carries a 2 to 6 MB file.
        if (m_rng() % 150 == 0) {
            return (2 + m_rng() % 5) << 20;
        }
        std::lognormal_distribution<double> size(10.3, 0.6);
        return static_cast<size_t>(size(m_rng));
    }

    void Base64(std::string& out, size_t bytes) {
        static const char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const size_t chars = (bytes + 2) / 3 * 4;
        std::string line(76, 'A');
        for (size_t done = 0; done < chars; done += 76) {
            const size_t n = chars - done < 76 ? chars - done : 76;
            for (size_t i = 0; i < n; ++i) {
                line[i] = kAlphabet[m_rng() & 63];
            }
            out.append(line, 0, n);
            out += "\r\n";
        }
    }

    std::mt19937_64 m_rng;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_mailbox OUT [MEGABYTES=1024] [SEED=1]\n");
        return 2;
    }
    const unsigned long long target = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024) << 20;
    Generator generator(argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    unsigned long long written = 0;
    int n = 0;
    while (written < target) {
        const std::string m = generator.Message(n++);
        if (std::fwrite(m.data(), 1, m.size(), out) != m.size()) {
            std::perror(argv[1]);
            return 1;
        }
        written += m.size();
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(stderr, "%s: %d messages, %llu bytes\n", argv[1], n, written);
    return 0;
}
