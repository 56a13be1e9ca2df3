// Writes a Thunderbird-style .msf index of N messages (default 300,000, about 100 MB) for
// bench/msf.sh: the column dictionary Thunderbird writes, then per message its thread meta row,
// its atoms (subject, sender, Message-ID, date, storeToken, size), its row in the message table
// and its thread table; every 64th message's flags are changed again in an appended group.
//   make_msf OUTPUT [MESSAGES]
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_msf OUTPUT [MESSAGES]\n");
        return 2;
    }
    const unsigned long count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 300000;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs(
        "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
        "< <(a=c)> // (f=iso-8859-1)\n"
        "  (80=ns:msg:db:row:scope:msgs:all)(81=subject)(82=sender)(83=message-id)\n"
        "  (84=references)(85=recipients)(86=date)(87=size)(88=flags)(89=priority)\n"
        "  (8A=label)(8B=numLines)(8C=ccList)(8D=bccList)(8E=msgThreadId)\n"
        "  (8F=threadId)(90=threadFlags)(91=threadNewestMsgDate)(92=children)\n"
        "  (93=unreadChildren)(94=threadSubject)(95=msgCharSet)\n"
        "  (96=ns:msg:db:table:kind:msgs)(97=ns:msg:db:table:kind:thread)\n"
        "  (98=ns:msg:db:table:kind:allthreads)\n"
        "  (99=ns:msg:db:row:scope:threads:all)(9A=threadParent)(9B=threadRoot)\n"
        "  (9F=ns:msg:db:row:scope:dbfolderinfo:all)\n"
        "  (A0=ns:msg:db:table:kind:dbfolderinfo)(A1=numMsgs)(B0=dateReceived)\n"
        "  (B1=storeToken)(B2=ProtoThreadFlags)(B5=keywords)>\n"
        "<(80=Mailvane Tester <tester@mailvane.test>)(81=utf-8)(82=ffffffff)>\n",
        out);
    // 500 senders, each written once, as a real index writes a correspondent's atom once.
    constexpr unsigned long kSenders = 500;
    constexpr unsigned long kSenderAtoms = 0x100;
    std::fputs("<", out);
    for (unsigned long s = 0; s < kSenders; ++s) {
        std::fprintf(out, "(%lX=Sender %lu <sender%lu@bulk.example.org>)", kSenderAtoms + s, s, s);
    }
    std::fputs(">\n", out);
    unsigned long atom = kSenderAtoms + kSenders;
    unsigned long long offset = 0;
    for (unsigned long i = 1; i <= count; ++i) {
        const unsigned long subject = atom++, id = atom++, date = atom++, token = atom++;
        const unsigned long sender = kSenderAtoms + i % kSenders;
        const unsigned long when = 0x63b00000ul + i * 0x8ac;
        const unsigned long size = 1500 + (i * 7919) % 4000;
        std::fprintf(out,
                     "<(%lX=Bulk message %lu about the budget review)"
                     "(%lX=mv-bulk-%lu@fixtures.mailvane.test)(%lX=%lx)(%lX=%llu)>\n"
                     "[%lX:m(^9B=%lx)(^8F=%lx)(^91^%lX)(^90=0)(^92=1)]\n"
                     "{1:^80 {(k^96:c)(s=9)} \n  [%lX(^88=1)(^82^%lX)(^85^80)(^81^%lX)(^83^%lX)"
                     "(^84=)(^B0^%lX)(^86^%lX)(^89=1)\n    (^95^81)(^B1^%lX)(^87=%lx)(^8B=%lx)"
                     "(^9A^82)(^8E=%lx)(^B2=0)]}\n"
                     "{%lX:^80 {(k^97:c)(s=9)%lX:m } %lX }\n",
                     subject, i, id, i, date, when, token, offset, i, i, i, date, i, sender,
                     subject, id, date, date, token, size, size / 60, i, i, i, i);
        offset += size + 40;
        if (i % 64 == 0) {
            std::fprintf(out, "@$${%lX{@\n[%lX:^80(^88=3)]\n@$$}%lX}@\n", i, i - 10, i);
        }
    }
    std::fprintf(out, "[1:^9F(^A1=%lx)]\n", count);
    return std::fclose(out) == 0 ? 0 : 1;
}
