#include "engine/mime/MessageOutline.h"

#include <algorithm>
#include <cstring>

#include "engine/mime/CMimeBody.h"
#include "engine/mime/MimeChar.h"
#include "engine/mime/MimeLines.h"

namespace {

constexpr size_t kFirstRead = 64u << 10;  // most messages end here
constexpr size_t kChunk = 1u << 20;

}  // namespace

void MessageOutline::Reset() {
    m_out.clear();
    m_line.clear();
    m_action = LineAction::Undecided;
    m_state = State::Header;
    m_headerStart = 0;
    m_blockHasField = false;
    m_blankPending = false;
    m_lineShape = LineShape::Blanks;
    m_lineBlanks = 0;
    m_defaultDigest = false;
    m_textBudgetIsText = false;
    m_budget = 0;
    m_longestBoundary = 0;
    m_parts = 1;
    m_boundaries.clear();
    m_textLeftOut = 0;
    m_truncated = false;
    m_stop = false;
}

bool MessageOutline::Build(const Reader& read, uint64_t length, Keep keep) {
    try {
        Reset();
        m_keep = keep;
        uint64_t offset = 0;
        bool leading = true;  // zero bytes before the message are skipped
        while (offset < length && !m_stop) {
            const size_t want = static_cast<size_t>(
                std::min<uint64_t>(length - offset, offset == 0 ? kFirstRead : kChunk));
            m_chunk.resize(std::max(m_chunk.size(), want));
            const int64_t got = read(offset, m_chunk.data(), want);
            if (got <= 0) {
                break;
            }
            const auto size = static_cast<size_t>(got);
            offset += size;
            size_t skip = 0;
            if (leading) {
                while (skip < size && m_chunk[skip] == '\0') {
                    ++skip;
                }
                leading = skip == size;
            }
            Feed(m_chunk.data() + skip, size - skip);
        }
        if (!m_stop && !m_line.empty() && m_action == LineAction::Undecided) {
            DecideLine();
        }
        m_out.append(kTerminator, '\0');
        return true;
    } catch (const std::exception&) {
        m_out = std::string();
        m_line = std::string();
        m_boundaries.clear();
        m_out.assign(kTerminator, '\0');  // fits in the small-string buffer: cannot throw
        return false;
    }
}

void MessageOutline::Append(const char* data, size_t size) {
    if (size > kTotalLimit - std::min(kTotalLimit, m_out.size())) {
        m_truncated = true;
        m_stop = true;
        return;
    }
    m_out.append(data, size);
}

void MessageOutline::Feed(const char* data, size_t size) {
    size_t pos = 0;
    while (pos < size && !m_stop) {
        const char* const here = data + pos;
        const size_t left = size - pos;
        if (m_action == LineAction::Undecided) {
            // A skipped body: jump to the next line that may be a delimiter.
            if (m_line.empty() && m_state == State::Skip && left >= 2 &&
                !(here[0] == '-' && here[1] == '-')) {
                const std::string_view rest(here, left);
                const size_t hit = rest.find("\n--");
                if (hit != std::string_view::npos) {
                    pos += hit + 1;
                    continue;
                }
                const size_t lf = rest.rfind('\n');
                if (lf != std::string_view::npos) {
                    pos += lf + 1;
                    continue;
                }
                m_action = LineAction::Drop;
                return;
            }
            // After a line of blanks, enough of the next line to tell whether it is a field.
            const size_t decideAt = m_blankPending
                                        ? std::max(m_longestBoundary + 4, MimeLines::kFieldLook)
                                        : m_longestBoundary + 4;
            const void* lf = std::memchr(here, '\n', left);
            const size_t toEnd =
                lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - here) + 1 : left;
            const size_t take = std::min(toEnd, decideAt - std::min(decideAt, m_line.size()));
            const bool complete = lf != nullptr && take == toEnd;
            NoteLineBytes(here, take);
            m_line.append(here, take);
            pos += take;
            if (complete || m_line.size() >= decideAt) {
                DecideLine();
                if (complete) {
                    EndLine();
                }
            }
            continue;
        }
        // The rest of a line whose action is known.
        const void* lf = std::memchr(here, '\n', left);
        const size_t n =
            lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - here) + 1 : left;
        pos += n;
        NoteLineBytes(here, n);
        if (m_action == LineAction::Keep) {
            if (m_state == State::Keep) {
                const size_t kept = std::min(n, m_budget);
                Append(here, kept);
                m_budget -= kept;
                if (kept < n) {
                    if (m_textBudgetIsText) {
                        m_textLeftOut += n - kept - (lf != nullptr ? 1 : 0);
                    }
                    if (lf != nullptr) {
                        Append("\n", 1);  // a delimiter after it still starts a line
                    }
                }
            } else {
                Append(here, n);
            }
        } else if (m_action == LineAction::Delimiter) {
            if (lf != nullptr) {
                Append("\n", 1);
            }
        } else if (m_state == State::Keep && m_textBudgetIsText) {
            m_textLeftOut += n;
        }
        if (lf != nullptr) {
            EndLine();
        }
    }
}

void MessageOutline::DecideLine() {
    const std::string_view line = m_line;
    if (m_blankPending) {
        // The line of blanks before this one ended the header block unless this line goes on
        // with it (as the parser decides with MimeLines::EndsHeaderBlock).
        m_blankPending = false;
        if (!MimeLines::ContinuesHeaderBlock(line.data(), line.data() + line.size())) {
            EndHeader();
        }
    }
    const Boundary* match = nullptr;
    if (line.starts_with("--")) {
        // The outermost multipart whose boundary begins the line owns it, as in the parser,
        // which finds a multipart's delimiters before it parses the parts between them; the
        // multiparts inside it end there.
        for (size_t i = 0; i < m_boundaries.size(); ++i) {
            if (line.substr(2).starts_with(m_boundaries[i].text)) {
                m_boundaries.resize(i + 1);
                match = &m_boundaries[i];
                break;
            }
        }
    }
    if (match != nullptr) {
        m_action = LineAction::Delimiter;
        Append(line.data(), line.size());
        const std::string_view after = line.substr(2 + match->text.size());
        if (after.starts_with("--")) {
            m_state = State::Skip;  // the epilogue
        } else {
            m_state = State::Header;
            m_defaultDigest = match->digest;
            if (++m_parts > kPartLimit) {
                m_truncated = true;
                m_stop = true;
            }
        }
        return;
    }
    switch (m_state) {
        case State::Header:
            m_action = LineAction::Keep;
            Append(line.data(), line.size());
            break;
        case State::Keep: {
            m_action = LineAction::Keep;
            const size_t kept = std::min(line.size(), m_budget);
            Append(line.data(), kept);
            m_budget -= kept;
            if (kept < line.size()) {
                const bool ended = line.ends_with('\n');
                if (m_textBudgetIsText) {
                    m_textLeftOut += line.size() - kept - (ended ? 1 : 0);
                }
                // One line end keeps the lines after the cut apart from the kept text; past the
                // limit nothing more is kept, not even the line ends of blank lines.
                if (ended && (m_out.empty() || m_out.back() != '\n')) {
                    Append("\n", 1);
                }
            }
            break;
        }
        case State::Skip:
            m_action = LineAction::Drop;
            break;
    }
}

void MessageOutline::NoteLineBytes(const char* data, size_t size) {
    if (m_state != State::Header) {
        return;  // only header lines are looked at
    }
    for (size_t i = 0; i < size && m_lineShape != LineShape::Other; ++i) {
        const char c = data[i];
        if ((c == ' ' || c == '\t') && m_lineShape == LineShape::Blanks) {
            ++m_lineBlanks;
        } else if (c == '\r' && m_lineShape == LineShape::Blanks) {
            m_lineShape = LineShape::BlanksCr;
        } else if (c != '\n') {
            m_lineShape = LineShape::Other;
        }
    }
}

void MessageOutline::EndLine() {
    const bool empty = m_line == "\n" || m_line == "\r\n";
    // A line of blanks after a field may end the header block: the next line tells.
    const bool blank = m_lineBlanks > 0 && m_lineShape != LineShape::Other;
    const bool startsField =
        !m_line.empty() && m_line[0] != '\0' && !MimeChar::IsWhitespaceChar(m_line[0]);
    const LineAction action = m_action;
    m_line.clear();
    m_action = LineAction::Undecided;
    m_lineShape = LineShape::Blanks;
    m_lineBlanks = 0;
    if (action == LineAction::Delimiter) {
        m_headerStart = m_out.size();
        m_blockHasField = false;
    } else if (m_state == State::Header && empty) {
        EndHeader();
    } else if (m_state == State::Header && blank && m_blockHasField) {
        m_blankPending = true;
    } else if (m_state == State::Header && startsField) {
        m_blockHasField = true;
    }
    if (m_state == State::Skip && m_boundaries.empty()) {
        m_stop = true;  // nothing further can be kept
    }
}

void MessageOutline::EndHeader() {
    std::string block(m_out, m_headerStart);
    block.push_back('\0');
    CMimeHeader header;
    (void)header.Parse(block.data(), static_cast<int64_t>(block.size() - 1));
    const MediaType type = header.EffectiveType(m_defaultDigest ? kMessageRfc822 : kTextPlain);
    const bool shown = m_keep == Keep::Shown;
    auto keep = [this](size_t budget, bool text) {
        m_state = State::Keep;
        m_budget = budget;
        m_textBudgetIsText = text;
    };
    m_state = State::Skip;
    // Multipart as the parser reads it (the media-kind prefix), so that the outline keeps the
    // delimiters of every body the parser will split.
    if (header.GetMediaKind() == MediaKind::Multipart) {
        std::string boundary = header.Boundary();
        if (!boundary.empty()) {
            m_longestBoundary = std::max(m_longestBoundary, boundary.size());
            m_boundaries.push_back({std::move(boundary), type.Is("multipart", "digest")});
        }
        if (shown) {
            keep(kPlainLimit, boundary.empty());  // shown as text when it cannot be split
        }
    } else if (CMimeBody::IsEmbeddedMessageType(type)) {
        if (CMimeBody::IsIdentityEncoding(header.TransferEncoding())) {
            m_state = State::Header;
            m_headerStart = m_out.size();
            m_blockHasField = false;
            m_defaultDigest = false;
            if (++m_parts > kPartLimit) {
                m_truncated = true;
                m_stop = true;
            }
        } else {
            keep(kEncodedMessageLimit, false);
        }
    } else if (shown) {
        if (type.Is("text", "plain")) {
            keep(kPlainLimit, true);
        } else if (type.Is("text", "html")) {
            keep(kHtmlLimit, true);
        } else if (header.FindField("Content-ID") != nullptr) {
            keep(kInlineLimit, false);
        }
    }
}
