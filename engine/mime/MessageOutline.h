#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a summary needs of one message, read streaming so that memory does not follow the
// message's size: every header block (the message's, each part's, each attached message's),
// every line that may be a multipart delimiter, and, when asked, the first bytes of the bodies
// that are shown. Everything else is dropped as it is read. Parsed like the whole message, the
// outline gives the same header fields and part tree.
//
// Calling order: construct, Build once per message (Build resets), then read Bytes. Not shared
// between threads. Build never throws: an allocation failure makes it return false.
class MessageOutline {
public:
    enum class Keep {
        Structure,  // header blocks and delimiters (the list)
        Shown,      // also text/plain, text/html and Content-ID bodies, up to the limits below
    };
    // Raw (still transfer-encoded) bytes kept of one part's body.
    static constexpr size_t kPlainLimit = 2u << 20;           // the preview's plain-text limit
    static constexpr size_t kHtmlLimit = 4u << 20;            // an HTML body
    static constexpr size_t kInlineLimit = 8u << 20;          // an inline image (Content-ID)
    static constexpr size_t kEncodedMessageLimit = 8u << 20;  // a base64/QP attached message
    // Past these the rest of the message is not read (a hostile header or part count).
    static constexpr size_t kTotalLimit = 64u << 20;
    static constexpr size_t kPartLimit = 10000;

    // Reads up to size bytes at offset (from the span's start) into buffer; the count read,
    // 0 at the end, negative on a read error (taken as the end).
    using Reader = std::function<int64_t(uint64_t offset, char* buffer, size_t size)>;

    [[nodiscard]] bool Build(const Reader& read, uint64_t length, Keep keep);

    // The outline followed by ten zero bytes (the parser's look-ahead); Length excludes them.
    [[nodiscard]] const char* Data() const { return m_out.data(); }
    [[nodiscard]] size_t Length() const { return m_out.size() - kTerminator; }
    // Raw bytes of shown text bodies that were left out by the limits.
    [[nodiscard]] uint64_t TextBytesLeftOut() const { return m_textLeftOut; }
    // True when the part or total limit ended the reading early.
    [[nodiscard]] bool Truncated() const { return m_truncated; }

private:
    static constexpr size_t kTerminator = 10;
    enum class State { Header, Keep, Skip };
    enum class LineAction { Undecided, Keep, Drop, Delimiter };
    struct Boundary {
        std::string text;
        bool digest;
    };

    // How the current line looks so far, to find a line of blanks (MimeLines::IsBlankLine).
    enum class LineShape { Blanks, BlanksCr, Other };

    void Reset();
    void NoteLineBytes(const char* data, size_t size);
    void Feed(const char* data, size_t size);
    void DecideLine();
    void EndLine();
    void EndHeader();
    void Append(const char* data, size_t size);
    [[nodiscard]] bool CanStopReading() const;

    Keep m_keep = Keep::Structure;
    std::string m_out = std::string(kTerminator, '\0');
    std::string m_line;  // the current line's first bytes, until its action is known
    LineAction m_action = LineAction::Undecided;
    bool m_lineCut = false;  // a delimiter line whose tail was dropped
    State m_state = State::Header;
    size_t m_headerStart = 0;
    bool m_blockHasField = false;  // a line of the header block being read started a field
    bool m_blankPending = false;   // the last line was blanks that may end the header block
    LineShape m_lineShape = LineShape::Blanks;
    size_t m_lineBlanks = 0;
    bool m_defaultDigest = false;  // the header block being read belongs to a digest part
    bool m_textBudgetIsText = false;
    size_t m_budget = 0;  // bytes left to keep in State::Keep
    size_t m_longestBoundary = 0;
    size_t m_parts = 0;
    std::vector<Boundary> m_boundaries;
    uint64_t m_textLeftOut = 0;
    bool m_truncated = false;
    bool m_stop = false;
    std::vector<char> m_chunk;
};
